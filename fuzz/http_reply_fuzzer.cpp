// What a server sends in reply to a plain http request, read by the plain engine's reply reader.
// The first byte picks the size of the pieces the bytes arrive in (byte % 16, 0 for all at once)
// and the reply limit (64 << (byte >> 4) bytes); the rest is the server's bytes, after which it
// closes the connection. Whatever the bytes, the body stays within the limit, and the pieces
// change nothing: the same bytes at once give the same reply and the same result.
#include "fuzz_support.h"
#include "transport/http/reply_pieces.h"

using namespace rpc;

namespace {

bool same(const Reply& a, const Reply& b) {
  return a.status == b.status && a.reason == b.reason && a.content_length == b.content_length &&
         a.complete_headers == b.complete_headers && a.body == b.body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 16;
  const std::uint32_t limit = 64u << (data[0] >> 4);
  const std::string_view bytes = fuzz::text_of(data + 1, size - 1);

  const test::PiecesOutcome pieces = test::read_in_pieces(bytes, piece, true, limit);
  fuzz::require(pieces.reply.body.size() <= limit, "the body stays within the limit");
  fuzz::require(pieces.done == (pieces.result == 0), "a reply is done exactly when nothing failed");
  fuzz::require(!pieces.reusable || pieces.done, "only a whole reply leaves the connection reusable");
  fuzz::require(pieces.reply.complete_headers || pieces.reply.body.empty(), "no body without a header");
  fuzz::require(pieces.result == 0 || (pieces.result >= InternetError::first &&
                                       pieces.result <= InternetError::last),
                "every failure is in the layer's failure range");

  const test::PiecesOutcome whole = test::read_in_pieces(bytes, 0, true, limit);
  fuzz::require(whole.result == pieces.result, "the pieces do not change the result");
  fuzz::require(same(whole.reply, pieces.reply), "the pieces do not change the reply");
  fuzz::require(whole.reusable == pieces.reusable, "the pieces do not change the connection's fate");
  return 0;
}
