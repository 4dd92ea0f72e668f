// Reads the reply to one request from the bytes a server sends, in whatever pieces they arrive,
// through Beast's HTTP/1.1 parser: interim 1xx replies are passed over, the body is kept up to the
// reply limit, and every way the bytes can go wrong ends in one of the layer's error codes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "transport/http/exchange.h"

namespace rpc {

class ReplyReader {
public:
  explicit ReplyReader(std::uint32_t max_reply_size);
  ~ReplyReader();
  ReplyReader(const ReplyReader&) = delete;
  ReplyReader& operator=(const ReplyReader&) = delete;

  // Hands over the next bytes from the server. 0 while all is well (done() tells whether the
  // reply is complete), or the layer's code for what is wrong; the reader takes nothing after a
  // failure.
  std::uint32_t put(std::string_view bytes);
  // The server closed the connection: 0 when that ends a reply whose length is the close, or
  // the code for a reply cut short.
  std::uint32_t put_eof();

  bool done() const { return m_done; }
  bool received_any() const { return m_received_any; }
  // Whether the connection can carry another request: the reply was whole, asked for nothing
  // else, and no byte came after it.
  bool connection_reusable() const;

  // The reply so far: status, reason and length once reply().complete_headers, and the body.
  Reply& reply() { return m_reply; }

private:
  class Parser;

  std::uint32_t parse();
  void start_reply();
  bool status_line_ready();

  std::uint32_t m_limit;
  Reply m_reply;
  std::unique_ptr<Parser> m_parser;
  std::string m_pending;  // bytes the parser has not taken yet
  bool m_done = false;
  bool m_received_any = false;
  bool m_failed = false;
};

}  // namespace rpc
