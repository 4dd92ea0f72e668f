// A reply handed to the plain engine's reply reader in pieces of a chosen size, as the network
// might cut it; shared by the reader's tests and its fuzz target.
#pragma once
#include <algorithm>
#include <string_view>

#include "transport/http/reply_reader.h"

namespace rpc::test {

struct PiecesOutcome {
  std::uint32_t result = 0;  // of the last put, or of put_eof when the reply was not done
  bool done = false;
  bool reusable = false;
  Reply reply;
};

// Feeds the bytes in pieces of at most piece bytes (all at once for 0); then, when close is set
// and the reply is not done, the server closes the connection.
inline PiecesOutcome read_in_pieces(std::string_view bytes, std::size_t piece, bool close,
                                    std::uint32_t limit) {
  ReplyReader reader(limit);
  PiecesOutcome outcome;
  while (!bytes.empty() && outcome.result == 0) {
    const std::size_t n = piece == 0 ? bytes.size() : std::min(piece, bytes.size());
    outcome.result = reader.put(bytes.substr(0, n));
    bytes.remove_prefix(n);
  }
  if (outcome.result == 0 && close && !reader.done()) outcome.result = reader.put_eof();
  outcome.done = reader.done();
  outcome.reusable = reader.connection_reusable();
  outcome.reply = reader.reply();
  return outcome;
}

}  // namespace rpc::test
