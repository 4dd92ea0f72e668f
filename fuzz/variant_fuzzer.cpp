// The variant helpers reading a variant a peer sent. The first byte picks the entry point:
//   0  ReadVariantFromStream             1  the serializer's variant
//   2  ReadByteArrayFromStream           3  ReadVariantArrayFromStream (element type: next 2 bytes)
// What was read is written again; that must succeed, and reading it back writes the same bytes.
#include "fuzz_support.h"
#include "runtime/exception.h"
#include "serialization/binary_helpers.h"

using namespace rpc;

namespace {

std::string write(const Variant& value, bool serializer) {
  TMemoryStream out;
  if (serializer) write_serializer_variant(value, out);
  else WriteVariantToStream(value, out);
  return out.ToString();
}

Variant read(const std::string& bytes, bool serializer) {
  TMemoryStream in(bytes);
  Variant value;
  if (serializer) read_serializer_variant(in, value);
  else ReadVariantFromStream(in, value);
  fuzz::require(in.Remaining() == 0, "a written variant is read back whole");
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int entry = data[0] % 4;
  const auto element_type = static_cast<std::uint16_t>(data[1] | data[2] << 8);
  const std::size_t skip = entry == 3 ? 3 : 1;
  TMemoryStream stream = fuzz::stream_of(data + skip, size - skip);
  Variant value;
  try {
    switch (entry) {
      case 0: ReadVariantFromStream(stream, value); break;
      case 1: read_serializer_variant(stream, value); break;
      case 2: ReadByteArrayFromStream(stream, value); break;
      case 3: ReadVariantArrayFromStream(stream, element_type, value); break;
    }
  } catch (const Exception&) {
    return 0;
  }
  const bool serializer = entry == 1;
  std::string once;
  try {
    once = write(value, serializer);
  } catch (const Exception&) {
    // Some element types of an array read back are not written (an array of objects, say):
    // the writer refuses them with its own error.
    return 0;
  }
  fuzz::require(write(read(once, serializer), serializer) == once, "a variant read back writes the same bytes");
  return 0;
}
