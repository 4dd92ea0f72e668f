/*
 * Tests the binary stream serializer byte by byte: exact wire images of scalars, structures,
 * arrays and binaries, and round trips through them. encode and decode wrap a single WriteValue or
 * ReadValue on a memory stream; the names passed to them never appear on the wire. An object
 * travels as a presence byte; a structure then adds its length-prefixed class name, which a reader
 * resolves through the registry (so RegisteredFixtures must be alive while reading), followed by
 * its fields in name order. Arrays of fixed-size scalars are read and written in bulk by the base
 * class, and the tests check them against a derived serializer that walks the elements one at a
 * time. Malformed input is checked for exact error messages on both plain and derived memory
 * streams, and a reader must hand back no half-built object.
 */
#include "serialization/stream_serializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "core/errors.h"
#include "serialization/fixtures.h"
#include "support/expect_raises.h"

namespace rpc::test {

namespace {

template <class T>
std::vector<std::uint8_t> encode(const T& value) {
  TMemoryStream s;
  TROStreamSerializer(&s).WriteValue("v", type_info_of<T>(), &value);
  return bytes_of(s);
}

template <class T>
T decode(std::initializer_list<std::uint8_t> bytes) {
  TMemoryStream s = stream_of(bytes);
  // Value-initialised, so a read that sets nothing still returns a defined value.
  T value{};
  TROStreamSerializer(&s).ReadValue("v", type_info_of<T>(), &value);
  return value;
}

using Bytes = std::vector<std::uint8_t>;

}  // namespace

// Strings carry a four-byte little-endian length, then the bytes; Booleans take four bytes; 16-bit
// integers take two; UTF-16 strings give a count of code units, then two bytes per unit; TDateTime
// 1.5 is the IEEE double 0x3FF8000000000000 in little-endian order.
TEST(StreamSerializer, WorkedExamples) {
  EXPECT_EQ(encode(std::string("abc")), (Bytes{3, 0, 0, 0, 'a', 'b', 'c'}));
  EXPECT_EQ(encode(std::string()), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(encode(true), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(encode(false), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(encode(std::int16_t(258)), (Bytes{2, 1}));
  EXPECT_EQ(encode(std::u16string(u"ab")), (Bytes{2, 0, 0, 0, 'a', 0, 'b', 0}));
  EXPECT_EQ(encode(TDateTime{1.5}), (Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));

  EXPECT_EQ(decode<std::string>({3, 0, 0, 0, 'a', 'b', 'c'}), "abc");
  EXPECT_TRUE(decode<bool>({1, 0, 0, 0}));
  // 0x00000100 as an integer, yet false, because only the first byte is read.
  EXPECT_FALSE(decode<bool>({0, 1, 0, 0}));  // only the low byte counts
  EXPECT_TRUE(decode<bool>({7, 0, 0, 0}));
  EXPECT_EQ(decode<std::int16_t>({2, 1}), 258);
  EXPECT_EQ(decode<std::u16string>({2, 0, 0, 0, 'a', 0, 'b', 0}), u"ab");
  // 0xFFFFFFFF is -1 as a signed count.
  EXPECT_EQ(decode<std::string>({0xFF, 0xFF, 0xFF, 0xFF}), "");  // a negative length is empty
}

// All values are written back to back and then read in the same order, so any kind that uses the
// wrong number of bytes shifts everything after it.
TEST(StreamSerializer, EveryScalarKindRoundTrips) {
  TMemoryStream s;
  TROStreamSerializer w(&s);
  // Not built from a short literal, so the ten-byte comparison at 330 depends on every bit of the
  // value.
  const long double extended = std::nextafter(1.0L / 3.0L, 2.0L);
  const auto values = std::make_tuple(std::int8_t(-128), std::uint8_t(255), std::int16_t(-32768),
                                      std::uint16_t(65535), std::int32_t(std::numeric_limits<std::int32_t>::min()),
                                      std::uint32_t(4294967295u), std::int64_t(std::numeric_limits<std::int64_t>::min()),
                                      float(-1.25f), double(std::numeric_limits<double>::denorm_min()), extended,
                                      Comp::from_double(-2.5), Currency::from_double(-922337203685.4775),
                                      TDateTime{45000.75}, std::string("x\0y", 3), std::u16string(u"\u20AC\xFF"));
  // The fold writes the elements in tuple order, each with the type info of its own type.
  std::apply([&](const auto&... v) { (w.WriteValue("v", type_info_of<std::decay_t<decltype(v)>>(), &v), ...); }, values);
  s.SetPosition(0);
  TROStreamSerializer r(&s);
  auto back = values;
  // Each element is reset to {} before it is read, so the equality at 323 proves the reader set
  // it.
  std::apply([&](auto&... v) { ((v = {}), ...); (r.ReadValue("v", type_info_of<std::decay_t<decltype(v)>>(), &v), ...); },
             back);
  EXPECT_EQ(back, values);
  EXPECT_EQ(s.Remaining(), 0);
  // Ties go to the even neighbour.
  EXPECT_EQ(std::get<10>(back).Value, -2);
  // 3.5 lies between 3 and 4 and goes to the even neighbour, 4.
  EXPECT_EQ(Comp::from_double(3.5).Value, 4);
  // 1.23456 scaled by 10,000 is 12345.6, which rounds to 12346.
  EXPECT_EQ(Currency::from_double(1.23456).Scaled, 12346);
  // Extended travels as ten bytes, bit-exact.
  EXPECT_EQ(std::memcmp(&std::get<9>(back), &extended, 10), 0);
  EXPECT_EQ(encode(extended).size(), 10u);
}

// Presence 1, class-name length 5, "TPair", then Left = 1 before Right = 2, even though Right is
// declared first.
TEST(StreamSerializer, StructureBytesFollowTheNameOrder) {
  RegisteredFixtures registered;
  TPair pair;
  pair.Right = 2;
  pair.Left = 1;
  TMemoryStream s;
  TObject* object = &pair;
  TROStreamSerializer(&s).WriteValue("p", &TPair::StaticClass().TypeInfo(), &object);
  EXPECT_EQ(bytes_of(s), (Bytes{1, 5, 0, 0, 0, 'T', 'P', 'a', 'i', 'r', 1, 0, 0, 0, 2, 0, 0, 0}));

  TOrdered ordered;
  TMemoryStream o;
  object = &ordered;
  TROStreamSerializer(&o).WriteValue("o", &TOrdered::StaticClass().TypeInfo(), &object);
  // "A", "b", "_x"
  const Bytes ordered_bytes = bytes_of(o);
  // The 13 skipped bytes are the presence byte, the four-byte length and the eight letters of
  // TOrdered; what follows is A = 2, b = 1, _x = 3.
  EXPECT_EQ(Bytes(ordered_bytes.begin() + 13, ordered_bytes.end()), (Bytes{2, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0}));

  s.SetPosition(0);
  TObject* read = nullptr;
  // With a nullptr target the reader creates the object and the caller owns it, hence the
  // unique_ptr at 355.
  TROStreamSerializer(&s).ReadValue("p", &TPair::StaticClass().TypeInfo(), &read);
  std::unique_ptr<TObject> owned(read);
  auto& back = dynamic_cast<TPair&>(*read);
  EXPECT_EQ(back.Left, 1);
  EXPECT_EQ(back.Right, 2);
}

// Covers nested structures, a nil array element, binaries both full and empty, and a nil child;
// the reader must consume the stream exactly.
TEST(StreamSerializer, NestedStructuresArraysAndBinariesRoundTrip) {
  RegisteredFixtures registered;
  TEverything e;
  e.I32 = -7;
  e.Text = "top";
  e.Any = Variant::String("var");
  e.Pair = std::make_unique<TPair>();
  e.Pair->Left = 10;
  e.Pairs = std::make_unique<TPairArray>();
  e.Pairs->Resize(3);
  // Only indices 0 and 2 get a TPair; index 1 stays nil and must read back as nullptr.
  for (int i = 0; i < 3; i += 2) {
    e.Pairs->Set(i, std::make_unique<TPair>());
    (*e.Pairs)[i]->Right = 100 + i;
  }
  e.Blob = std::make_unique<TROBinaryMemoryStream>(std::string_view("\x01\x00\x02", 3));
  e.Child = std::make_unique<TEverything>();
  e.Child->Wide = u"inner";
  e.Child->Blob = std::make_unique<TROBinaryMemoryStream>();  // empty binary: 01 00 00 00 00

  TMemoryStream s;
  TObject* object = &e;
  TROStreamSerializer(&s).WriteValue("e", &TEverything::StaticClass().TypeInfo(), &object);
  s.SetPosition(0);
  TObject* read = nullptr;
  TROStreamSerializer(&s).ReadValue("e", &TEverything::StaticClass().TypeInfo(), &read);
  std::unique_ptr<TObject> owned(read);
  EXPECT_EQ(s.Remaining(), 0);

  auto& back = dynamic_cast<TEverything&>(*read);
  EXPECT_EQ(back.I32, -7);
  EXPECT_EQ(back.Text, "top");
  EXPECT_EQ(back.Any, Variant::String("var"));
  ASSERT_TRUE(back.Pair);
  EXPECT_EQ(back.Pair->Left, 10);
  ASSERT_TRUE(back.Pairs);
  ASSERT_EQ(back.Pairs->Count(), 3);
  EXPECT_EQ((*back.Pairs)[0]->Right, 100);
  EXPECT_EQ((*back.Pairs)[1], nullptr);
  EXPECT_EQ((*back.Pairs)[2]->Right, 102);
  ASSERT_TRUE(back.Blob);
  EXPECT_EQ(back.Blob->ToString(), std::string("\x01\x00\x02", 3));
  // A binary that has been read back is positioned at its start.
  EXPECT_EQ(back.Blob->Position(), 0);
  ASSERT_TRUE(back.Child);
  EXPECT_EQ(back.Child->Wide, u"inner");
  ASSERT_TRUE(back.Child->Blob);
  EXPECT_EQ(back.Child->Blob->Size(), 0);
  EXPECT_FALSE(back.Child->Child);
}

// For a structure, an array and a binary alike, nil is the single byte 0 and reads back as
// nullptr.
TEST(StreamSerializer, NilObjectsArraysAndBinaries) {
  for (const TClass* c : {&TPair::StaticClass(), &TIntegerArray::StaticClass(), &TROBinaryMemoryStream::StaticClass()}) {
    TMemoryStream s;
    TObject* nil = nullptr;
    TROStreamSerializer(&s).WriteValue("n", &c->TypeInfo(), &nil);
    EXPECT_EQ(bytes_of(s), Bytes{0}) << c->ClassName();
    s.SetPosition(0);
    TROStreamSerializer(&s).ReadValue("n", &c->TypeInfo(), &nil);
    EXPECT_EQ(nil, nullptr);
  }

  TIntegerArray numbers;
  numbers.Resize(3);
  for (int i = 0; i < 3; ++i) numbers[i] = i + 1;
  TMemoryStream s;
  TObject* object = &numbers;
  TROStreamSerializer(&s).WriteValue("a", &TIntegerArray::StaticClass().TypeInfo(), &object);
  // Presence 1, count 3, then three four-byte elements; unlike a structure, an array carries no
  // class name.
  EXPECT_EQ(bytes_of(s), (Bytes{1, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));

  // Element 0 is left false and element 1 set true; the round trip keeps both.
  TBoolArray flags;
  flags.Resize(2);
  flags[1] = true;
  TMemoryStream f;
  object = &flags;
  TROStreamSerializer(&f).WriteValue("f", &TBoolArray::StaticClass().TypeInfo(), &object);
  f.SetPosition(0);
  TObject* read = nullptr;
  TROStreamSerializer(&f).ReadValue("f", &TBoolArray::StaticClass().TypeInfo(), &read);
  std::unique_ptr<TObject> owned(read);
  EXPECT_FALSE(dynamic_cast<TBoolArray&>(*read)[0]);
  EXPECT_TRUE(dynamic_cast<TBoolArray&>(*read)[1]);
}

namespace {

// A serializer of a derived class sees every element through its own operations: the element
// walk, which arrays of fixed-size scalars otherwise skip.
class ElementWalk : public TROStreamSerializer {
public:
  using TROStreamSerializer::TROStreamSerializer;
};

// Every instantiation is named "TScalarArray"; the wire bytes built below carry no class name, so
// none of them needs registering.
template <class T>
class TScalarArray : public TROArrayOf<T> {
  RPC_CLASS(TScalarArray)
};

template <class T>
const TClass& TScalarArray<T>::StaticClass() {
  static const TClass info{"TScalarArray", &TROArray::StaticClass(), &make_instance<TScalarArray<T>>};
  return info;
}

// Held in memory as std::uint8_t, but its item type reports an enumeration, so the serializer
// treats its elements as enumeration values.
struct TColour {};  // tags the array of an enumeration, held in one byte like std::uint8_t
template <>
class TScalarArray<TColour> : public TROArrayOf<std::uint8_t> {
  RPC_CLASS(TScalarArray)
public:
  const TTypeInfo* GetItemType() const override {
    static const TTypeInfo colour{.Kind = tkEnumeration, .Name = "TColour", .EnumNames = {"red", "green", "blue"}};
    return &colour;
  }
};
const TClass& TScalarArray<TColour>::StaticClass() {
  static const TClass info{"TColourArray", &TROArray::StaticClass(), &make_instance<TScalarArray<TColour>>};
  return info;
}

// Arbitrary wire bytes for `count` elements, framed as an array, read by the bulk path and by the
// walk: the same elements; both written back: the same bytes, and those of the walk.
template <class T>
void check_bulk_against_walk(std::size_t wire_size) {
  using Array = TScalarArray<T>;
  // Names the element type in failure messages, so a failing instantiation can be told apart from
  // the others.
  SCOPED_TRACE(Array().GetItemType()->Name);
  const std::size_t count = 1100;  // more than one conversion buffer of 4-byte elements
  Bytes wire{1};
  // The count goes out as four little-endian bytes: 1100 = 0x044C gives 0x4C, 0x04, 0, 0.
  for (int i = 0; i < 4; ++i) wire.push_back(std::uint8_t(count >> (8 * i)));
  // A varying pattern (i = 1 gives 131, i = 2 gives 262, truncated to 6), so neighbouring elements
  // differ and Booleans get nonzero high bytes.
  for (std::size_t i = 0; i < count * wire_size; ++i) wire.push_back(std::uint8_t(i * 131 + i / 7));
  const TTypeInfo* type = &Array::StaticClass().TypeInfo();

  TObject* read[2] = {nullptr, nullptr};
  std::unique_ptr<TObject> owned[2];
  // Pass 0 uses the base serializer's bulk path; pass 1 uses the derived class, which walks the
  // elements one by one.
  for (int walk = 0; walk < 2; ++walk) {
    TMemoryStream s;
    s.WriteBuffer(wire.data(), wire.size());
    s.SetPosition(0);
    if (walk)
      ElementWalk(&s).ReadValue("a", type, &read[walk]);
    else
      TROStreamSerializer(&s).ReadValue("a", type, &read[walk]);
    owned[walk].reset(read[walk]);
    ASSERT_NE(read[walk], nullptr);
    // Both readers must consume exactly the wire bytes, no more and no fewer.
    EXPECT_EQ(s.Position(), s.Size());
  }
  auto& bulk = dynamic_cast<TROArray&>(*read[0]);
  auto& walked = dynamic_cast<TROArray&>(*read[1]);
  ASSERT_EQ(bulk.Count(), std::int32_t(count));
  // The two readers must leave identical memory for every element, compared as raw bytes.
  EXPECT_EQ(std::memcmp(bulk.GetItemRef(0), walked.GetItemRef(0), count * bulk.ContiguousItems().item_size), 0);

  Bytes written[2];
  for (int walk = 0; walk < 2; ++walk) {
    TMemoryStream s;
    // Both writers start from the bulk-read array, so any difference in bytes comes from the
    // writing path alone.
    TObject* object = read[0];
    if (walk)
      ElementWalk(&s).WriteValue("a", type, &object);
    else
      TROStreamSerializer(&s).WriteValue("a", type, &object);
    written[walk] = bytes_of(s);
  }
  EXPECT_EQ(written[0], written[1]);
  // Same length as the input even where the bytes differ: Boolean and enumeration high bytes come
  // back as zeros.
  EXPECT_EQ(written[0].size(), wire.size());
}

}  // namespace

// The second argument is the wire size per element, which is not always the size in memory (bool
// and TColour take four).
TEST(StreamSerializer, ScalarArraysMoveInBulkAsTheElementWalkWould) {
  check_bulk_against_walk<std::int8_t>(1);
  check_bulk_against_walk<std::uint8_t>(1);
  check_bulk_against_walk<std::int16_t>(2);
  check_bulk_against_walk<std::uint16_t>(2);
  check_bulk_against_walk<std::int32_t>(4);
  check_bulk_against_walk<std::uint32_t>(4);
  check_bulk_against_walk<std::int64_t>(8);
  check_bulk_against_walk<float>(4);
  check_bulk_against_walk<double>(8);
  check_bulk_against_walk<TDateTime>(8);
  check_bulk_against_walk<Comp>(8);
  check_bulk_against_walk<Currency>(8);
  check_bulk_against_walk<long double>(10);
  // One byte in memory, four on the wire: any value reads back as its low byte (Boolean: True
  // unless zero), and the three high bytes read as anything are written back as zeros.
  check_bulk_against_walk<bool>(4);
  check_bulk_against_walk<TColour>(4);
}

// The elements of an array of structures name their class one by one; a reader that resolves the
// name once for many elements must still see every change of the registry.
TEST(StreamSerializer, StructureArraysFollowTheRegistry) {
  TPairArray pairs;
  pairs.Resize(3);
  for (std::int32_t i = 0; i < 3; ++i) {
    pairs.Set(i, std::make_unique<TPair>());
    pairs[i]->Left = i;
  }
  TMemoryStream s;
  TObject* object = &pairs;
  const TTypeInfo* type = &TPairArray::StaticClass().TypeInfo();
  // One serializer is reused for every read, so a class resolution cached from an earlier read
  // would show up as a wrong result.
  TROStreamSerializer serializer(&s);
  serializer.WriteValue("a", type, &object);
  auto read = [&] {
    s.SetPosition(0);
    TObject* result = nullptr;
    serializer.ReadValue("a", type, &result);
    return std::unique_ptr<TObject>(result);
  };
  {
    RegisteredFixtures registered;
    const auto back = read();
    EXPECT_EQ(dynamic_cast<TPairArray&>(*back)[2]->Left, 2);
  }
  // Out of the block RegisteredFixtures has been destroyed, so the same bytes now name an unknown
  // class.
  expect_raises<EROException>(read, "Unknown class \"TPair\" found in stream.");
  // Another class under the same name, which is no TPair.
  static const TClass impostor{"TPair", &TROComplexType::StaticClass(), &make_instance<TROComplexType>};
  // The name matches, but the class does not derive from TPair, so reading must still reject it.
  RegisterComplexTypeClass(impostor);
  expect_raises<EROException>(
      read, "Unexpected class found in stream; class \"TPair\" does not descend from \"TPair\".");
  UnregisterComplexTypeClass(impostor);
}

// A non-nil target binary is refilled in place rather than replaced.
TEST(StreamSerializer, ReusesAGivenBinaryAndLetsGoOfItOnNil) {
  TROBinaryMemoryStream given(std::string_view("old contents"));
  TObject* target = &given;
  TMemoryStream s = stream_of({1, 2, 0, 0, 0, 'h', 'i'});
  TROStreamSerializer(&s).ReadValue("b", &TROBinaryMemoryStream::StaticClass().TypeInfo(), &target);
  EXPECT_EQ(target, &given);
  EXPECT_EQ(given.ToString(), "hi");

  TMemoryStream nil = stream_of({0});
  // A nil on the wire sets the target to nullptr without destroying the previous object.
  TROStreamSerializer(&nil).ReadValue("b", &TROBinaryMemoryStream::StaticClass().TypeInfo(), &target);
  EXPECT_EQ(target, nullptr);
  EXPECT_EQ(given.ToString(), "hi");  // not freed: its owner keeps it
}

// The set kind is refused at the top level and as a property inside a structure, and a class that
// is neither a structure nor an exception is refused as well.
TEST(StreamSerializer, UnsupportedKindsAndClasses) {
  static const TTypeInfo set_type{.Kind = tkSet, .Name = "TSomeSet"};
  std::uint8_t set_value = 0;
  TMemoryStream s;
  TROStreamSerializer w(&s);
  expect_raises<EROException>([&] { w.WriteValue("s", &set_type, &set_value); }, "Type \"tkSet\" not supported");

  static const TClass with_set{"TWithSet", &TROComplexType::StaticClass(), &make_instance<TROComplexType>,
                               {TPropInfo{.Name = "S", .TypeOf = [] { return &set_type; }, .Field = [](TObject&) -> void* { return nullptr; }}}};
  // Overrides ClassType, so the writer reads the property list from with_set instead of
  // TROComplexType's.
  struct WithSet : TROComplexType {
    const TClass& ClassType() const override { return with_set; }
  } object;
  TObject* ref = &object;
  expect_raises<EROException>([&] { w.WriteValue("o", &with_set.TypeInfo(), &ref); }, "Type \"tkSet\" not supported");

  // An object whose declared class is neither a structure nor an exception.
  TComponent component;
  ref = &component;
  expect_raises<EROException>([&] { w.WriteValue("c", &TComponent::StaticClass().TypeInfo(), &ref); },
                              "Type \"TComponent\" not supported");
}

TEST(StreamSerializer, BadInputRaisesClearErrors) {
  RegisteredFixtures registered;
  const std::string unexpected_end(texts::unexpected_end_of_stream);
  const auto pair_type = &TPair::StaticClass().TypeInfo();
  const auto array_type = &TIntegerArray::StaticClass().TypeInfo();
  const auto blob_type = &TROBinaryMemoryStream::StaticClass().TypeInfo();
  struct Case {
    const char* what;
    Bytes bytes;
    const TTypeInfo* type;
    std::string message;
  };
  // 256 is the longest class name read and looked up; 257 is refused as an invalid length.
  std::string name256(256, 'n');
  std::string name257(257, 'n');
  // Builds the presence byte, the four-byte little-endian length and the name, with no fields
  // after it.
  auto framed = [](const std::string& name) {
    Bytes b{1};
    const auto n = static_cast<std::uint32_t>(name.size());
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    b.insert(b.end(), name.begin(), name.end());
    return b;
  };
  // Compared across cases: a length greater than the whole stream gives the invalid-length message
  // (9 against a 5-byte stream), while one within the size but past what remains gives end of
  // stream (6 against 6 bytes with 2 left).
  const Case cases[] = {
      {"length beyond the stream", {9, 0, 0, 0, 'a'}, type_info_of<std::string>(), "Stream read error: Invalid string length \"9\""},
      {"length beyond what is left", {6, 0, 0, 0, 'a', 'b'}, type_info_of<std::string>(), unexpected_end},
      {"2,000,000,000 announced by 10 bytes", {0x00, 0x94, 0x35, 0x77, 1, 2, 3, 4, 5, 6}, type_info_of<std::string>(),
       "Stream read error: Invalid string length \"2000000000\""},
      {"wide length beyond what is left", {3, 0, 0, 0, 'a', 0, 'b', 0}, type_info_of<std::u16string>(), unexpected_end},
      {"huge wide length", {0, 0, 0, 0x40, 'a', 0}, type_info_of<std::u16string>(), unexpected_end},
      {"length cut short", {3, 0}, type_info_of<std::string>(), unexpected_end},
      {"integer at the end", {1, 2, 3}, type_info_of<std::int32_t>(), unexpected_end},
      {"double at the end", {}, type_info_of<double>(), unexpected_end},
      {"negative array count", {1, 0xFF, 0xFF, 0xFF, 0xFF}, array_type, unexpected_end},
      {"absurd array count", {1, 0, 0, 0, 0x10, 1, 0, 0, 0}, array_type, unexpected_end},
      {"missing presence byte", {}, pair_type, unexpected_end},
      {"unknown class", framed("TNope"), pair_type, "Unknown class \"TNope\" found in stream."},
      {"unexpected class", framed("TOrdered"), pair_type,
       "Unexpected class found in stream; class \"TOrdered\" does not descend from \"TPair\"."},
      {"class name of 257", framed(name257), pair_type, "Stream read error: Invalid string length \"257\""},
      {"class name of 256 is read", framed(name256), pair_type, "Unknown class \"" + name256 + "\" found in stream."},
      {"class name beyond the stream", {1, 20, 0, 0, 0, 'T', 'P'}, pair_type, "Stream read error: Invalid string length \"20\""},
      {"class name beyond what is left", {1, 4, 0, 0, 0, 'T', 'P'}, pair_type, unexpected_end},
      {"binary beyond the stream", {1, 50, 0, 0, 0, 1}, blob_type, "Stream read error: Invalid string length \"50\""},
      {"binary cut short", {1, 5, 0, 0, 0, 1, 2, 3, 4}, blob_type, "Stream read error"},
      {"structure cut short", {1, 5, 0, 0, 0, 'T', 'P', 'a', 'i', 'r', 1, 0}, pair_type, unexpected_end},
  };
  // A plain memory stream is read straight from its buffer, any other stream through its calls
  // (a derived memory stream stands for them): both give the same errors.
  for (const Case& c : cases) {
    for (const bool plain : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (plain ? ", memory stream" : ", derived stream"));
      const std::span<const std::uint8_t> bytes(c.bytes);
      // TROBinaryMemoryStream derives from TMemoryStream and exercises the reader's general stream
      // path.
      const std::unique_ptr<TMemoryStream> s = plain ? std::make_unique<TMemoryStream>(bytes)
                                                     : std::make_unique<TROBinaryMemoryStream>(bytes);
      TROStreamSerializer r(s.get());
      std::string text;
      std::u16string wide;
      std::int32_t number;
      double real;
      TObject* object = nullptr;
      // Picks a destination of the matching C++ type; every object case reads into object.
      void* ref = c.type == type_info_of<std::string>()     ? static_cast<void*>(&text)
                  : c.type == type_info_of<std::u16string>() ? static_cast<void*>(&wide)
                  : c.type == type_info_of<std::int32_t>()   ? static_cast<void*>(&number)
                  : c.type == type_info_of<double>()         ? static_cast<void*>(&real)
                                                             : static_cast<void*>(&object);
      try {
        r.ReadValue("v", c.type, ref);
        ADD_FAILURE() << "nothing raised";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), c.message);
      }
      // Checked for every case, including the scalar ones, where object is never touched.
      EXPECT_EQ(object, nullptr);  // nothing half-built reaches the caller
    }
  }
}

// Writing a chain deeper than the limit succeeds; only reading refuses it.
TEST(StreamSerializer, RefusesStructuresNestedWithoutEnd) {
  RegisteredFixtures registered;
  // A TEverything whose Child is a TEverything whose Child is ... announced by the peer.
  TMemoryStream s;
  TEverything leaf;
  std::unique_ptr<TEverything> chain = std::make_unique<TEverything>();
  // Adds max_object_depth + 5 parents above the innermost TEverything.
  for (int i = 0; i < TROSerializer::max_object_depth + 5; ++i) {
    auto parent = std::make_unique<TEverything>();
    parent->Child = std::move(chain);
    chain = std::move(parent);
  }
  TObject* object = chain.get();
  TROStreamSerializer(&s).WriteValue("e", &TEverything::StaticClass().TypeInfo(), &object);
  s.SetPosition(0);
  TObject* read = nullptr;
  expect_raises<EROException>(
      [&] { TROStreamSerializer(&s).ReadValue("e", &TEverything::StaticClass().TypeInfo(), &read); },
      "Objects in stream are nested more than 200 deep.");
  // The failed read leaves the caller's pointer at nullptr.
  EXPECT_EQ(read, nullptr);
}

}  // namespace rpc::test
