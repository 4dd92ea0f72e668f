// The stream serializer reading values a peer sent. The first byte picks what is read:
//   0  a registered structure with nested structures, an array of structures, a binary, a wide
//      string, a variant and every plain kind (TEverything); read back after writing it again,
//      the bytes must stay the same
//   1  an array of structures     2  an array of integers     3  an array of Booleans
//   4  an 8-bit string (limit 256)   5  a wide string (no limit)   6  a binary
// The arrays of integers and Booleans move in bulk; a serializer of a derived class walks them
// element by element, and both must read and write the same.
#include <memory>
#include <string>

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

// A derived class sees every element through its own operations: the element walk.
class ElementWalk : public TROStreamSerializer {
public:
  using TROStreamSerializer::TROStreamSerializer;
};

// What reading `cls` from the start of `stream` with `reader` comes to: the error, or the bytes
// the value writes again through both serializers and the bytes the read consumed.
std::string outcome(TROStreamSerializer&& reader, TMemoryStream& stream, const TClass& cls) {
  stream.SetPosition(0);
  TObject* object = nullptr;
  try {
    reader.ReadObject("Value", cls, object);
  } catch (const Exception& e) {
    return "error: " + e.Message();
  }
  const std::unique_ptr<TObject> owned(object);
  TMemoryStream bulk, walked;
  TROStreamSerializer(&bulk).WriteObject("Value", cls, object);
  ElementWalk(&walked).WriteObject("Value", cls, object);
  fuzz::require(bulk.ToString() == walked.ToString(), "bulk and element-wise writing give the same bytes");
  return bulk.ToString() + "/" + std::to_string(stream.Position());
}

void check_bulk_against_walk(TMemoryStream& stream, const TClass& cls) {
  const std::string bulk = outcome(TROStreamSerializer(&stream), stream, cls);
  fuzz::require(bulk == outcome(ElementWalk(&stream), stream, cls), "bulk and element-wise reading agree");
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
      case 2: check_bulk_against_walk(stream, TIntegerArray::StaticClass()); break;
      case 3: check_bulk_against_walk(stream, TBoolArray::StaticClass()); break;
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
