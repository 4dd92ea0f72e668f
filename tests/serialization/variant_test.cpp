/*
 * Tests how Variant values travel on the wire through two paths: TROStreamSerializer's WriteValue
 * and ReadValue, and the free helpers WriteVariantToStream and ReadVariantFromStream. Each case
 * gives the variant written, its exact bytes (a four-byte little-endian type code, then the
 * payload) and the variant read back, which can be of a different type. Both writers must produce
 * the same bytes; the two paths differ in their error messages, and both check announced sizes
 * against the stream before allocating.
 */
#include <gtest/gtest.h>

#include "core/errors.h"
#include "serialization/binary_helpers.h"
#include "serialization/fixtures.h"
#include "serialization/stream_serializer.h"
#include "support/expect_raises.h"

namespace rpc::test {

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes serializer_bytes(const Variant& v) {
  TMemoryStream s;
  TROStreamSerializer(&s).WriteValue("v", type_info_of<Variant>(), &v);
  return bytes_of(s);
}

Variant serializer_read(const Bytes& bytes) {
  TMemoryStream s(std::span<const std::uint8_t>{bytes});
  Variant v;
  TROStreamSerializer(&s).ReadValue("v", type_info_of<Variant>(), &v);
  return v;
}

Variant helper_read(const Bytes& bytes) {
  TMemoryStream s(std::span<const std::uint8_t>{bytes});
  Variant v;
  ReadVariantFromStream(s, v);
  return v;
}

}  // namespace

TEST(Variants, WireBytesAndWhatReadsBack) {
  // Low bound 0, high bound 1: two elements. On the wire: code 0x2003, low 0, high 1, then each
  // element as a full variant (code 3 and four value bytes).
  Variant two_ints = Variant::Array(varInteger, 0, 1);
  two_ints.ArrayData().Items = {Variant::Integer(1), Variant::Integer(2)};
  struct Case {
    Variant written;
    Bytes bytes;
    Variant read;
  };
  // Some types change on reading: Word 65535 returns as SmallInt -1, LongWord as Integer -1,
  // Single 1.5 as Double, OleStr (written as code 8 with one byte per character) as String; Error
  // writes only its code and reads back var_error_param_not_found; the byte array's second
  // argument is not on the wire and reads back as 0; bounds 4 and 3 make an empty array.
  const Case cases[] = {
      {Variant(), {0, 0, 0, 0}, Variant()},
      {Variant::Null(), {1, 0, 0, 0}, Variant::Null()},
      {Variant::Boolean(true), {0x0B, 0, 0, 0, 1}, Variant::Boolean(true)},
      {Variant::Integer(1), {3, 0, 0, 0, 1, 0, 0, 0}, Variant::Integer(1)},
      {Variant::Word(65535), {0x12, 0, 0, 0, 0xFF, 0xFF}, Variant::SmallInt(-1)},
      {Variant::LongWord(4294967295u), {0x13, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, Variant::Integer(-1)},
      {Variant::Single(1.5f), {4, 0, 0, 0, 0, 0, 0xC0, 0x3F}, Variant::Double(1.5)},
      {Variant::Curr(Currency{15000}), {6, 0, 0, 0, 0x98, 0x3A, 0, 0, 0, 0, 0, 0}, Variant::Curr(Currency{15000})},
      {Variant::ShortInt(-2), {0x10, 0, 0, 0, 0xFE}, Variant::ShortInt(-2)},
      {Variant::Byte(200), {0x11, 0, 0, 0, 200}, Variant::Byte(200)},
      {Variant::Int64(-1), {0x14, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Variant::Int64(-1)},
      {Variant::String("ab"), {0, 1, 0, 0, 2, 0, 0, 0, 'a', 'b'}, Variant::String("ab")},
      {Variant::OleStr(u"ab"), {8, 0, 0, 0, 2, 0, 0, 0, 'a', 'b'}, Variant::String("ab")},
      {Variant::Error(5), {0x0A, 0, 0, 0}, Variant::Error(var_error_param_not_found)},
      {Variant::ByteArray({1, 2, 3}, 5), {0x11, 0x20, 0, 0, 3, 0, 0, 0, 1, 2, 3}, Variant::ByteArray({1, 2, 3}, 0)},
      {two_ints, {3, 0x20, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0}, two_ints},
      {Variant::Array(varVariant, 4, 3), {0x0C, 0x20, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0}, Variant::Array(varVariant, 4, 3)},
  };
  for (const Case& c : cases) {
    // Traces by type code, so a failure names the case that broke.
    SCOPED_TRACE(c.written.VarType());
    EXPECT_EQ(serializer_bytes(c.written), c.bytes);
    EXPECT_EQ(serializer_read(c.bytes), c.read);
    TMemoryStream helper;
    // The helper writer must produce exactly the serializer's bytes.
    WriteVariantToStream(c.written, helper);
    EXPECT_EQ(bytes_of(helper), c.bytes);
  }
  // Bits above the 16 of the type code do not hide the array flag: read by its element type.
  const Bytes high_bits = {3, 0x20, 1, 0x80, 0, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0};
  // Code 0x80012003 still has the 0x2000 flag, so both readers treat it as an array of integers.
  EXPECT_EQ(serializer_read(high_bits), two_ints);
  EXPECT_EQ(helper_read(high_bits), two_ints);
  // The helpers read strings, also array elements, back as OLE strings.
  EXPECT_EQ(helper_read({0, 1, 0, 0, 2, 0, 0, 0, 'a', 'b'}), Variant::OleStr(u"ab"));
  EXPECT_EQ(helper_read({7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}), Variant::Date(TDateTime{1.5}));
}

// The same unsupported type raises different exception classes and messages on the serializer path
// and on the helper path.
TEST(Variants, ErrorsDifferBetweenSerializerAndHelpers) {
  TMemoryStream sink;
  TROStreamSerializer w(&sink);
  const Variant dispatch = Variant::OfType(varDispatch);
  const Variant by_ref = Variant::OfType(varByRef | varInteger);
  expect_raises<EROException>([&] { w.WriteValue("v", type_info_of<Variant>(), &by_ref); },
                              "Unsupported variant type \"16387\" Not Supported");
  expect_raises<EROException>([&] { w.WriteValue("v", type_info_of<Variant>(), &dispatch); },
                              "Unsupported variant type \"9\" Not Supported");
  expect_raises<EROBinaryConversionException>([&] { WriteVariantToStream(dispatch, sink); },
                                              "Marshaling of IDispatch (9) type variants is not supported.");
  expect_raises<EROBinaryConversionException>([&] { WriteVariantToStream(by_ref, sink); },
                                              "Unsupported variant type \"16387\"");
  expect_raises<EROException>([&] { serializer_read({0x0D, 0, 0, 0}); }, "Unsupported variant type \"13\" Not Supported");
  expect_raises<EROBinaryConversionException>([&] { helper_read({0x0D, 0, 0, 0}); }, "Unsupported variant type \"13\"");

  // CheckVariantArray accepts only one dimension and names the actual count; for a non-array it
  // reports the type code (3 for Integer).
  Variant two_dims = Variant::Array(varInteger, 0, 0);
  two_dims.ArrayData().DimCount = 2;
  expect_raises<EROBinaryConversionException>([&] { CheckVariantArray(two_dims); },
                                              "Variant Array DimCount must be 1 but is 2");
  expect_raises<EROBinaryConversionException>([&] { CheckVariantArray(Variant::Integer(1)); },
                                              "Variant must be Array, but is 3");
}

TEST(Variants, AnnouncedSizesAreCheckedBeforeAnythingIsAllocated) {
  const std::string end(texts::unexpected_end_of_stream);
  // Each case announces more data than the stream holds, or stops inside a field; both readers
  // must report end of stream instead of allocating. Bounds 4 and 3 (high = low - 1) are still
  // allowed, as an empty array.
  const Bytes cases[] = {
      {8, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a'},                   // string longer than the stream
      {0x11, 0x20, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F},                  // byte array of 2 GiB
      {0x11, 0x20, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},                  // negative byte count
      {0x0C, 0x20, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0x7F},   // 4 G elements
      {0x0C, 0x20, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0},                  // high below low - 1
      {3, 0, 0},                                                     // code cut short
      {3, 0, 0, 0, 1},                                               // value cut short
  };
  for (const Bytes& bytes : cases) {
    expect_raises<EROException>([&] { serializer_read(bytes); }, end);
    expect_raises<EROException>([&] { helper_read(bytes); }, end);
  }
  // Arrays of arrays cannot nest deeper than the stack allows.
  Bytes nested;
  // Each 12-byte group is an array of one variant element, bounds 0 and 0, whose element is the
  // next group; the limit of 64 is reached before the stream ends.
  for (int i = 0; i < 100; ++i) nested.insert(nested.end(), {0x0C, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  expect_raises<EROException>([&] { helper_read(nested); }, "Variant arrays in stream are nested more than 64 deep.");
}

}  // namespace rpc::test
