// Certificate checks on OpenSSL, which libcurl's TLS backend is on this system. libcurl alone can
// only switch off the whole chain check; a verify callback lets an expired certificate from a
// trusted authority, or a trusted one from an unknown authority, through on its own.
#include "transport/http/tls_checks.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include "transport/http/curl_library.h"
#include "transport/http/http_client.h"

namespace rpc {

namespace {

int checks_index(const TlsLibrary& tls) {
  static const int index =
      tls.get_ex_new_index(CRYPTO_EX_INDEX_SSL_CTX, 0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

std::uint32_t classify(int x509_error) {
  switch (x509_error) {
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
      return InternetError::sec_cert_date_invalid;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
      return InternetError::invalid_ca;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return InternetError::sec_cert_cn_invalid;
    default:
      return InternetError::sec_cert_errors;
  }
}

std::uint32_t ignore_flag_for(std::uint32_t failure) {
  switch (failure) {
    case InternetError::sec_cert_date_invalid:
      return SecurityFlag::ignore_cert_date_invalid;
    case InternetError::invalid_ca:
      return SecurityFlag::ignore_unknown_ca;
    case InternetError::sec_cert_cn_invalid:
      return SecurityFlag::ignore_cert_cn_invalid;
    default:
      return 0;  // a bad signature and the like cannot be waved through
  }
}

// C callback: nothing may throw here.
int on_verify(int ok, X509_STORE_CTX* store) noexcept {
  if (ok) return 1;
  const TlsLibrary* tls = tls_library();
  if (!tls) return 0;
  auto* ssl = static_cast<SSL*>(tls->store_ctx_get_ex_data(store, tls->store_ctx_ssl_index()));
  auto* checks = ssl ? static_cast<CertificateChecks*>(
                           tls->ctx_get_ex_data(tls->get_ssl_ctx(ssl), checks_index(*tls)))
                     : nullptr;
  if (!checks) return 0;
  const std::uint32_t failure = classify(tls->store_ctx_get_error(store));
  const std::uint32_t flag = ignore_flag_for(failure);
  if (flag != 0 && (checks->security_flags & flag) != 0) {
    // libcurl reads the handshake's verify result afterwards: leave it clean.
    tls->store_ctx_set_error(store, X509_V_OK);
    return 1;
  }
  if (checks->failure == 0) checks->failure = failure;
  return 0;
}

CURLcode on_ssl_context(CURL*, void* ssl_context, void* user) noexcept {
  const TlsLibrary* tls = tls_library();
  auto* context = static_cast<SSL_CTX*>(ssl_context);
  if (!tls || checks_index(*tls) < 0 || !tls->ctx_set_ex_data(context, checks_index(*tls), user))
    return CURLE_SSL_CONNECT_ERROR;
  tls->ctx_set_verify(context, SSL_VERIFY_PEER, on_verify);
  return CURLE_OK;
}

}  // namespace

void apply_certificate_checks(const CurlLibrary& curl, CURL* easy, CertificateChecks& checks) {
  const bool check_name = (checks.security_flags & SecurityFlag::ignore_cert_cn_invalid) == 0;
  curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, check_name ? 2L : 0L);
  curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  if (tls_library() && curl.easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, on_ssl_context) == CURLE_OK) {
    curl.easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &checks);
    return;
  }
  // A TLS backend without context access: the chain check can only go whole.
  constexpr std::uint32_t chain = SecurityFlag::ignore_unknown_ca |
                                  SecurityFlag::ignore_cert_date_invalid;
  if ((checks.security_flags & chain) == chain) curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
}

}  // namespace rpc
