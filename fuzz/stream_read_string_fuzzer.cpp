// StreamReadString over a peer's bytes; the first byte picks the limit.
#include <cstring>

#include "fuzz_support.h"
#include "runtime/exception.h"
#include "serialization/binary_helpers.h"

using namespace rpc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no byte to choose the limit with, so nothing is read.
  if (size == 0) return 0;
  constexpr std::int32_t limits[] = {-1, 0, 1, 256, 65536};
  // The first byte picks the limit by its remainder: 7 gives 7 % 5 = 2, a limit of 1. A negative
  // limit skips the size check below.
  const std::int32_t limit = limits[data[0] % 5];
  TMemoryStream stream = fuzz::stream_of(data + 1, size - 1);
  try {
    while (stream.Remaining() > 0) {
      const std::int64_t at = stream.Position();
      const std::string text = StreamReadString(stream, limit);
      fuzz::require(limit < 0 || text.size() <= std::size_t(limit), "the limit holds");
      // Each string takes a four-byte count before its text: a count of 3 followed by "abc" moves
      // the position from 0 to 7.
      fuzz::require(stream.Position() == at + 4 + std::int64_t(text.size()), "the count and the text are consumed");
      fuzz::require(std::memcmp(text.data(), data + 1 + at + 4, text.size()) == 0, "the text is the stream's bytes");
    }
  } catch (const Exception&) {
  }
  return 0;
}
