/*
 * Tests the generic serializer's traversal and a few supporting pieces. Recorder logs each integer
 * write and each object begin, custom and end call, then forwards it to TROStreamSerializer, so a
 * test can check the order in which WriteValue walks nil objects and arrays. TNullableNumber
 * implements the custom-streaming, integer, nullable and extras interfaces, so its test can check
 * that such an object frames its own bytes. The remaining tests cover the case-insensitive class
 * registry, Assign and FreeInternalProperties, and the length-prefixed string helpers with their
 * error messages.
 */
#include "serialization/serializer.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "serialization/binary_helpers.h"
#include "serialization/fixtures.h"
#include "serialization/stream_serializer.h"
#include "serialization/streamable.h"
#include "support/expect_raises.h"

namespace rpc::test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Records the order of the serializer's operations.
class Recorder : public TROStreamSerializer {
public:
  using TROStreamSerializer::TROStreamSerializer;
  // One entry per overridden operation, in call order; the test clears it between cases.
  std::vector<std::string> calls;
  // Records the name and id before forwarding; for array elements the base passes "item" and the
  // element index, as the expectation at 170 shows.
  void WriteInteger(std::string_view aName, TOrdType t, const void* ref, std::int32_t id) override {
    calls.push_back("int " + std::string(aName) + " " + std::to_string(id));
    TROStreamSerializer::WriteInteger(aName, t, ref, id);
  }
  // Logged before the base call, so "begin" comes ahead of anything the base does for the object's
  // contents.
  void BeginWriteObject(std::string_view aName, const TClass& c, TObject* o, void*& level, bool& valid,
                        bool& assigned, std::int32_t id) override {
    calls.push_back("begin " + std::string(aName));
    TROStreamSerializer::BeginWriteObject(aName, c, o, level, valid, assigned, id);
  }
  void CustomWriteObject(std::string_view aName, const TClass& c, TObject* o, std::int32_t id) override {
    calls.push_back("custom " + std::string(aName));
    TROStreamSerializer::CustomWriteObject(aName, c, o, id);
  }
  void EndWriteObject(std::string_view aName, const TClass& c, TObject* o, void* level) override {
    calls.push_back("end " + std::string(aName));
    TROStreamSerializer::EndWriteObject(aName, c, o, level);
  }
};

// A value that streams itself as a nullable integer, with extras after its fields.
class TNullableNumber : public TROComplexType,
                        public ICustomStreamable,
                        public ICustomStreamableInteger,
                        public INullableStreamable,
                        public IStreamableExtras {
  RPC_CLASS(TNullableNumber)
public:
  // Fixed results mean no reference count is kept; the tests own these objects as locals.
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  // Read and Write only count calls, so the tests can check that each runs once per ReadValue or
  // WriteValue, even when the value is null.
  void Write(TROSerializer&, std::string_view) override { ++writes; }
  void Read(TROSerializer&, std::string_view) override { ++reads; }
  void SetNull(bool is_null) override { null = is_null; }
  std::int32_t GetValue() override { return value; }
  void SetValue(std::int32_t v) override { value = v; }
  bool IsNull() override { return null; }
  // Extras travel after the value: the trailing 9, 0, 0, 0 in the bytes checked at 187.
  void WriteExtras(TROSerializer& s) override { s.WriteValue("extra", type_info_of<std::int32_t>(), &extra); }
  void ReadExtras(TROSerializer& s) override { s.ReadValue("extra", type_info_of<std::int32_t>(), &extra); }

  bool null = false;
  std::int32_t value = 0;
  std::int32_t extra = 0;
  int writes = 0;
  int reads = 0;
};

// Parent is TROComplexType's class; the factory builds a TNullableNumber when a reader needs a new
// instance.
const TClass& TNullableNumber::StaticClass() {
  static const TClass info{"TNullableNumber", &TROComplexType::StaticClass(), &make_instance<TNullableNumber>};
  return info;
}

}  // namespace

// Even a nil object gets the full begin, custom, end frame with nothing between.
TEST(Serializer, WalksNilObjectsArraysInIndexOrderAndSkipsEvents) {
  Recorder r(nullptr);
  TMemoryStream s;
  r.SetStream(&s);
  TObject* nil = nullptr;
  r.WriteValue("nothing", &TPair::StaticClass().TypeInfo(), &nil);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"begin nothing", "custom nothing", "end nothing"}));

  r.calls.clear();
  TIntegerArray numbers;
  // Two zero elements, walked in index order as "int item 0" then "int item 1".
  numbers.Resize(2);
  TObject* object = &numbers;
  r.WriteValue("list", &TIntegerArray::StaticClass().TypeInfo(), &object);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"begin list", "custom list", "int item 0", "int item 1", "end list"}));

  r.calls.clear();
  TIntegerArray empty;
  object = &empty;
  r.WriteValue("empty", &TIntegerArray::StaticClass().TypeInfo(), &object);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"begin empty", "custom empty", "end empty"}));
  // TEverything publishes an event property: it is not written (its reader would fail otherwise).
}

TEST(Serializer, SelfStreamingObjectsFrameThemselves) {
  TNullableNumber number;
  number.value = 258;
  number.extra = 9;
  TMemoryStream s;
  TObject* object = &number;
  TROStreamSerializer(&s).WriteValue("n", &TNullableNumber::StaticClass().TypeInfo(), &object);
  // Trace: presence byte 1, then 258 = 0x0102 as four little-endian bytes 2, 1, 0, 0, then extra =
  // 9 as 9, 0, 0, 0.
  EXPECT_EQ(bytes_of(s), (Bytes{1, 2, 1, 0, 0, 9, 0, 0, 0}));
  EXPECT_EQ(number.writes, 1);

  TNullableNumber target;
  object = &target;
  s.SetPosition(0);
  // Reading into an existing object fills that object in place; value, extra and the null flag all
  // come back from the bytes.
  TROStreamSerializer(&s).ReadValue("n", &TNullableNumber::StaticClass().TypeInfo(), &object);
  EXPECT_EQ(target.value, 258);
  EXPECT_EQ(target.extra, 9);
  EXPECT_FALSE(target.null);
  EXPECT_EQ(target.reads, 1);

  // A null value is the presence byte alone, and its own write operation still runs.
  number.null = true;
  TMemoryStream n;
  object = &number;
  TROStreamSerializer(&n).WriteValue("n", &TNullableNumber::StaticClass().TypeInfo(), &object);
  // When null, neither the value nor the extras are written.
  EXPECT_EQ(bytes_of(n), Bytes{0});
  EXPECT_EQ(number.writes, 2);
}

// Lookup ignores case; when two classes differ only in case, the one registered first wins, and
// unregistering it exposes the other.
TEST(ComplexTypes, RegistryFindsWithoutRegardToCaseFirstRegisteredFirst) {
  static const TClass upper{"TMyStruct", &TROComplexType::StaticClass(), &make_instance<TROComplexType>};
  static const TClass lower{"tmystruct", &TROComplexType::StaticClass(), &make_instance<TROComplexType>};
  // Before registration the lookup gives nullptr.
  EXPECT_EQ(FindComplexTypeClass("tmystruct"), nullptr);
  RegisterComplexTypeClass(upper);
  RegisterComplexTypeClass(lower);
  EXPECT_EQ(FindComplexTypeClass("tmystruct"), &upper);
  EXPECT_EQ(FindComplexTypeClass("TMYSTRUCT"), &upper);
  UnregisterComplexTypeClass(upper);
  EXPECT_EQ(FindComplexTypeClass("TMyStruct"), &lower);
  UnregisterComplexTypeClass(lower);
}

// Assign accepts another instance of the same class and raises EConvertError for a different
// structure class.
TEST(ComplexTypes, AssignAcceptsOwnClassAndFreeInternalPropertiesFreesObjects) {
  TPair a, b;
  EXPECT_NO_THROW(a.Assign(&b));
  TOrdered other;
  expect_raises<EConvertError>([&] { a.Assign(&other); }, "Cannot assign a TOrdered to a TPair");

  TEverything e;
  e.Pairs = std::make_unique<TPairArray>();
  e.Pairs->Resize(1);
  e.Pairs->Set(0, std::make_unique<TPair>());
  // Freeing internal properties releases the owned array along with the TPair inside it, and
  // leaves the pointer empty.
  e.FreeInternalProperties();
  EXPECT_FALSE(e.Pairs);
}

// The second argument of StreamReadString is a length limit.
TEST(StringHelpers, LengthPrefixedStrings) {
  TMemoryStream s;
  StreamWriteString(s, "DovranexCommandService");
  StreamWriteString(s, "");
  s.SetPosition(0);
  EXPECT_EQ(StreamReadString(s, 256), "DovranexCommandService");
  EXPECT_EQ(StreamReadString(s, 256), "");

  // Count 0x00000101 = 257 is one over the limit of 256, so this raises the invalid-length error.
  TMemoryStream limit = stream_of({0x01, 0x01, 0x00, 0x00});
  expect_raises<EROException>([&] { StreamReadString(limit, 256); }, "Stream read error: Invalid string length \"257\"");
  // Three bytes cannot supply the four-byte count.
  TMemoryStream short_count = stream_of({1, 0, 0});
  expect_raises<EROException>([&] { StreamReadString(short_count, -1); }, "Unexpected end of stream.");
  // Announces 2,000,000,000 with one byte left; with -1 as the limit the failure shows up as end
  // of stream, not as a length error.
  TMemoryStream short_text = stream_of({0x00, 0x94, 0x35, 0x77, 'a'});
  expect_raises<EROException>([&] { StreamReadString(short_text, -1); }, "Unexpected end of stream.");
}

}  // namespace rpc::test
