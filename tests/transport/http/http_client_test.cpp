// Exchanges through the internet-client layer against servers started here on 127.0.0.1.
#include "transport/http/http_client.h"

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "transport/http/engines.h"
#include "transport/http/http_test_server.h"

namespace rpc::test {
namespace {

// EngineTest picks the engine from the test parameter and clears the proxy variables before and
// after each test.
class HttpClient : public EngineTest {};

// One request as the echo server returned it: its request line, its headers (a multimap, so
// repeated names are kept) and its body.
struct RawRequest {
  std::string request_line;
  std::multimap<std::string, std::string> headers;
  std::string body;
};

// Splits an echoed request at its first blank line. The head's first line is the request line;
// every following line is split at its first colon into name and value, with leading blanks
// removed from the value. Throws when the text has no blank line.
RawRequest parse_raw_request(const std::string& raw) {
  RawRequest parsed;
  const std::size_t head_end = raw.find("\r\n\r\n");
  if (head_end == std::string::npos) throw std::runtime_error("no header end in echo");
  std::string_view head(raw.data(), head_end);
  parsed.body = raw.substr(head_end + 4);
  std::size_t line_end = head.find("\r\n");
  parsed.request_line = head.substr(0, line_end);
  // Each pass drops the line just handled and its CRLF. The last header line has no CRLF after it,
  // so find returns npos, substr takes the rest, and the loop ends once that line is stored.
  while (line_end != std::string_view::npos) {
    head.remove_prefix(line_end + 2);
    line_end = head.find("\r\n");
    const std::string_view line = head.substr(0, line_end);
    const std::size_t colon = line.find(':');
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    parsed.headers.emplace(line.substr(0, colon), value);
  }
  return parsed;
}

// A port on 127.0.0.1 that nothing listens on: bound and released again.
int unused_port() {
  // Binding to port 0 lets the system choose a free loopback port, getsockname reports which one,
  // and closing the socket leaves nothing listening there.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

TEST_P(HttpClient, SendsExactlyTheRequestLineHeadersAndBody) {
  HttpTestServer server;
  // Over 1 KiB, where libcurl would otherwise ask for "100-continue", and with every byte value.
  std::string body(3000, '\0');
  // i * 7 kept to one byte runs through every value: 7 is odd, so i = 0..255 gives each of the 256
  // bytes once before repeating.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = char(i * 7);
  ExchangeOptions options;
  // One header has an empty value and one has a blank inside its value; both must arrive
  // unchanged.
  options.headers = "Content-Type: application/binary\r\nX-Empty:\r\nX-Two: a b";
  const Outcome outcome = run_exchange(server.url("/BIN?x=1"), body, options);
  ASSERT_EQ(outcome.send_error, 0u) << error_text(outcome.send_error);
  ASSERT_EQ(outcome.status, 200u);
  EXPECT_EQ(outcome.read_error, 0u);
  // The echo announces a length equal to the bytes actually read, so none are lost or added.
  ASSERT_EQ(outcome.content_length, outcome.body.size());

  // The head byte for byte: both engines write the same lines in the same order.
  const RawRequest request = parse_raw_request(outcome.body);
  // The whole head up to and including the blank line. Content-Length is written after the
  // caller's own headers, and no Expect line appears even though the body is over 1 KiB.
  EXPECT_EQ(outcome.body.substr(0, outcome.body.find("\r\n\r\n") + 4),
            "POST /BIN?x=1 HTTP/1.1\r\n"
            "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"
            "User-Agent: Vantorel SDK\r\n"
            "Accept: application/octet-stream\r\n"
            "Content-Type: application/binary\r\n"
            "X-Empty:\r\n"
            "X-Two: a b\r\n"
            "Content-Length: 3000\r\n"
            "\r\n");
  // EXPECT_TRUE on == keeps a failure from printing 3000 binary bytes.
  EXPECT_TRUE(request.body == body);
}

TEST_P(HttpClient, ReportsStatusReasonLengthAndBodyAsSent) {
  struct Case {
    const char* reply;
    std::uint32_t status;
    const char* reason;
    std::optional<std::uint32_t> length;
    const char* body;
  };
  // Each reply is written with escaped line ends that the test server sends as single bytes.
  const Case cases[] = {
      {"HTTP/1.1 404 Not Found\\r\\nContent-Length: 4\\r\\n\\r\\ngone", 404, "Not Found", 4,
       "gone"},
      {"HTTP/1.1 302 Found\\r\\nLocation: http://127.0.0.1:1/\\r\\nContent-Length: 0\\r\\n\\r\\n",
       302, "Found", 0, ""},
      {"HTTP/1.1 500 Internal Server Error\\r\\nContent-Length: 5\\r\\n\\r\\nfault", 500,
       "Internal Server Error", 5, "fault"},
      // The reason phrase is the server's, blanks and all; a status line may have none.
      {"HTTP/1.1 200 All  is\\twell \\r\\nContent-Length: 2\\r\\n\\r\\nok", 200,
       "All  is\twell ", 2, "ok"},
      {"HTTP/1.1 200\\r\\nContent-Length: 2\\r\\n\\r\\nok", 200, "", 2, "ok"},
      // Chunked: no length to report, the body is read to its end.
      {"HTTP/1.1 200 OK\\r\\nTransfer-Encoding: chunked\\r\\n\\r\\n"
       "3\\r\\nabc\\r\\n4\\r\\ndefg\\r\\n0\\r\\n\\r\\n",
       200, "OK", std::nullopt, "abcdefg"},
      // Neither length nor chunks: the body ends when the server closes.
      {"HTTP/1.1 200 OK\\r\\n\\r\\nuntil close", 200, "OK", std::nullopt, "until close"},
      {"HTTP/1.1 200 OK\\r\\nContent-Length: 0\\r\\n\\r\\n", 200, "OK", 0, ""},
      // An interim reply is not the answer.
      {"HTTP/1.1 100 Continue\\r\\n\\r\\nHTTP/1.1 201 Created\\r\\nContent-Length: 1\\r\\n\\r\\nx",
       201, "Created", 1, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    HttpTestServer server({"--reply", c.reply});
    const Outcome outcome = run_exchange(server.url(), "request");
    ASSERT_EQ(outcome.send_error, 0u) << error_text(outcome.send_error);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.reason, c.reason);
    EXPECT_EQ(outcome.content_length, c.length);
    // Without a Content-Length the length query fails with header_not_found instead of reporting
    // 0.
    if (!c.length) {
      EXPECT_EQ(outcome.length_error, InternetError::header_not_found);
    }
    EXPECT_EQ(outcome.body, c.body);
    EXPECT_EQ(outcome.read_error, 0u);
  }
}

TEST_P(HttpClient, FailuresBeforeAReplyFailTheSend) {
  struct Case {
    std::vector<std::string> server;
    std::uint32_t error;
  };
  const Case cases[] = {
      // The server reads the request and closes without a byte: no status, no empty reply.
      {{"--reply", "", "--then", "close"}, InternetError::invalid_server_response},
      {{"--reply", "", "--then", "reset"}, InternetError::connection_reset},
      {{"--reply", "hello there\\r\\n\\r\\n"}, InternetError::invalid_server_response},
      // A status line and no end of the headers.
      {{"--reply", "HTTP/1.1 200 OK\\r\\nContent-Le"}, InternetError::invalid_server_response},
      // Accepts, reads and says nothing: the receive timeout ends it.
      {{"--reply", "", "--then", "hang"}, InternetError::timeout},
  };
  // Every case gets a fresh server, so one case's ending cannot affect the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.server));
    HttpTestServer server(c.server);
    ExchangeOptions options;
    // A short receive timeout keeps the "hang" case brief.
    options.receive_timeout = 300;
    const Outcome outcome = run_exchange(server.url(), "request", options);
    EXPECT_EQ(outcome.send_error, c.error) << error_text(outcome.send_error);
    // Every failure code must have an error text.
    EXPECT_FALSE(error_text(outcome.send_error).empty());
  }

  // Connecting to a port with nothing listening fails at the send, with cannot_connect.
  const Outcome refused = run_exchange("http://127.0.0.1:" + std::to_string(unused_port()) + "/", "");
  EXPECT_EQ(refused.send_error, InternetError::cannot_connect);
}

// The status line and headers arrived, so the send succeeds; the body is delivered up to the
// break, and only then does the read fail.
TEST_P(HttpClient, ABodyThatBreaksOffIsReadUpToTheBreakThenFails) {
  struct Case {
    std::vector<std::string> server;
    std::uint32_t error;
  };
  const Case cases[] = {
      {{"--reply", "HTTP/1.1 200 OK\\r\\nContent-Length: 100\\r\\n\\r\\nfirst"},
       InternetError::connection_aborted},
      {{"--reply", "HTTP/1.1 200 OK\\r\\nTransfer-Encoding: chunked\\r\\n\\r\\n5\\r\\nfirst\\r\\n"},
       InternetError::connection_aborted},
      {{"--reply", "HTTP/1.1 200 OK\\r\\nContent-Length: 100\\r\\n\\r\\nfirst", "--then", "hang"},
       InternetError::timeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.server));
    HttpTestServer server(c.server);
    ExchangeOptions options;
    options.receive_timeout = 300;
    const Outcome outcome = run_exchange(server.url(), "request", options);
    ASSERT_EQ(outcome.send_error, 0u) << error_text(outcome.send_error);
    EXPECT_EQ(outcome.status, 200u);
    EXPECT_EQ(outcome.body, "first");
    EXPECT_EQ(outcome.read_error, c.error) << error_text(outcome.read_error);
  }
}

TEST_P(HttpClient, ATimeoutCountsFromTheLastByteNotFromTheStart) {
  // Six pieces 150 ms apart take longer than the 600 ms timeout, but never go silent that long.
  const std::string reply = "HTTP/1.1 200 OK\\r\\nContent-Length: 24\\r\\n\\r\\n"
                            "abcdefghijklmnopqrstuvwx";
  HttpTestServer server({"--reply", reply, "--pieces", "6", "--delay", "0.15"});
  ExchangeOptions options;
  // The timeout limits each silence rather than the whole exchange; here the longest silence is
  // 150 ms, against 600 ms allowed.
  options.receive_timeout = 600;
  const Outcome outcome = run_exchange(server.url(), "request", options);
  ASSERT_EQ(outcome.send_error, 0u) << error_text(outcome.send_error);
  EXPECT_EQ(outcome.body, "abcdefghijklmnopqrstuvwx");
  EXPECT_EQ(outcome.read_error, 0u);
}

TEST_P(HttpClient, AReplyOverTheLimitKeepsWhatCameBeforeItAndFails) {
  ExchangeOptions options;
  // Each case is checked against a limit of 10 body bytes.
  options.max_reply_size = 10;
  {
    // Announced too large: the status is readable, the body is refused before it is received.
    HttpTestServer server({"--reply", "HTTP/1.1 200 OK\\r\\nContent-Length: 11\\r\\n\\r\\n"
                                      "0123456789A"});
    // 11 announced bytes are over the limit of 10, so no body byte is delivered, yet the status
    // can still be read.
    const Outcome outcome = run_exchange(server.url(), "request", options);
    ASSERT_EQ(outcome.send_error, 0u);
    EXPECT_EQ(outcome.status, 200u);
    EXPECT_EQ(outcome.body, "");
    EXPECT_EQ(outcome.read_error, InternetError::reply_too_large);
  }
  {
    HttpTestServer server({"--reply", "HTTP/1.1 200 OK\\r\\nTransfer-Encoding: chunked\\r\\n\\r\\n"
                                      "8\\r\\n01234567\\r\\n8\\r\\n89ABCDEF\\r\\n0\\r\\n\\r\\n"});
    // The chunked body has 16 bytes: all 8 of the first chunk and 2 of the second fill the limit
    // of 10, then the read fails.
    const Outcome outcome = run_exchange(server.url(), "request", options);
    ASSERT_EQ(outcome.send_error, 0u);
    EXPECT_EQ(outcome.body, "0123456789");
    EXPECT_EQ(outcome.read_error, InternetError::reply_too_large);
  }
  {
    HttpTestServer server({"--reply", "HTTP/1.1 200 OK\\r\\nContent-Length: 10\\r\\n\\r\\n"
                                      "0123456789"});
    // Exactly 10 bytes is within the limit and reads without error.
    const Outcome outcome = run_exchange(server.url(), "request", options);
    EXPECT_EQ(outcome.body, "0123456789");
    EXPECT_EQ(outcome.read_error, 0u);
  }
}

// The echoed request is over 200000 bytes, more than one read can return at once, so the loop must
// pass more than once.
TEST_P(HttpClient, ReadsTheBodyInPiecesOfWhatIsAvailable) {
  HttpTestServer server;
  const std::string body(200000, 'b');
  InternetHandle session = internet_open("agent");
  InternetHandle connection = internet_connect(session.get(), "127.0.0.1", server.port());
  InternetHandle request = http_open_request(connection.get(), "POST", "/", {}, 0);
  ASSERT_TRUE(http_send_request(request.get(), "", body.data(), body.size()));
  std::uint32_t length = 0;
  ASSERT_TRUE(http_query_info(request.get(), HttpQuery::content_length, length));
  // The echo includes the request head, so total is checked against the announced length, not
  // against the body size.
  std::size_t total = 0;
  int pieces = 0;
  for (;;) {
    std::uint32_t available = 0;
    ASSERT_TRUE(internet_query_data_available(request.get(), available));
    // Asking for fewer bytes than available takes them and leaves the rest.
    std::string piece(available, '\0');
    std::uint32_t read = 0;
    // Takes half of what is available. For example, with 1000 available this reads 500, and the
    // next call reads the other 500.
    ASSERT_TRUE(internet_read_file(request.get(), piece.data(), available / 2, read));
    EXPECT_EQ(read, available / 2);
    total += read;
    ASSERT_TRUE(internet_read_file(request.get(), piece.data(), available - read, read));
    total += read;
    // The final pass sees 0 available, reads nothing and leaves, so pieces counts only the passes
    // that had data.
    if (available == 0) break;
    ++pieces;
  }
  EXPECT_EQ(total, length);
  EXPECT_GT(pieces, 1);
  // read starts at 1, so the check proves the call sets it to 0 at the end of the reply.
  std::uint32_t read = 1;
  char byte;
  EXPECT_TRUE(internet_read_file(request.get(), &byte, 1, read));
  EXPECT_EQ(read, 0u);
}

TEST_P(HttpClient, KeepsTheConnectionOnlyWhenAskedAndSurvivesAnyCloseOrder) {
  HttpTestServer server;
  InternetHandle session = internet_open("agent");
  // The echo server names the connection a request came on in its status text.
  auto connection_used = [&](std::uint32_t flags) {
    InternetHandle connection = internet_connect(session.get(), "127.0.0.1", server.port());
    InternetHandle request = http_open_request(connection.get(), "POST", "/", {}, flags);
    internet_close_handle(connection);  // the request must not need its parent any more
    EXPECT_TRUE(http_send_request(request.get(), "", "x", 1)) << last_error();
    std::string text;
    EXPECT_TRUE(http_query_info(request.get(), HttpQuery::status_text, text));
    return text;
  };
  const std::string first = connection_used(InternetFlag::keep_connection);
  // A second kept request reuses the first connection.
  EXPECT_EQ(connection_used(InternetFlag::keep_connection), first);
  const std::string unkept = connection_used(0);
  // A request that does not ask to keep its connection may still use the kept one, but must close
  // it when done.
  EXPECT_EQ(unkept, first);  // it may take the kept connection, but must not leave it open
  // The previous request closed the kept connection, so a new one is opened here.
  EXPECT_NE(connection_used(InternetFlag::keep_connection), first);

  // Closing the session before reading leaves the reply readable.
  InternetHandle connection = internet_connect(session.get(), "127.0.0.1", server.port());
  InternetHandle request = http_open_request(connection.get(), "POST", "/", {}, 0);
  ASSERT_TRUE(http_send_request(request.get(), "", "x", 1));
  // Closing both parent handles before the read must not cut off the request's reply.
  connection.reset();
  session.reset();
  char buffer[8];
  std::uint32_t read = 0;
  ASSERT_TRUE(internet_read_file(request.get(), buffer, sizeof buffer, read));
  // The first 8 bytes of the echo, which is the request itself.
  EXPECT_EQ(std::string_view(buffer, read), "POST / H");
}

TEST_P(HttpClient, AKeptConnectionTheServerHasClosedIsReplacedUnseen) {
  // The reply keeps the connection by HTTP's rules, but the server closes it right after.
  HttpTestServer server({"--reply", "HTTP/1.1 200 OK\\r\\nContent-Length: 2\\r\\n\\r\\nok"});
  InternetHandle session = internet_open("agent");
  // Each call after the first finds the kept connection closed by the server and must reconnect
  // without failing the send.
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE(call);
    InternetHandle connection = internet_connect(session.get(), "127.0.0.1", server.port());
    InternetHandle request =
        http_open_request(connection.get(), "POST", "/", {}, InternetFlag::keep_connection);
    ASSERT_TRUE(http_send_request(request.get(), "", "x", 1)) << error_text(last_error());
    char buffer[8];
    std::uint32_t read = 0;
    ASSERT_TRUE(internet_read_file(request.get(), buffer, sizeof buffer, read));
    EXPECT_EQ(std::string_view(buffer, read), "ok");
  }
}

TEST_P(HttpClient, OffersTheCredentialsWhenTheServerAsks) {
  // The password contains a colon; Basic credentials are split at the first colon, so the server
  // must keep the rest as the password.
  HttpTestServer server({"--user", "operator:s3cr:et"});
  ExchangeOptions options;
  options.user = "operator";
  options.password = "s3cr:et";
  const Outcome granted = run_exchange(server.url(), "payload", options);
  ASSERT_EQ(granted.send_error, 0u) << error_text(granted.send_error);
  EXPECT_EQ(granted.status, 200u);
  const RawRequest request = parse_raw_request(granted.body);
  // The exact header value the layer must send for this user and password.
  EXPECT_EQ(request.headers.find("Authorization")->second,
            "Basic b3BlcmF0b3I6czNjcjpldA==");
  EXPECT_EQ(request.body, "payload");

  options.password = "wrong";
  const Outcome refused = run_exchange(server.url(), "payload", options);
  // A wrong password still completes the send; the refusal shows up only as status 401.
  ASSERT_EQ(refused.send_error, 0u);
  EXPECT_EQ(refused.status, 401u);
  EXPECT_EQ(refused.reason, "Unauthorized");

  // Without credentials the server refuses in the same way.
  const Outcome anonymous = run_exchange(server.url(), "payload");
  EXPECT_EQ(anonymous.status, 401u);
}

TEST_P(HttpClient, TakesTheProxyFromTheEnvironment) {
  HttpTestServer proxy;
  HttpTestServer origin;
  // Nothing listens on the target's port, so any answer can only come from the proxy.
  const std::string target = "http://127.0.0.1:" + std::to_string(unused_port()) + "/BIN";
  // Both the lower-case and the upper-case variable name are honoured.
  for (const char* variable : {"http_proxy", "HTTP_PROXY"}) {
    SCOPED_TRACE(variable);
    clear_proxy_environment();
    setenv(variable, proxy.url("").c_str(), 1);
    // The proxy echoes: the request it got names the whole target URL.
    const Outcome outcome = run_exchange(target, "via proxy");
    ASSERT_EQ(outcome.send_error, 0u) << error_text(outcome.send_error);
    const RawRequest request = parse_raw_request(outcome.body);
    EXPECT_EQ(request.request_line, "POST " + target + " HTTP/1.1");
    EXPECT_EQ(request.body, "via proxy");
  }
  // Hosts on the bypass list are reached directly, even with a proxy set.
  clear_proxy_environment();
  setenv("http_proxy", proxy.url("").c_str(), 1);
  setenv("no_proxy", "localhost,127.0.0.1", 1);
  const Outcome direct = run_exchange(origin.url(), "direct");
  ASSERT_EQ(direct.send_error, 0u) << error_text(direct.send_error);
  // A direct request names only the path, not the whole URL.
  EXPECT_EQ(parse_raw_request(direct.body).request_line, "POST /BIN HTTP/1.1");
  // An https proxy setting does not apply to http.
  clear_proxy_environment();
  // Points at a port where nothing listens, so the exchange could not succeed if this setting were
  // used for http.
  setenv("https_proxy", "http://127.0.0.1:1", 1);
  EXPECT_EQ(run_exchange(origin.url(), "direct").send_error, 0u);
}

TEST_P(HttpClient, RefusesMisuseWithACode) {
  HttpTestServer server;
  InternetHandle session = internet_open("agent");
  InternetHandle connection = internet_connect(session.get(), "127.0.0.1", server.port());
  InternetHandle request = http_open_request(connection.get(), "POST", "/", {}, 0);
  std::uint32_t number = 0;
  std::string text;

  // A session handle passed as a request is the wrong handle type.
  EXPECT_FALSE(http_send_request(session.get(), "", nullptr, 0));
  EXPECT_EQ(last_error(), InternetError::incorrect_handle_type);
  EXPECT_FALSE(http_send_request(nullptr, "", nullptr, 0));
  EXPECT_EQ(last_error(), InternetError::invalid_handle);
  // The status cannot be queried before the request has been sent.
  EXPECT_FALSE(http_query_info(request.get(), HttpQuery::status_code, number));
  EXPECT_EQ(last_error(), InternetError::incorrect_handle_state);
  EXPECT_FALSE(internet_query_data_available(request.get(), number));
  EXPECT_EQ(last_error(), InternetError::incorrect_handle_state);
  // Security flags are accepted only on request handles.
  EXPECT_FALSE(internet_set_option(connection.get(), InternetOption::security_flags, 0));
  EXPECT_EQ(last_error(), InternetError::incorrect_handle_type);
  // An option number the layer does not know.
  EXPECT_FALSE(internet_set_option(request.get(), 9999, 0));
  EXPECT_EQ(last_error(), InternetError::invalid_parameter);

  // Header text that would smuggle lines or is no header at all.
  for (const char* headers : {"no colon", ": no name", "A B: c", "X: a\rInjected: b"}) {
    SCOPED_TRACE(headers);
    // Each is refused: no colon, an empty name, a blank inside the name, and a bare CR inside the
    // value.
    EXPECT_FALSE(http_send_request(request.get(), headers, nullptr, 0));
    EXPECT_EQ(last_error(), InternetError::invalid_header);
  }
  // A line break in the agent would add a header line.
  EXPECT_FALSE(internet_open("agent\r\nX: y"));
  EXPECT_EQ(last_error(), InternetError::invalid_parameter);
  // A host name with path and query characters is no host.
  EXPECT_FALSE(internet_connect(session.get(), "evil.test/x?", 80));
  EXPECT_EQ(last_error(), InternetError::invalid_url);
  // A blank in the path would break the request line.
  EXPECT_FALSE(http_open_request(connection.get(), "POST", "/a b", {}, 0));
  EXPECT_EQ(last_error(), InternetError::invalid_url);
  for (const char* type : {"text/plain\r\nX: y", "a\nb"}) {
    // A line break inside an accept type would add a header line.
    EXPECT_FALSE(http_open_request(connection.get(), "POST", "/", {type}, 0));
    EXPECT_EQ(last_error(), InternetError::invalid_parameter);
  }

  // A refused header text leaves the request usable.
  ASSERT_TRUE(http_send_request(request.get(), "", "x", 1));
  EXPECT_TRUE(http_query_info(request.get(), HttpQuery::status_code, number));
  EXPECT_EQ(number, 200u);
  // The successful query sets the last error back to 0.
  EXPECT_EQ(last_error(), 0u);

  // A default-constructed handle holds nothing to close.
  InternetHandle empty;
  EXPECT_FALSE(internet_close_handle(empty));
  EXPECT_EQ(last_error(), InternetError::invalid_handle);
}

TEST_P(HttpClient, ResendingRepeatsTheRequestWithItsEarlierHeaders) {
  HttpTestServer server;
  InternetHandle session = internet_open("agent");
  InternetHandle connection = internet_connect(session.get(), "127.0.0.1", server.port());
  InternetHandle request = http_open_request(connection.get(), "POST", "/BIN", {}, 0);
  // These header lines are given on the first send only.
  ASSERT_TRUE(http_send_request(request.get(), "A: 1\r\nB: 2", "first", 5));
  ASSERT_TRUE(http_send_request(request.get(), "", "again", 5));
  std::string reply(4096, '\0');
  std::uint32_t read = 0;
  ASSERT_TRUE(internet_read_file(request.get(), reply.data(), 4096, read));
  reply.resize(read);
  const RawRequest echoed = parse_raw_request(reply);
  EXPECT_EQ(echoed.headers.find("A")->second, "1");
  EXPECT_EQ(echoed.headers.find("B")->second, "2");
  // The request was opened with no accept types, and no Accept line is written for it.
  EXPECT_EQ(echoed.headers.count("Accept"), 0u);
  // The reply read belongs to the second send, whose body replaced the first.
  EXPECT_EQ(echoed.body, "again");
}

INSTANTIATE_FOR_EACH_ENGINE(HttpClient);

// Without a user the dialog answers cancelled for each certificate or client-certificate error
// listed here.
TEST(InternetErrorDlg, AnswersWithoutAUser) {
  for (std::uint32_t error :
       {InternetError::sec_cert_date_invalid, InternetError::sec_cert_cn_invalid,
        InternetError::invalid_ca, InternetError::sec_cert_errors,
        InternetError::sec_cert_rev_failed, InternetError::client_auth_cert_needed}) {
    SCOPED_TRACE(error);
    EXPECT_EQ(internet_error_dlg(nullptr, error, 7), InternetError::cancelled);
  }
  // Errors outside that list are answered with 0.
  for (std::uint32_t error : {0u, 12031u, 87u})
    EXPECT_EQ(internet_error_dlg(nullptr, error, 7), 0u);
}

}  // namespace
}  // namespace rpc::test
