// The stream serializer reading values a peer sent. The first byte picks what is read:
//   0  a registered structure with nested structures, an array of structures, a binary, a wide
//      string, a variant and every plain kind (TEverything); read back after writing it again,
//      the bytes must stay the same
//   1  an array of structures     2  an array of integers     3  an array of Booleans
//   4  an 8-bit string (limit 256)   5  a wide string (no limit)   6  a binary
#include <memory>

#include "fuzz_support.h"
#include "runtime/exception.h"
#include "serialization/fixtures.h"
#include "serialization/stream_serializer.h"

using namespace rpc;
using rpc::test::TBoolArray;
using rpc::test::TEverything;
using rpc::test::TIntegerArray;
using rpc::test::TPairArray;

namespace {

const rpc::test::RegisteredFixtures registered;

std::unique_ptr<TObject> read_object(TMemoryStream& stream, const TClass& cls) {
  TROStreamSerializer serializer(&stream);
  TObject* object = nullptr;
  serializer.ReadObject("Value", cls, object);
  return std::unique_ptr<TObject>(object);
}

std::string written(TObject* object, const TClass& cls) {
  TMemoryStream out;
  TROStreamSerializer serializer(&out);
  serializer.WriteObject("Value", cls, object);
  return out.ToString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  TMemoryStream stream = fuzz::stream_of(data + 1, size - 1);
  try {
    switch (selector % 7) {
      case 0: {
        const std::unique_ptr<TObject> first = read_object(stream, TEverything::StaticClass());
        const std::string once = written(first.get(), TEverything::StaticClass());
        TMemoryStream again(once);
        const std::unique_ptr<TObject> second = read_object(again, TEverything::StaticClass());
        fuzz::require(again.Remaining() == 0, "a written structure is read back whole");
        fuzz::require(written(second.get(), TEverything::StaticClass()) == once,
                      "a structure read back writes the same bytes");
        break;
      }
      case 1: read_object(stream, TPairArray::StaticClass()); break;
      case 2: read_object(stream, TIntegerArray::StaticClass()); break;
      case 3: read_object(stream, TBoolArray::StaticClass()); break;
      case 4: {
        TROStreamSerializer serializer(&stream);
        std::string text;
        serializer.ReadString("Text", &text, -1, 256);
        fuzz::require(text.size() <= 256, "the string limit holds");
        break;
      }
      case 5: {
        TROStreamSerializer serializer(&stream);
        std::u16string text;
        serializer.ReadWideString("Wide", &text, -1, -1);
        fuzz::require(text.size() * 2 <= size, "a wide string is backed by the stream");
        break;
      }
      case 6: {
        const std::unique_ptr<TObject> blob = read_object(stream, TROBinaryMemoryStream::StaticClass());
        if (auto* memory = dynamic_cast<TMemoryStream*>(blob.get()))
          fuzz::require(memory->Size() <= std::int64_t(size), "a binary is backed by the stream");
        break;
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
