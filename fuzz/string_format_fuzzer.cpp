// FormatToBytes over any text, for every registered format id, the default (-1), none (0) and an
// id nobody registered; through the length-counted entry and the zero-terminated one. Bytes
// turned into text by a format must come back unchanged.
#include <string>

#include "crypto/formats/string_format.h"
#include "fuzz_support.h"

using namespace rpc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::text_of(data, size);
  const std::string terminated(input);
  for (const std::int32_t id : {1, 16, 1016, 4196, 21845, 22616, -1, 0, 77}) {
    try {
      FormatToBytes(input, id);
    } catch (const Exception&) {
    }
    try {
      FormatToBytes(terminated.c_str(), -1, id);
    } catch (const Exception&) {
    }
    if (!FindStringFormat(id == 0 ? 1 : id) || id == 0) continue;
    const std::string text = BytesToFormat(input, id);
    fuzz::require(FormatToBytes(text, id) == input, "bytes come back from their text");
  }
  return 0;
}
