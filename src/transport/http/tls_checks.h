// The certificate checks of an https request, each of which the caller can switch off: the
// authority that issued the certificate, its dates, and the host name it names.
#pragma once
#include <cstdint>

#include <curl/curl.h>

namespace rpc {

struct CurlLibrary;

struct CertificateChecks {
  std::uint32_t security_flags = 0;  // SecurityFlag bits: the checks switched off
  std::uint32_t failure = 0;         // the layer's code for the first check that failed
};

// Sets up easy to verify the server's certificate under checks, which must outlive the transfer.
void apply_certificate_checks(const CurlLibrary& curl, CURL* easy, CertificateChecks& checks);

}  // namespace rpc
