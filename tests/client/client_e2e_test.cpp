// DovranexCommand as a user runs it, against dovranex-server and against a server that answers
// oddly. Every server listens on a free port of 127.0.0.1 and ends with its test.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "support/child_process.h"
#include "support/run_program.h"
#include "transport/http/test_certificates.h"

namespace rpc::test {

namespace {

// A server started for a test: its process and where it listens.
class Server {
public:
  explicit Server(const std::vector<std::string>& command)
      : m_process(command), m_port(port_of(m_process.read_line())) {}

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
  }
  int port() const { return m_port; }
  ChildProcess& process() { return m_process; }

private:
  ChildProcess m_process;
  int m_port;
};

std::unique_ptr<Server> start_emulator() {
  return std::make_unique<Server>(std::vector<std::string>{DOVRANEX_SERVER, "--port", "0"});
}

std::unique_ptr<Server> start_odd_server() {
  return std::make_unique<Server>(std::vector<std::string>{DOVRANEX_PYTHON, ODD_SERVER});
}

ProgramResult run_client(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& environment = {}) {
  std::vector<std::string> argv{DOVRANEX_COMMAND};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run_program(argv, std::chrono::seconds(30), environment);
}

// A port on 127.0.0.1 where nothing listens: bound by us, then given back.
int unused_port() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    throw std::runtime_error("no free port");
  close(s);
  return ntohs(address.sin_port);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string counted(const std::string& text) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(text.size() >> (8 * i));
  return s + text;
}

// One "Error: " line with a message after it, ended by CR LF: for texts of the HTTP layer,
// whose wording is not fixed.
void expect_one_error_line(const ProgramResult& result) {
  EXPECT_TRUE(std::regex_match(result.out, std::regex("Error: [^\r\n]*[^ \r\n][^\r\n]*\r\n"))) << result.out;
}

class ClientEndToEnd : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The system's proxy settings reach the client: a test talks to 127.0.0.1 directly.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(name);
    odd_server = start_odd_server().release();
  }
  static void TearDownTestSuite() {
    delete odd_server;
    odd_server = nullptr;
  }

  static Server* odd_server;
};

Server* ClientEndToEnd::odd_server = nullptr;

}  // namespace

TEST_F(ClientEndToEnd, CommandReachesTheServerAsOneLine) {
  auto emulator = start_emulator();
  const std::string url = emulator->url("/BIN");
  const struct {
    std::vector<std::string> words;
    std::string command;
  } cases[] = {
      {{"faderstart", "1"}, "faderstart 1"},
      {{"a  b", "c"}, "a  b c"},                 // blanks inside a word are kept
      {{"", "x", ""}, "x"},                      // an empty word is no word
      {{"https://host/BIN", "go"}, "https://host/BIN go"},  // only the first word can be the address
      {{"\xC3\xBC" "berblend", "2"}, "\xC3\xBC" "berblend 2"},  // bytes travel unchanged
      {{"--help"}, "--help"},                    // after an address no word is an option
      {{"--version"}, "--version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    std::vector<std::string> arguments{url};
    arguments.insert(arguments.end(), c.words.begin(), c.words.end());
    const ProgramResult result = run_client(arguments);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(emulator->process().read_line(), c.command);
  }
  // The scheme in any letter case names the address: the command goes there, not to the default.
  for (const char* scheme : {"HTTP", "Http"}) {
    SCOPED_TRACE(scheme);
    const ProgramResult result = run_client({scheme + url.substr(4), "faderstart", "3"});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(emulator->process().read_line(), "faderstart 3");
  }
  // The emulator serves one path only.
  const ProgramResult elsewhere = run_client({emulator->url("/other"), "x"});
  EXPECT_EQ(elsewhere.exit_code, 1);
  EXPECT_EQ(elsewhere.out, "Error: Not Found (404)\r\n");
}

TEST_F(ClientEndToEnd, UsageTextWithoutACommand) {
  const std::string record = testing::TempDir() + "usage_request_" + std::to_string(getpid());
  std::remove(record.c_str());
  const std::vector<std::string> cases[] = {
      {},
      {""},
      {odd_server->url("/record?file=" + record)},  // an address alone: still no call
      {"HTTPS" + odd_server->url("/record?file=" + record).substr(4)},
      {"--help"},
      {"-h"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments.empty() ? "no argument" : arguments[0]);
    const ProgramResult result = run_client(arguments);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(std::regex_match(
        result.out,
        std::regex("usage: DovranexCommand\\.exe \\[url\\] <command>\r\n"
                   "\r\n"
                   "<command> is the faderstart command to pass to Dovranex\\.\r\n"
                   "\r\n"
                   "\\[url\\] is the location of the Dovranex Remote BIN Service, consisting of\r\n"
                   "      host name, port and path\\. The URL must begin with \"http\"\\.\r\n"
                   "      The default URL is http://[^\r\n]+:9300/BIN\r\n"
                   "\r\n"
                   "([^\r\n]+\r\n){3}")))
        << result.out;
  }
  EXPECT_EQ(read_file(record), "") << "the usage path sent a request";
}

TEST_F(ClientEndToEnd, VersionAlone) {
  const ProgramResult result = run_client({"--version"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(std::regex_match(result.out, std::regex("DovranexCommand [0-9]+\\.[0-9]+\\.[0-9]+\r\n"))) << result.out;
}

TEST_F(ClientEndToEnd, RequestOnTheWire) {
  const std::string record = testing::TempDir() + "request_" + std::to_string(getpid());
  std::remove(record.c_str());
  const std::string target = "/record?file=" + record;
  const ProgramResult result = run_client({odd_server->url(target), "faderstart", "1"});
  ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
  const std::string raw = read_file(record);
  std::remove(record.c_str());

  const std::size_t head_end = raw.find("\r\n\r\n");
  ASSERT_NE(head_end, std::string::npos) << raw;
  std::istringstream head(raw.substr(0, head_end + 2));
  std::string line;
  std::getline(head, line);
  EXPECT_EQ(line, "POST " + target + " HTTP/1.1\r");
  std::vector<std::string> lines;
  while (std::getline(head, line)) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  const std::string body = raw.substr(head_end + 4);
  // These and nothing else: no second content type, no "Expect", no catch-all accept type.
  const std::vector<std::string> expected_lines{
      "Accept: application/octet-stream\r",
      "Content-Length: " + std::to_string(body.size()) + "\r",
      "Content-Type: application/binary\r",
      "Host: 127.0.0.1:" + std::to_string(odd_server->port()) + "\r",
      "User-Agent: Vantorel SDK\r",
  };
  EXPECT_EQ(lines, expected_lines);

  // Header: magic, no compression, type 0, reserved zeros, then a random client identifier.
  const std::string names = counted("DovranexCommandService") + counted("ExecuteCommand");
  ASSERT_EQ(body.size(), 28 + names.size() + 4 + 12);
  EXPECT_EQ(body.substr(0, 12), std::string("RO107\0\0\0\0\0\0\0", 12));
  EXPECT_NE(body.substr(12, 16), std::string(16, '\0'));
  EXPECT_EQ(body.substr(28), names + counted("faderstart 1"));
}

TEST_F(ClientEndToEnd, RepliesOfAllKinds) {
  const std::string invalid_header = "Invalid binary header. Either incompatible or not a binary message.\r\r";
  const struct {
    const char* path;
    int exit_code;
    std::string out;  // empty for success; "Error: " alone for a text of the HTTP layer
  } cases[] = {
      {"/ok", 0, ""},
      {"/error", 1, "Error: An exception was raised on the server: Table not found\r\n"},
      {"/registered", 1, "Error: An exception was raised on the server: Session 42 has expired\r\n"},
      {"/compressed", 0, ""},
      {"/type2", 0, ""},
      {"/chunked", 0, ""},
      // The page is shown as it came: CRs kept, other control bytes as full stops.
      {"/text", 1,
       "Error: " + invalid_header +
           "<html><head><title>Maintenance</title></head>\r.<body>The service is down for maintenance."
           "</body></html>\r.\r\n"},
      {"/empty", 1, "Error: " + invalid_header + "\r\n"},
      {"/404", 1, "Error: Not Found (404)\r\n"},
      {"/302", 1, "Error: Found (302)\r\n"},
      {"/short", 1, "Error: "},
      {"/close", 1, "Error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ProgramResult result = run_client({odd_server->url(c.path), "faderstart", "1"});
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.err, "");
    if (c.out == "Error: ") {
      expect_one_error_line(result);
    } else {
      EXPECT_EQ(result.out, c.out);
    }
  }
}

TEST_F(ClientEndToEnd, HttpsIsTrustedThroughTheEnvironment) {
  // TLS on the program's road: an https address, or an https proxy in front of an http one. The
  // odd server plays both, answering a proxied request by the path of the URL it names.
  TestAuthority authority;
  const CertificateFiles issued = authority.issue("server", "IP:127.0.0.1");
  Server server({DOVRANEX_PYTHON, ODD_SERVER, "--tls", issued.certificate, issued.key});
  const std::string origin = "https://127.0.0.1:" + std::to_string(server.port());
  const std::string ca = authority.certificate_file();
  const struct {
    const char* what;
    std::string curl_ca_bundle, ssl_cert_file;  // empty counts as unset
    int exit_code;
    std::string out;
  } cases[] = {
      {"the system's list", "", "", 1, "Error: Operation aborted\r\n"},
      {"SSL_CERT_FILE", "", ca, 0, ""},
      {"CURL_CA_BUNDLE", ca, "", 0, ""},
      {"a missing file", "", ca + ".missing", 1,
       "Error: The file of trusted certificate authorities cannot be read or holds no certificate.\r\n"},
  };
  const struct {
    const char* what;
    std::string url, http_proxy;
  } roads[] = {
      {"an https address", origin + "/ok", ""},
      {"an https proxy", "http://192.0.2.1:9300/ok", origin},  // the address is never reached
  };
  for (const auto& road : roads) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(road.what) + ", " + c.what);
      std::map<std::string, std::string> environment{{"CURL_CA_BUNDLE", c.curl_ca_bundle},
                                                     {"SSL_CERT_FILE", c.ssl_cert_file}};
      if (!road.http_proxy.empty()) environment["http_proxy"] = road.http_proxy;
      const ProgramResult result = run_client({road.url, "faderstart", "1"}, environment);
      EXPECT_EQ(result.exit_code, c.exit_code);
      EXPECT_EQ(result.out, c.out);
      EXPECT_EQ(result.err, "");
    }
  }
}

TEST_F(ClientEndToEnd, NoServerListening) {
  const ProgramResult result =
      run_client({"http://127.0.0.1:" + std::to_string(unused_port()) + "/BIN", "faderstart", "1"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "");
  expect_one_error_line(result);
}

TEST_F(ClientEndToEnd, UnusableAddressIsAnUnhandledError) {
  // The address is refused when it is set, before the call whose failures become "Error: " lines.
  const ProgramResult result = run_client({"http:/::bad", "faderstart", "1"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "EROException: Invalid URL format\n");
}

}  // namespace rpc::test
