// libcurl is loaded by the first exchange that needs it, and by no other: checked in a program of
// its own, whose memory has not met libcurl before.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "transport/http/http_test_server.h"
#include "transport/http/test_certificates.h"

namespace rpc::test {
namespace {

bool mapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("/" + library) != std::string::npos;
}

TEST(CurlLoading, OnlyAnExchangeThatNeedsItLoadsLibcurl) {
  clear_proxy_environment();
  ASSERT_FALSE(mapped("libcurl")) << "linked instead of loaded";

  HttpTestServer echo;
  const Outcome plain = run_exchange(echo.url(), "plain");
  ASSERT_EQ(plain.send_error, 0u) << error_text(plain.send_error);
  EXPECT_EQ(plain.status, 200u);
  EXPECT_FALSE(mapped("libcurl"));
  EXPECT_FALSE(mapped("libssl"));

  // https needs libcurl. Where it is missing, the exchange fails with a clear error.
  TestAuthority authority;
  const CertificateFiles files = authority.issue("server", "IP:127.0.0.1");
  HttpTestServer secure({"--tls", files.certificate, files.key});
  const std::string url = "https://127.0.0.1:" + std::to_string(secure.port()) + "/BIN";
  ExchangeOptions options;
  options.trusted_ca_file = authority.certificate_file();
  ASSERT_TRUE(internet_set_option(nullptr, InternetOption::curl_library, "libcurl-missing.so.4"));
  const Outcome missing = run_exchange(url, "secure", options);
  EXPECT_EQ(missing.send_error, InternetError::library_not_loaded);
  EXPECT_NE(error_text(missing.send_error).find("libcurl"), std::string::npos);
  EXPECT_FALSE(mapped("libcurl"));

  ASSERT_TRUE(internet_set_option(nullptr, InternetOption::curl_library, ""));
  const Outcome loaded = run_exchange(url, "secure", options);
  ASSERT_EQ(loaded.send_error, 0u) << error_text(loaded.send_error);
  EXPECT_EQ(loaded.status, 200u);
  EXPECT_NE(loaded.body.find("\r\n\r\nsecure"), std::string::npos);
  EXPECT_TRUE(mapped("libcurl"));
}

}  // namespace
}  // namespace rpc::test
