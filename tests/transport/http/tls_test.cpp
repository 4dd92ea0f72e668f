// https exchanges: each certificate check fails with its own code and can be switched off alone.
#include <gtest/gtest.h>

#include "transport/http/http_test_server.h"
#include "transport/http/test_certificates.h"

namespace rpc::test {
namespace {

class HttpsClient : public testing::Test {
protected:
  static void SetUpTestSuite() { s_authority = new TestAuthority; }
  static void TearDownTestSuite() {
    delete s_authority;
    s_authority = nullptr;
  }
  void SetUp() override { clear_proxy_environment(); }

  static HttpTestServer serve(const CertificateFiles& files) {
    return HttpTestServer({"--tls", files.certificate, files.key});
  }
  static std::string url_of(const HttpTestServer& server) {
    return "https://127.0.0.1:" + std::to_string(server.port()) + "/BIN";
  }

  static TestAuthority* s_authority;
};

TestAuthority* HttpsClient::s_authority = nullptr;

TEST_F(HttpsClient, EachCheckFailsWithItsCodeAndIsSwitchedOffAlone) {
  struct Case {
    const char* name;
    const char* subject_alt_name;
    long not_before_days;
    long not_after_days;
    bool self_signed;
    bool trust_authority;
    std::uint32_t error;       // with every check on
    std::uint32_t switch_off;  // the security flag that lets it through
  };
  const Case cases[] = {
      {"good", "IP:127.0.0.1", -1, 30, false, true, 0, 0},
      {"self-signed", "IP:127.0.0.1", -1, 30, true, false, InternetError::invalid_ca,
       SecurityFlag::ignore_unknown_ca},
      {"unknown-authority", "IP:127.0.0.1", -1, 30, false, false, InternetError::invalid_ca,
       SecurityFlag::ignore_unknown_ca},
      {"expired", "IP:127.0.0.1", -10, -1, false, true, InternetError::sec_cert_date_invalid,
       SecurityFlag::ignore_cert_date_invalid},
      {"not-yet-valid", "IP:127.0.0.1", 1, 30, false, true, InternetError::sec_cert_date_invalid,
       SecurityFlag::ignore_cert_date_invalid},
      {"other-name", "DNS:other.test", -1, 30, false, true, InternetError::sec_cert_cn_invalid,
       SecurityFlag::ignore_cert_cn_invalid},
  };
  constexpr std::uint32_t all = SecurityFlag::ignore_unknown_ca |
                                SecurityFlag::ignore_cert_date_invalid |
                                SecurityFlag::ignore_cert_cn_invalid;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CertificateFiles files = s_authority->issue(c.name, c.subject_alt_name,
                                                      c.not_before_days, c.not_after_days,
                                                      c.self_signed);
    HttpTestServer server = serve(files);
    ExchangeOptions options;
    // The system's authorities do not know ours; the trusted cases trust it explicitly.
    if (c.trust_authority) options.trusted_ca_file = s_authority->certificate_file();

    Outcome outcome = run_exchange(url_of(server), "secret", options);
    EXPECT_EQ(outcome.send_error, c.error) << error_text(outcome.send_error);
    if (c.error == 0) {
      EXPECT_EQ(outcome.status, 200u);
      continue;
    }
    // Every other switch leaves the check in force.
    options.security_flags = all & ~c.switch_off;
    outcome = run_exchange(url_of(server), "secret", options);
    EXPECT_EQ(outcome.send_error, c.error) << error_text(outcome.send_error);

    options.security_flags = c.switch_off;
    outcome = run_exchange(url_of(server), "secret", options);
    ASSERT_EQ(outcome.send_error, 0u) << error_text(outcome.send_error);
    EXPECT_EQ(outcome.status, 200u);
    EXPECT_NE(outcome.body.find("secret"), std::string::npos);
  }
}

TEST_F(HttpsClient, RequestFlagsSwitchOffNameAndDateChecksFromTheStart) {
  const CertificateFiles files = s_authority->issue("expired-other", "DNS:other.test", -10, -1);
  HttpTestServer server = serve(files);
  ExchangeOptions options;
  options.trusted_ca_file = s_authority->certificate_file();
  options.flags |= InternetFlag::ignore_cert_cn_invalid | InternetFlag::ignore_cert_date_invalid;
  const Outcome outcome = run_exchange(url_of(server), "x", options);
  ASSERT_EQ(outcome.send_error, 0u) << error_text(outcome.send_error);
  EXPECT_EQ(outcome.status, 200u);

  // And the request's security flags start from them.
  InternetHandle session = internet_open("agent");
  InternetHandle connection = internet_connect(session.get(), "127.0.0.1", server.port());
  InternetHandle request = http_open_request(
      connection.get(), "POST", "/", {},
      InternetFlag::secure | InternetFlag::ignore_cert_cn_invalid | InternetFlag::keep_connection);
  std::uint32_t flags = 0;
  ASSERT_TRUE(internet_query_option(request.get(), InternetOption::security_flags, flags));
  EXPECT_EQ(flags, SecurityFlag::ignore_cert_cn_invalid);
}

TEST_F(HttpsClient, ARelaxedConnectionIsNotReusedByAStrictRequest) {
  const CertificateFiles files = s_authority->issue("self-signed-reuse", "IP:127.0.0.1", -1, 30,
                                                    true);
  HttpTestServer server = serve(files);
  InternetHandle session = internet_open("agent");
  InternetHandle connection = internet_connect(session.get(), "127.0.0.1", server.port());
  auto send = [&](std::uint32_t security_flags) {
    InternetHandle request = http_open_request(
        connection.get(), "POST", "/", {}, InternetFlag::secure | InternetFlag::keep_connection);
    internet_set_option(request.get(), InternetOption::security_flags, security_flags);
    return http_send_request(request.get(), "", "x", 1) ? 0u : last_error();
  };
  EXPECT_EQ(send(SecurityFlag::ignore_unknown_ca), 0u);
  EXPECT_EQ(send(0), InternetError::invalid_ca);
}

}  // namespace
}  // namespace rpc::test
