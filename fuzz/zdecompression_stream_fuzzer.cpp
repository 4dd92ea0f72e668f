// TZDecompressionStream over a peer's compressed bytes, read in pieces of the sizes the input's
// first bytes choose, held to zlib itself; the envelope reads its payloads this way.
#include <algorithm>

#include "compression/zstream.h"
#include "fuzz_support.h"
#include "zlib_reference.h"

using namespace rpc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  constexpr std::uint64_t limits[] = {0, 1000, 70000, 4u << 20};
  // The low two bits choose the limit, and bit 4 chooses a seek instead of reads: 6 gives a limit
  // of 70000 and a seek.
  const std::uint64_t limit = limits[data[0] & 3];
  const bool seek_to_end = data[0] & 4;
  // Piece sizes run from 1 (byte 0) to 24736 (byte 255), so both tiny and large reads are tried.
  const std::size_t piece = 1 + std::size_t(data[1]) * 97;
  const std::uint8_t* body = data + 2;
  const std::size_t body_size = size - 2;

  TMemoryStream source = fuzz::stream_of(body, body_size);
  std::string got;
  bool ok = true;
  std::int64_t end = -1;
  try {
    TZDecompressionStream inflater(source, limit);
    if (seek_to_end) {
      end = inflater.Seek(0, TSeekOrigin::soEnd);
    } else {
      std::string buffer(piece, '\0');
      for (;;) {
        const std::size_t n = inflater.Read(buffer.data(), buffer.size());
        got.append(buffer, 0, n);
        // A read of zero marks the end; appending it first adds nothing.
        if (n == 0) break;
      }
    }
  } catch (const Exception&) {
    ok = false;
  }
  // The reference inflates the same bytes under the same limit, so output cut short by an error
  // can still be compared as a prefix.
  const fuzz::Inflated expected = fuzz::reference_inflate(body, body_size, limit);
  fuzz::require(got.size() <= limit, "nothing past the limit is produced");
  fuzz::require(expected.bytes.compare(0, got.size(), got) == 0, "the output is zlib's");
  // With a limit of 0, any output at all must raise.
  if (expected.bytes.size() > limit) fuzz::require(!ok, "going past the limit raises");
  if (expected.corrupt && expected.bytes.size() <= limit) fuzz::require(!ok, "corrupt data raises");
  if (ok && expected.complete) {
    if (seek_to_end) fuzz::require(end == std::int64_t(expected.bytes.size()), "seeking to the end counts the output");
    else fuzz::require(got == expected.bytes, "the whole output is read");
  }
  return 0;
}
