// Certificates made for a test in a temporary folder: an authority of our own and server
// certificates it issues (or that sign themselves), with chosen names and dates.
#pragma once
#include <filesystem>
#include <string>

namespace rpc::test {

struct CertificateFiles {
  std::string certificate;  // PEM
  std::string key;          // PEM
};

class TestAuthority {
public:
  TestAuthority();
  ~TestAuthority();
  TestAuthority(const TestAuthority&) = delete;
  TestAuthority& operator=(const TestAuthority&) = delete;

  // The authority's certificate, to trust.
  const std::string& certificate_file() const { return m_authority.certificate; }

  // A server certificate for subject_alt_name ("IP:127.0.0.1", "DNS:other.test"), valid from
  // not_before_days to not_after_days relative to now; self_signed leaves the authority out.
  CertificateFiles issue(const std::string& name, const std::string& subject_alt_name,
                         long not_before_days = -1, long not_after_days = 30,
                         bool self_signed = false);

private:
  std::filesystem::path m_folder;
  CertificateFiles m_authority;
};

}  // namespace rpc::test
