#include "transport/http_channel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

#include "core/errors.h"
#include "runtime/stream.h"
#include "support/expect_raises.h"
#include "transport/http/http_test_server.h"
#include "transport/http/test_certificates.h"

namespace rpc::test {

namespace {

class HttpChannelTest : public ::testing::Test {
protected:
  void SetUp() override { clear_proxy_environment(); }

  TROWinInetHTTPChannel channel;
  TMemoryStream request{std::string_view("RO107 binary request body")};
  TMemoryStream response;

  std::string failure() {
    try {
      channel.Dispatch(request, response);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "no failure";
  }
};

}  // namespace

// The Host line of an echoed request: which server the request was meant for.
std::string host_line(const TMemoryStream& echoed) {
  const std::string raw = echoed.ToString();
  const std::size_t at = raw.find("\r\nHost: ");
  return at == std::string::npos ? "" : raw.substr(at + 2, raw.find("\r\n", at + 2) - at - 2);
}

std::string dead_url() {
  HttpTestServer gone;  // a port that was free a moment ago and is free again
  return gone.url();
}

TEST_F(HttpChannelTest, ARejectedTargetURLIsNeverReplacedByThePreviousOne) {
  HttpTestServer server;
  channel.SetTargetURL(server.url());
  channel.Dispatch(request, response);
  for (const char* rejected : {"ftp://127.0.0.1/x", "not a url"}) {
    SCOPED_TRACE(rejected);
    expect_raises<EROException>([&] { channel.SetTargetURL(rejected); }, "Invalid URL format");
    EXPECT_EQ(channel.TargetURL(), rejected);  // the text is kept
    EXPECT_EQ(failure(), "Invalid URL format");
    channel.SetTargetURL(rejected);  // the same text again changes nothing
    EXPECT_EQ(failure(), "Invalid URL format");
    EXPECT_FALSE(channel.Busy());
    channel.SetTargetURL(server.url());
    response.Clear();
    channel.Dispatch(request, response);
    EXPECT_EQ(host_line(response), "Host: 127.0.0.1:" + std::to_string(server.port()));
  }
  channel.SetTargetURL("");
  expect_raises<EROException>([&] { channel.Dispatch(request, response); }, "Unspecified TargetURL");
}

TEST_F(HttpChannelTest, AKeptConnectionFollowsAChangedHostButNotAChangedPath) {
  HttpTestServer first, second;
  channel.SetKeepConnection(true);
  int connects = 0;
  channel.AfterConnect = [&](TROWinInetHTTPChannel&) { ++connects; };
  struct Step {
    std::string url;
    int connects;
  };
  const Step steps[] = {
      {first.url("/BIN"), 1},
      {first.url("/other"), 1},  // the same server: the connection stays
      {second.url("/BIN"), 2},   // another port: a connection of its own
      {"http://localhost:" + std::to_string(second.port()) + "/BIN", 3},  // another host name
      {"https://localhost:" + std::to_string(second.port()) + "/BIN", 4},  // another scheme
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.url);
    channel.SetTargetURL(step.url);
    // The echo server answers no TLS handshake: it waits, and the channel need not wait long.
    if (step.url.starts_with("https")) channel.SetRequestTimeout(300);
    response.Clear();
    const std::string outcome = failure();
    EXPECT_EQ(connects, step.connects);
    if (step.url.starts_with("https")) {
      EXPECT_NE(outcome, "no failure");  // the echo server speaks no TLS
      continue;
    }
    EXPECT_EQ(outcome, "no failure");
    const std::string raw = response.ToString();
    EXPECT_EQ(raw.substr(0, raw.find(' ', 5)), "POST " + crack_url(step.url)->path);
    EXPECT_EQ(host_line(response), "Host: " + crack_url(step.url)->host + ":" + std::to_string(crack_url(step.url)->port));
    EXPECT_TRUE(channel.Connected());
  }
}

TEST_F(HttpChannelTest, FailOverWithLoadBalancingLeavesTheFailedServer) {
  HttpTestServer first, second;
  channel.SetKeepConnection(true);
  channel.SetTargetURL(first.url());
  channel.Dispatch(request, response);  // a connection to the first server stays open
  TROServerLocator& dead = channel.ServerLocators().Add();
  dead.SetHost(dead_url());
  channel.ServerLocators().Add().SetHost(second.url());
  channel.SetDispatchOptions(doFaultTolerant | doLoadBalanced);
  std::vector<std::string> assigned;
  channel.OnServerLocatorAssignment = [&](TROTransportChannel&, TROServerLocator* l, const Exception*) {
    assigned.push_back(l->Host());
  };
  for (int i = 0; i < 2; ++i) {
    response.Clear();
    channel.Dispatch(request, response);  // load balancing picks the dead one first, then the second
    EXPECT_EQ(host_line(response), "Host: 127.0.0.1:" + std::to_string(second.port()));
  }
  EXPECT_FALSE(dead.Enabled());
  EXPECT_EQ(assigned, (std::vector<std::string>{dead.Host(), second.url(), second.url()}));
}

TEST_F(HttpChannelTest, EveryAttemptOfADispatchCarriesItsHeaderLines) {
  HttpTestServer server;
  const std::function<void()> second_attempts[] = {
      [&] {  // fail-over to a locator
        channel.ServerLocators().Add().SetHost(server.url());
        channel.SetDispatchOptions(doFaultTolerant);
      },
      [&] {  // a retry that OnFailure asks for, at another address
        channel.OnFailure = [&](TROTransportChannel&, const Exception&, bool& retry) {
          channel.SetTargetURL(server.url());
          retry = true;
        };
      },
  };
  for (const auto& arrange : second_attempts) {
    channel.OnFailure = nullptr;
    channel.ServerLocators().Clear();
    channel.SetDispatchOptions(0);
    arrange();
    channel.SetTargetURL(dead_url());
    channel.SetUserAgent("Agent 7");
    channel.SetContentType("application/binary");
    channel.SetHeader("X-A", "1");
    response.Clear();
    channel.Dispatch(request, response);
    EXPECT_EQ(channel.PendingHeaders(), "");
    const std::string raw = response.ToString();
    const std::string head = raw.substr(0, raw.find("\r\n\r\n") + 2);
    for (const char* line : {"\r\nUser-Agent: Agent 7\r\n", "\r\nContent-Type: application/binary\r\n", "\r\nX-A: 1\r\n"})
      EXPECT_NE(head.find(line), std::string::npos) << line << " missing in\n" << head;
    // The lines belong to that dispatch only.
    response.Clear();
    channel.Dispatch(request, response);
    EXPECT_EQ(response.ToString().find("X-A"), std::string::npos);
  }
}

TEST_F(HttpChannelTest, RequestCarriesExactlyItsHeadersAndBody) {
  HttpTestServer server;  // answers with the raw request it received
  channel.SetTargetURL(server.url("/BIN"));
  channel.SetUserAgent("Vantorel SDK");
  channel.SetContentType("application/binary");
  channel.SetHeader("X-A", "1");
  EXPECT_EQ(channel.PendingHeaders(), "Content-Type: application/binary\r\nX-A: 1");
  channel.Dispatch(request, response);
  EXPECT_EQ(channel.PendingHeaders(), "");
  EXPECT_FALSE(channel.Connected());
  const std::string raw = response.ToString();
  const std::string head = raw.substr(0, raw.find("\r\n\r\n"));
  EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /BIN HTTP/1.1");
  for (const char* line : {"\r\nAccept: application/octet-stream", "\r\nUser-Agent: Vantorel SDK",
                           "\r\nContent-Type: application/binary", "\r\nX-A: 1", "\r\nContent-Length: 25"})
    EXPECT_NE(head.find(line), std::string::npos) << line << " missing in\n" << head;
  EXPECT_EQ(head.find("Expect"), std::string::npos);
  EXPECT_EQ(raw.substr(raw.find("\r\n\r\n") + 4), request.ToString());
}

TEST_F(HttpChannelTest, StatusesAndProgress) {
  {
    HttpTestServer server({"--reply", "HTTP/1.1 404 Not Found\\r\\nContent-Length: 3\\r\\n\\r\\nnop"});
    channel.SetTargetURL(server.url());
    EXPECT_EQ(failure(), "Not Found (404)");
  }
  {
    HttpTestServer server({"--reply", "HTTP/1.1 302 Found\\r\\nLocation: /x\\r\\nContent-Length: 0\\r\\n\\r\\n"});
    channel.SetTargetURL(server.url());
    EXPECT_EQ(failure(), "Found (302)");
  }
  {
    HttpTestServer server({"--reply", "HTTP/1.1 500 Internal Server Error\\r\\nContent-Length: 5\\r\\n\\r\\nerror"});
    channel.SetTargetURL(server.url());
    channel.Dispatch(request, response);
    EXPECT_EQ(response.ToString(), "error");  // the message layer reads the server's error from it
  }
  {
    const std::string body(40, 'r');
    HttpTestServer server({"--reply", "HTTP/1.1 200 OK\\r\\nContent-Length: 40\\r\\n\\r\\n" + body});
    channel.SetTargetURL(server.url());
    TMemoryStream hundred(std::string(100, 'q'));
    std::vector<std::string> progress;
    channel.OnProgress = [&](TObject&, TProgressType t, TProgressDirection d, std::int32_t done, std::int32_t total) {
      progress.push_back(std::to_string(t) + "," + std::to_string(d) + "," + std::to_string(done) + "," +
                         std::to_string(total));
    };
    TMemoryStream reply;
    channel.Dispatch(hundred, reply);
    EXPECT_EQ(reply.ToString(), body);
    EXPECT_EQ(progress, (std::vector<std::string>{"1,1,0,100", "3,1,0,100", "1,2,0,40", "2,2,40,40", "2,2,40,40",
                                                  "3,2,0,0"}));
  }
}

TEST_F(HttpChannelTest, TransportFailuresHaveClearMessages) {
  {
    HttpTestServer server({"--reply", "HTTP/1.1 200 OK\\r\\n\\r\\n", "--then", "hang"});
    channel.SetTargetURL(server.url());
    channel.SetRequestTimeout(300);
    EXPECT_EQ(failure(), "The server did not answer in time.");
  }
  {
    HttpTestServer server({"--reply", "", "--then", "close"});
    channel.SetTargetURL(server.url());
    EXPECT_EQ(failure(), "The server closed the connection without a valid reply.");
  }
  channel.SetTargetURL(dead_url());
  EXPECT_EQ(failure(), "Could not connect to the server.");
  EXPECT_FALSE(channel.Connected());
  EXPECT_FALSE(channel.Busy());
}

TEST_F(HttpChannelTest, AFailingAfterConnectLeavesNothingOpen) {
  HttpTestServer server;
  channel.SetTargetURL(server.url());
  channel.AfterConnect = [](TROWinInetHTTPChannel&) { throw EAbort("not now"); };
  expect_raises<EAbort>([&] { channel.Dispatch(request, response); }, "not now");
  EXPECT_FALSE(channel.Connected());
  channel.AfterConnect = nullptr;
  channel.Dispatch(request, response);
  EXPECT_FALSE(response.ToString().empty());
}

TEST_F(HttpChannelTest, CredentialsAreSentWhenTheServerAsks) {
  HttpTestServer server({"--user", "op:secret"});
  channel.SetTargetURL(server.url());
  channel.Login().Username = "op";
  channel.Login().Password = "secret";
  channel.Dispatch(request, response);
  EXPECT_NE(response.ToString().find("Authorization: Basic b3A6c2VjcmV0"), std::string::npos);
}

TEST_F(HttpChannelTest, ReplyLargerThanTheLimitFails) {
  const std::string body(5000, 'b');
  HttpTestServer server({"--reply", "HTTP/1.1 200 OK\\r\\nContent-Length: 5000\\r\\n\\r\\n" + body});
  channel.SetTargetURL(server.url());
  channel.SetMaxReplySize(1000);
  EXPECT_EQ(failure(), "The server's reply is larger than the HTTP client accepts.");
}

TEST_F(HttpChannelTest, UntrustedCertificateIsRefusedAsTheUserWould) {
  TestAuthority authority;
  const CertificateFiles self_signed = authority.issue("server", "IP:127.0.0.1", -1, 30, true);
  HttpTestServer server({"--tls", self_signed.certificate, self_signed.key});
  channel.SetTargetURL("https://127.0.0.1:" + std::to_string(server.port()) + "/BIN");
  // Without anybody to ask, a certificate error is answered "cancelled": the silent abort.
  expect_raises<EAbort>([&] { channel.Dispatch(request, response); }, "Operation aborted");
  EXPECT_FALSE(channel.CertificateErrorsAccepted());
  EXPECT_FALSE(channel.Connected());
}

TEST_F(HttpChannelTest, TrustedAuthoritiesComeFromTheSettingOrElseTheEnvironment) {
  // The environment of the whole test program: restored afterwards.
  struct SavedVariable {
    const char* name;
    std::optional<std::string> value;
    explicit SavedVariable(const char* n) : name(n) {
      if (const char* v = std::getenv(n)) value = v;
    }
    ~SavedVariable() { value ? setenv(name, value->c_str(), 1) : unsetenv(name); }
  } saved[] = {SavedVariable("CURL_CA_BUNDLE"), SavedVariable("SSL_CERT_FILE")};

  TestAuthority authority;
  const CertificateFiles issued = authority.issue("server", "IP:127.0.0.1");
  HttpTestServer server({"--tls", issued.certificate, issued.key});
  const std::string ca = authority.certificate_file();
  const std::string missing = ca + ".missing";
  const std::string unusable = "The file of trusted certificate authorities cannot be read or holds no certificate.";
  struct Case {
    const char* what;
    std::string setting, curl_ca_bundle, ssl_cert_file;
    std::string failure;  // empty: the call goes through
  };
  const Case cases[] = {
      {"the system's list", "", "", "", "Operation aborted"},
      {"the setting", ca, "", "", ""},
      {"SSL_CERT_FILE", "", "", ca, ""},
      {"CURL_CA_BUNDLE before SSL_CERT_FILE", "", ca, missing, ""},
      {"CURL_CA_BUNDLE missing", "", missing, ca, unusable},
      {"the setting before the environment", ca, missing, missing, ""},
      {"a missing file", missing, "", "", unusable},
      {"a file without a certificate", issued.key, "", "", unusable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, value] : {std::pair{"CURL_CA_BUNDLE", &c.curl_ca_bundle}, {"SSL_CERT_FILE", &c.ssl_cert_file}})
      value->empty() ? unsetenv(name) : setenv(name, value->c_str(), 1);
    TROWinInetHTTPChannel https;
    https.SetTargetURL("https://127.0.0.1:" + std::to_string(server.port()) + "/BIN");
    https.SetTrustedCAFile(c.setting);
    TMemoryStream reply;
    std::string failure;
    try {
      https.Dispatch(request, reply);
    } catch (const Exception& e) {
      failure = e.Message();
    }
    EXPECT_EQ(failure, c.failure);
    if (c.failure.empty()) {
      EXPECT_NE(reply.ToString().find("RO107 binary request body"), std::string::npos);
    }
    EXPECT_FALSE(https.CertificateErrorsAccepted());
  }
}

TEST_F(HttpChannelTest, TheProxyOfTheEnvironmentIsUsed) {
  HttpTestServer proxy;  // echoes what it received: a proxied request names the whole URL
  setenv("http_proxy", proxy.url("").c_str(), 1);
  channel.SetTargetURL("http://192.0.2.1:9300/BIN");  // never reached: the proxy answers
  channel.Dispatch(request, response);
  clear_proxy_environment();
  EXPECT_EQ(response.ToString().substr(0, 41), "POST http://192.0.2.1:9300/BIN HTTP/1.1\r\n");
}

}  // namespace rpc::test
