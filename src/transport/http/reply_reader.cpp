// The reply side of the plain engine on Beast's push parser: bytes go in as they arrive, and the
// parser hands the body to a sink that stops at the reply limit.
#include "transport/http/reply_reader.h"

#include <algorithm>
#include <limits>
#include <new>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/basic_parser.hpp>

namespace rpc {

namespace http = boost::beast::http;
using boost::beast::error_code;

namespace {

// Larger headers than any reply of ours needs, and the size the libcurl engine allows.
constexpr std::uint32_t largest_header = 300 * 1024;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "HTTP/1.1 200" with nothing after the code. Servers that leave out the reason leave out its
// blank too at times; the parser wants the blank, the reply is good without it.
bool lacks_blank_after_code(std::string_view line) {
  return line.size() == 12 && line.substr(0, 5) == "HTTP/" && is_digit(line[5]) && line[6] == '.' &&
         is_digit(line[7]) && line[8] == ' ' && is_digit(line[9]) && is_digit(line[10]) &&
         is_digit(line[11]);
}

}  // namespace

// Beast's parser with our handlers: the status line and the announced length go into the reply
// once the header is whole, and the body is appended up to the limit. What fits is kept, so that
// the bytes before the limit can still be read after the failure.
class ReplyReader::Parser final : public http::basic_parser<false> {
public:
  Parser(Reply& reply, std::uint32_t limit) : m_reply(reply), m_limit(limit) {
    header_limit(largest_header);
    // The limit is kept here. No limit for the parser is the largest one: this Beast takes
    // "none" for less than any announced length.
    body_limit(std::numeric_limits<std::uint64_t>::max());
    eager(true);
  }

private:
  void on_request_impl(http::verb, boost::beast::string_view, boost::beast::string_view, int,
                       error_code&) override {}

  void on_response_impl(int code, boost::beast::string_view reason, int, error_code& ec) override {
    // Below 100 is no status at all, neither interim nor final.
    if (code < 100) ec = http::error::bad_status;
    m_status = code;
    m_reason.assign(reason.data(), reason.size());
  }

  void on_field_impl(http::field, boost::beast::string_view, boost::beast::string_view,
                     error_code&) override {}

  void on_header_impl(error_code& ec) override {
    if (m_status < 200) return;  // an interim reply (100 Continue and the like) is not the answer
    m_reply.status = std::uint32_t(m_status);
    m_reply.reason = std::move(m_reason);
    if (const auto length = content_length()) m_reply.content_length = *length;
    m_reply.complete_headers = true;
    // A body announced longer than the limit is refused before a byte of it is taken.
    if (m_reply.content_length && *m_reply.content_length > m_limit) ec = http::error::body_limit;
  }

  void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}

  std::size_t on_body_impl(boost::beast::string_view body, error_code& ec) override {
    return take(body, ec);
  }

  void on_chunk_header_impl(std::uint64_t, boost::beast::string_view, error_code&) override {}

  std::size_t on_chunk_body_impl(std::uint64_t, boost::beast::string_view body,
                                 error_code& ec) override {
    return take(body, ec);
  }

  void on_finish_impl(error_code&) override {}

  std::size_t take(boost::beast::string_view bytes, error_code& ec) {
    std::string& sink = m_reply.body;
    const std::size_t room = m_limit - std::min<std::size_t>(m_limit, sink.size());
    const std::size_t n = std::min(bytes.size(), room);
    sink.append(bytes.data(), n);
    if (n < bytes.size()) ec = http::error::body_limit;
    return n;
  }

  Reply& m_reply;
  std::uint32_t m_limit;
  int m_status = 0;
  std::string m_reason;
};

ReplyReader::ReplyReader(std::uint32_t max_reply_size) : m_limit(max_reply_size) { start_reply(); }

ReplyReader::~ReplyReader() = default;

void ReplyReader::start_reply() { m_parser = std::make_unique<Parser>(m_reply, m_limit); }

bool ReplyReader::status_line_ready() {
  if (m_parser->got_some()) return true;
  const std::size_t end = m_pending.find('\n');
  if (end == std::string::npos) return m_pending.size() >= largest_header;
  std::string_view line(m_pending.data(), end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (lacks_blank_after_code(line)) m_pending.insert(line.size(), 1, ' ');
  return true;
}

std::uint32_t ReplyReader::put(std::string_view bytes) {
  if (m_failed) return InternetError::internal_error;
  if (bytes.empty()) return 0;
  m_received_any = true;
  try {
    m_pending.append(bytes);
    return parse();
  } catch (const std::bad_alloc&) {
    // Reported by a read of the body, which only failures in the layer's range may end.
    m_failed = true;
    return InternetError::reply_too_large;
  }
}

std::uint32_t ReplyReader::parse() {
  while (!m_done && !m_pending.empty() && status_line_ready()) {
    error_code ec;
    const std::size_t used = m_parser->put(boost::asio::buffer(m_pending), ec);
    m_pending.erase(0, used);
    if (ec == http::error::need_more) {
      if (used == 0) break;
      continue;
    }
    if (ec) {
      m_failed = true;
      return ec == http::error::body_limit ? InternetError::reply_too_large
                                           : InternetError::invalid_server_response;
    }
    if (m_parser->is_done()) {
      if (m_reply.complete_headers)
        m_done = true;
      else
        start_reply();  // the interim reply is over: the answer follows
    } else if (used == 0) {
      break;
    }
  }
  return 0;
}

std::uint32_t ReplyReader::put_eof() {
  if (m_failed) return InternetError::internal_error;
  if (m_done) return 0;
  Parser& parser = *m_parser;
  // Bytes still pending are a piece the parser could not finish: the reply is cut short.
  if (m_pending.empty() && parser.got_some()) {
    error_code ec;
    parser.put_eof(ec);
    if (!ec && parser.is_done() && m_reply.complete_headers) {
      m_done = true;
      return 0;
    }
  }
  m_failed = true;
  return m_reply.complete_headers ? InternetError::connection_aborted
                                  : InternetError::invalid_server_response;
}

bool ReplyReader::connection_reusable() const {
  return m_done && m_pending.empty() && m_parser->keep_alive();
}

}  // namespace rpc
