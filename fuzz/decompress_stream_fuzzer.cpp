// DecompressStream over a peer's compressed body, held to zlib itself. The first byte picks the
// output limit and whether source and destination are plain memory streams (read and written in
// place) or other streams (read and written in chunks).
#include "compression/zlib_routines.h"
#include "fuzz_support.h"
#include "zlib_reference.h"

using namespace rpc;

namespace {

// A memory stream of another class: the routines treat it as any stream.
class OtherStream : public TMemoryStream {
public:
  using TMemoryStream::TMemoryStream;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr std::uint64_t limits[] = {0, 1000, 32768, 4u << 20};
  const std::uint64_t limit = limits[data[0] & 3];
  const bool plain_source = data[0] & 4;
  const bool plain_destination = data[0] & 8;
  const std::uint8_t* body = data + 1;
  const std::size_t body_size = size - 1;

  TMemoryStream plain_in = fuzz::stream_of(body, body_size);
  OtherStream other_in = OtherStream(std::span<const std::uint8_t>(body, body_size));
  TMemoryStream plain_out;
  OtherStream other_out;
  TMemoryStream& in = plain_source ? plain_in : other_in;
  TMemoryStream& out = plain_destination ? plain_out : other_out;

  bool ok = true;
  try {
    DecompressStream(in, out, limit);
  } catch (const Exception&) {
    ok = false;
  }
  const fuzz::Inflated expected = fuzz::reference_inflate(body, body_size, limit);
  const bool fits = expected.complete && expected.bytes.size() <= limit;
  fuzz::require(ok == fits, "accepted exactly when zlib completes within the limit");
  fuzz::require(out.Size() <= std::int64_t(limit), "nothing past the limit is kept");
  const std::string got = out.ToString();
  fuzz::require(expected.bytes.compare(0, got.size(), got) == 0, "the output is zlib's");
  if (ok) fuzz::require(got.size() == expected.bytes.size(), "the whole output is kept");
  return 0;
}
