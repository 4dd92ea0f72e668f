// The plain engine: each step (connect, each write, each read) runs on the session's io_context
// with a deadline of its own, so that a timeout counts the time without progress, not the whole
// exchange.
#include "transport/http/plain_engine.h"

#include <array>
#include <chrono>
#include <map>
#include <utility>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "transport/http/proxy_bypass.h"
#include "transport/http/reply_reader.h"

namespace rpc {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr std::size_t read_piece = 64 * 1024;

using Key = std::pair<std::string, std::uint16_t>;

void set_deadline(beast::tcp_stream& stream, std::uint32_t timeout_ms) {
  if (timeout_ms > 0)
    stream.expires_after(std::chrono::milliseconds(timeout_ms));
  else
    stream.expires_never();
}

// Runs the io_context until the one operation started on it has finished.
void run(asio::io_context& io) {
  io.restart();
  io.run();
}

bool is_timeout(const error_code& ec) { return ec == beast::error::timeout; }

std::vector<tcp::endpoint> endpoints_of(asio::io_context& io, const Exchange& exchange) {
  // "localhost" and the names under it are this machine's loopback, without asking the resolver,
  // as libcurl takes them: a system without a hosts file still reaches its own servers so.
  if (host_in_domain(exchange.host, "localhost"))
    return {{asio::ip::address_v4::loopback(), exchange.port}, {asio::ip::address_v6::loopback(), exchange.port}};
  tcp::resolver resolver(io);
  error_code ec;
  const tcp::resolver::results_type found =
      resolver.resolve(exchange.host, std::to_string(exchange.port), tcp::resolver::numeric_service, ec);
  std::vector<tcp::endpoint> endpoints;
  if (!ec)
    for (const auto& entry : found) endpoints.push_back(entry.endpoint());
  return endpoints;
}

}  // namespace

struct PlainEngine::State {
  asio::io_context io;
  // Declared after the context, so that they close before it goes.
  std::map<Key, std::unique_ptr<beast::tcp_stream>> idle;

  std::uint32_t open(const Exchange& exchange, std::unique_ptr<beast::tcp_stream>& stream);
  std::uint32_t send(beast::tcp_stream& stream, const Exchange& exchange, const std::string& head);
  std::uint32_t receive(beast::tcp_stream& stream, const Exchange& exchange, ReplyReader& reader);
};

std::uint32_t PlainEngine::State::open(const Exchange& exchange,
                                       std::unique_ptr<beast::tcp_stream>& stream) {
  const std::vector<tcp::endpoint> addresses = endpoints_of(io, exchange);
  if (addresses.empty()) return InternetError::name_not_resolved;

  error_code ec;
  stream = std::make_unique<beast::tcp_stream>(io);
  set_deadline(*stream, exchange.settings.connect_timeout);
  stream->async_connect(addresses, [&](const error_code& result, const tcp::endpoint&) { ec = result; });
  run(io);
  if (ec) {
    stream.reset();
    return is_timeout(ec) ? InternetError::timeout : InternetError::cannot_connect;
  }
  // The head and a small body go out together; waiting to fill a segment only delays them.
  stream->socket().set_option(tcp::no_delay(true), ec);
  return 0;
}

std::uint32_t PlainEngine::State::send(beast::tcp_stream& stream, const Exchange& exchange,
                                       const std::string& head) {
  beast::buffers_suffix<std::array<asio::const_buffer, 2>> rest(
      std::array<asio::const_buffer, 2>{asio::buffer(head),
                                         asio::buffer(exchange.body, exchange.body_size)});
  while (asio::buffer_size(rest) > 0) {
    error_code ec;
    std::size_t written = 0;
    set_deadline(stream, exchange.settings.send_timeout);
    stream.async_write_some(rest, [&](const error_code& result, std::size_t n) {
      ec = result;
      written = n;
    });
    run(io);
    if (ec) return is_timeout(ec) ? InternetError::timeout : InternetError::connection_aborted;
    rest.consume(written);
  }
  return 0;
}

std::uint32_t PlainEngine::State::receive(beast::tcp_stream& stream, const Exchange& exchange,
                                          ReplyReader& reader) {
  std::vector<char> buffer(read_piece);
  while (!reader.done()) {
    error_code ec;
    std::size_t read = 0;
    set_deadline(stream, exchange.settings.receive_timeout);
    stream.async_read_some(asio::buffer(buffer), [&](const error_code& result, std::size_t n) {
      ec = result;
      read = n;
    });
    run(io);
    // Bytes that came with an error are the server's all the same.
    if (read > 0)
      if (const std::uint32_t failure = reader.put({buffer.data(), read})) return failure;
    if (ec == asio::error::eof) return reader.put_eof();
    if (ec) return is_timeout(ec) ? InternetError::timeout : InternetError::connection_reset;
  }
  return 0;
}

PlainEngine::PlainEngine() = default;
PlainEngine::~PlainEngine() = default;

PlainEngine::State& PlainEngine::state() {
  if (!m_state) m_state = std::make_unique<State>();
  return *m_state;
}

std::uint32_t PlainEngine::perform(const Exchange& exchange, Reply& reply) {
  State& s = state();
  const std::string head = plain_request_head(exchange);
  const Key key{exchange.host, exchange.port};
  for (;;) {
    std::unique_ptr<beast::tcp_stream> stream;
    const auto kept = s.idle.find(key);
    const bool reused = kept != s.idle.end();
    if (reused) {
      stream = std::move(kept->second);
      s.idle.erase(kept);
    } else if (const std::uint32_t failure = s.open(exchange, stream)) {
      return failure;
    }
    ReplyReader reader(exchange.settings.max_reply_size);
    std::uint32_t result = s.send(*stream, exchange, head);
    if (result == 0) result = s.receive(*stream, exchange, reader);
    // A kept connection the server has closed since fails before any answer: the request goes
    // again on a new one.
    if (result != 0 && reused && !reader.received_any() && result != InternetError::timeout)
      continue;
    reply = std::move(reader.reply());
    if (result == 0 && exchange.keep_connection && reader.connection_reusable())
      s.idle.insert_or_assign(key, std::move(stream));
    return result;
  }
}

std::string plain_request_head(const Exchange& exchange) {
  const auto line = [](std::string& text, std::string_view name, std::string_view value) {
    text.append(name).append(":");
    if (!value.empty()) text.append(" ").append(value);
    text.append("\r\n");
  };
  std::string head = exchange.verb + " " + exchange.object + " HTTP/1.1\r\n";
  if (!names_header(exchange, "Host")) {
    std::string host = bracketed_host(exchange.host);
    if (exchange.port != 80) host += ":" + std::to_string(exchange.port);
    line(head, "Host", host);
  }
  if (!exchange.agent.empty() && !names_header(exchange, "User-Agent"))
    line(head, "User-Agent", exchange.agent);
  if (!exchange.accept.empty()) line(head, "Accept", exchange.accept);
  for (const HeaderLine& header : exchange.headers) line(head, header.name, header.value);
  if (!(exchange.verb == "GET" && exchange.body_size == 0) && !names_header(exchange, "Content-Length"))
    line(head, "Content-Length", std::to_string(exchange.body_size));
  head += "\r\n";
  return head;
}

}  // namespace rpc
