// The internet-client layer on WinInet, against a one-shot server on 127.0.0.1 that this test
// runs itself: what the layer adds to WinInet (the size limit, a body cut short, a port check)
// and what it takes from it (URL splitting, reply facts, error texts).
#include "transport/http/http_client.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace rpc {

namespace {

// Accepts one connection, reads the request (headers and a Content-Length body), sends
// `answer` as it is and closes.
class OneShotServer {
public:
  explicit OneShotServer(std::string answer) : m_answer(std::move(answer)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (m_listener == INVALID_SOCKET || bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(m_listener, 1) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      throw std::runtime_error("no listening socket");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
  }
  ~OneShotServer() {
    closesocket(m_listener);  // ends a pending accept when no client came
    m_thread.join();
    WSACleanup();
  }

  std::uint16_t port() const { return m_port; }

private:
  void serve() {
    const SOCKET client = accept(m_listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) return;
    std::string request;
    char buffer[4096];
    std::size_t wanted = std::string::npos;
    while (request.size() < wanted) {
      const int n = recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, std::size_t(n));
      const std::size_t head_end = request.find("\r\n\r\n");
      if (wanted == std::string::npos && head_end != std::string::npos) {
        const std::size_t length = request.find("Content-Length: ");
        wanted = head_end + 4 + (length < head_end ? std::stoul(request.substr(length + 16)) : 0);
      }
    }
    send(client, m_answer.data(), int(m_answer.size()), 0);
    shutdown(client, SD_SEND);
    while (recv(client, buffer, sizeof buffer, 0) > 0) {
    }
    closesocket(client);
  }

  std::string m_answer;
  SOCKET m_listener = INVALID_SOCKET;
  std::uint16_t m_port = 0;
  std::thread m_thread;
};

// One POST to the server, sent; the handles stay open for the reads.
struct Exchange {
  InternetHandle session, connection, request;

  Exchange(std::uint16_t port, std::uint32_t max_reply_size = default_max_reply_size) {
    session = internet_open("Vantorel SDK", InternetOpenType::direct);
    connection = internet_connect(session.get(), "127.0.0.1", port);
    request = http_open_request(connection.get(), "POST", "/BIN", {"application/octet-stream"},
                                InternetFlag::no_cache_write);
    if (!request) throw std::runtime_error("no request: " + std::to_string(last_error()));
    EXPECT_TRUE(internet_set_option(request.get(), InternetOption::max_reply_size, max_reply_size));
    const std::string body = "RO107";
    EXPECT_TRUE(http_send_request(request.get(), "Content-Type: application/binary", body.data(), body.size()))
        << last_error();
  }

  // Reads the body the way the channel does; the error that ended it, 0 at a clean end.
  std::uint32_t read_all(std::string& body) {
    for (;;) {
      std::uint32_t available = 0;
      if (!internet_query_data_available(request.get(), available)) return last_error();
      std::string piece(available, '\0');
      std::uint32_t read = 0;
      if (!internet_read_file(request.get(), piece.data(), available, read)) return last_error();
      body.append(piece, 0, read);
      if (read == 0) return 0;
    }
  }
};

std::string reply(const std::string& status, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\n" + headers + "Connection: close\r\n\r\n" + body;
}

}  // namespace

TEST(WinInetUrl, SplitsWhatTheChannelNeeds) {
  struct Case {
    const char* url;
    bool valid;
    std::int32_t scheme;
    const char* host;
    std::uint16_t port;
    const char* path;
  };
  const Case cases[] = {
      {"http://127.0.0.1:9300/BIN", true, InternetScheme::http, "127.0.0.1", 9300, "/BIN"},
      {"https://server/BIN", true, InternetScheme::https, "server", 443, "/BIN"},
      {"http://server", true, InternetScheme::http, "server", 80, ""},
      {"http://server:8080/a/b?x=1", true, InternetScheme::http, "server", 8080, "/a/b?x=1"},
      {"http://user:secret@server:81/BIN", true, InternetScheme::http, "server", 81, "/BIN"},
      {"ftp://server/BIN", true, InternetScheme::none, "server", 21, "/BIN"},
      {"http://server:65535/", true, InternetScheme::http, "server", 65535, "/"},
      // A port beyond 16 bits would wrap around to another one.
      {"http://server:65616/BIN", false},
      {"http://127.0.0.1:65616/BIN", false},
      {"http://server:0/BIN", false},
      {"http://server:12x/BIN", false},
      {"http://server/a b", false},
      {"http://server/a\r\nX: y", false},
      {"http:/::bad", false},
      {"http://", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const std::optional<UrlParts> parts = crack_url(c.url);
    ASSERT_EQ(parts.has_value(), c.valid);
    if (!parts) continue;
    EXPECT_EQ(parts->scheme, c.scheme);
    EXPECT_EQ(parts->host, c.host);
    EXPECT_EQ(parts->port, c.port);
    EXPECT_EQ(parts->path, c.path);
  }
}

TEST(WinInetErrors, TextsComeFromWinInet) {
  EXPECT_EQ(error_text(InternetError::cannot_connect), "The attempt to connect to the server failed.\r\n");
  EXPECT_EQ(error_text(InternetError::name_not_resolved), "The server name could not be resolved.\r\n");
  EXPECT_EQ(error_text(1), "");  // not one of WinInet's
  // The layer's own limit has a text of its own.
  EXPECT_EQ(error_text(InternetError::reply_too_large), "The server's reply is larger than the HTTP client accepts.");
  set_last_error(InternetError::timeout);
  EXPECT_EQ(last_error(), InternetError::timeout);
}

TEST(WinInetExchange, ReplyFactsAndBody) {
  const std::string body(3000, 'b');
  OneShotServer server(reply("203 Quite Fine", "Content-Length: 3000\r\n", body));
  Exchange exchange(server.port());
  std::uint32_t status = 0, length = 0;
  std::string text;
  ASSERT_TRUE(http_query_info(exchange.request.get(), HttpQuery::status_code | HttpQuery::flag_number, status));
  ASSERT_TRUE(http_query_info(exchange.request.get(), HttpQuery::status_text, text));
  ASSERT_TRUE(http_query_info(exchange.request.get(), HttpQuery::content_length | HttpQuery::flag_number, length));
  EXPECT_EQ(status, 203u);
  EXPECT_EQ(text, "Quite Fine");
  EXPECT_EQ(length, 3000u);
  // Nothing to ask after a plain reply.
  EXPECT_EQ(internet_error_dlg(exchange.request.get(), 0, 7), 0u);
  std::string received;
  EXPECT_EQ(exchange.read_all(received), 0u);
  EXPECT_EQ(received, body);
}

TEST(WinInetExchange, MissingContentLength) {
  OneShotServer server(reply("200 OK", "", "all of it"));
  Exchange exchange(server.port());
  std::uint32_t length = 7;
  EXPECT_FALSE(http_query_info(exchange.request.get(), HttpQuery::content_length | HttpQuery::flag_number, length));
  EXPECT_EQ(last_error(), InternetError::header_not_found);
  std::string received;
  EXPECT_EQ(exchange.read_all(received), 0u);
  EXPECT_EQ(received, "all of it");
}

TEST(WinInetExchange, BodyCutShortIsABrokenConnection) {
  OneShotServer server(reply("200 OK", "Content-Length: 100\r\n", std::string(40, 'x')));
  Exchange exchange(server.port());
  std::string received;
  EXPECT_EQ(exchange.read_all(received), InternetError::connection_aborted);
  EXPECT_EQ(received, std::string(40, 'x'));  // what did arrive is handed out first
}

TEST(WinInetExchange, BodyBeyondTheLimitFailsAfterTheBytesBelowIt) {
  for (const char* headers : {"Content-Length: 100\r\n", ""}) {
    SCOPED_TRACE(headers);
    OneShotServer server(reply("200 OK", headers, std::string(100, 'y')));
    Exchange exchange(server.port(), 16);
    std::string received;
    EXPECT_EQ(exchange.read_all(received), InternetError::reply_too_large);
    EXPECT_EQ(received, std::string(16, 'y'));
  }
  // A body of exactly the limit is whole.
  OneShotServer server(reply("200 OK", "Content-Length: 16\r\n", std::string(16, 'z')));
  Exchange exchange(server.port(), 16);
  std::string received;
  EXPECT_EQ(exchange.read_all(received), 0u);
  EXPECT_EQ(received, std::string(16, 'z'));
}

TEST(WinInetExchange, NobodyListening) {
  std::uint16_t port;
  { OneShotServer server(""); port = server.port(); }  // the port is free again
  InternetHandle session = internet_open("Vantorel SDK", InternetOpenType::direct);
  InternetHandle connection = internet_connect(session.get(), "127.0.0.1", port);
  InternetHandle request = http_open_request(connection.get(), "POST", "/BIN", {}, 0);
  ASSERT_TRUE(request);
  EXPECT_FALSE(http_send_request(request.get(), "", "x", 1));
  EXPECT_EQ(last_error(), InternetError::cannot_connect);
  EXPECT_TRUE(internet_close_handle(request));
  EXPECT_FALSE(internet_close_handle(request));
  EXPECT_EQ(last_error(), InternetError::invalid_handle);
}

}  // namespace rpc
