// The Python test server of these tests and one whole exchange through the layer, read the way the
// HTTP channel reads it.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"
#include "transport/http/http_client.h"

namespace rpc::test {

class HttpTestServer {
public:
  explicit HttpTestServer(std::vector<std::string> options = {})
      : m_process(command(std::move(options))), m_port(port_of(m_process.read_line())) {}

  int port() const { return m_port; }
  std::string url(std::string_view path = "/BIN") const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
  }

private:
  static std::vector<std::string> command(std::vector<std::string> options) {
    options.insert(options.begin(), {DOVRANEX_PYTHON, HTTP_TEST_SERVER});
    return options;
  }

  ChildProcess m_process;
  int m_port;
};

// The proxy variables of the environment reach every session: tests start without them.
inline void clear_proxy_environment() {
  for (const char* name :
       {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
    unsetenv(name);
}

struct ExchangeOptions {
  std::string headers = "Content-Type: application/binary";
  std::uint32_t flags = InternetFlag::no_cache_write | InternetFlag::keep_connection;
  std::uint32_t receive_timeout = 10000;
  std::optional<std::uint32_t> max_reply_size;
  std::optional<std::uint32_t> security_flags;
  std::string user;
  std::string password;
  std::string trusted_ca_file;
};

struct Outcome {
  std::uint32_t send_error = 0;  // last error after a failed send, 0 when it succeeded
  std::uint32_t status = 0;
  std::string reason;
  std::optional<std::uint32_t> content_length;
  std::uint32_t length_error = 0;  // last error of a failed content-length query
  std::string body;                // the bytes read before the end or the failure
  std::uint32_t read_error = 0;    // last error of the read that failed, 0 at a clean end
};

// POSTs body to url through a fresh session, connection and request, then reads status, status
// text, content length and body in the pieces the layer offers.
inline Outcome run_exchange(const std::string& url, std::string_view body,
                        const ExchangeOptions& options = {}) {
  Outcome outcome;
  const std::optional<UrlParts> parts = crack_url(url);
  if (!parts) throw std::runtime_error("bad test URL " + url);
  InternetHandle session = internet_open("Vantorel SDK");
  InternetHandle connection =
      internet_connect(session.get(), parts->host, parts->port, options.user, options.password);
  std::uint32_t flags = options.flags;
  if (parts->scheme == InternetScheme::https) flags |= InternetFlag::secure;
  InternetHandle request =
      http_open_request(connection.get(), "POST", parts->path, {"application/octet-stream"}, flags);
  if (!request) throw std::runtime_error("request not opened");
  internet_set_option(request.get(), InternetOption::receive_timeout, options.receive_timeout);
  internet_set_option(request.get(), InternetOption::send_timeout, options.receive_timeout);
  if (options.max_reply_size)
    internet_set_option(request.get(), InternetOption::max_reply_size, *options.max_reply_size);
  if (options.security_flags)
    internet_set_option(request.get(), InternetOption::security_flags, *options.security_flags);
  if (!options.trusted_ca_file.empty())
    internet_set_option(request.get(), InternetOption::trusted_ca_file, options.trusted_ca_file);

  if (!http_send_request(request.get(), options.headers, body.data(), body.size())) {
    outcome.send_error = last_error();
    return outcome;
  }
  if (!http_query_info(request.get(), HttpQuery::status_code | HttpQuery::flag_number,
                       outcome.status))
    throw std::runtime_error("no status after a successful send");
  http_query_info(request.get(), HttpQuery::status_text, outcome.reason);
  std::uint32_t length = 0;
  if (http_query_info(request.get(), HttpQuery::content_length | HttpQuery::flag_number, length))
    outcome.content_length = length;
  else
    outcome.length_error = last_error();
  for (;;) {
    std::uint32_t available = 0;
    if (!internet_query_data_available(request.get(), available)) {
      outcome.read_error = last_error();
      break;
    }
    std::string piece(available, '\0');
    std::uint32_t read = 0;
    if (!internet_read_file(request.get(), piece.data(), available, read)) {
      outcome.read_error = last_error();
      break;
    }
    outcome.body.append(piece, 0, read);
    if (read == 0) break;
  }
  return outcome;
}

}  // namespace rpc::test
