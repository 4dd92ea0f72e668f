// Variants and length-prefixed strings on the wire.
//
// A variant is a 4-byte little-endian type code followed by its value: 2, 3, 16..20 integers of
// their width; 4 single; 5 double; 6 currency (amount x 10000, 8 bytes); 7 date (double);
// 11 Boolean (1 byte); 0 empty, 1 null, 10 error: no value; 8 and 256 strings (4-byte length,
// then the bytes); 0x2011 byte array (4-byte count, bytes); other codes with 0x2000 an array
// (4-byte low and high bound, then each element as a whole variant).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>

#include "runtime/stream.h"
#include "runtime/variant.h"

namespace rpc {

// Nested variant arrays deeper than this are refused on reading.
inline constexpr int max_variant_array_depth = 64;

void WriteVariantToStream(const Variant& value, TStream& stream);
void ReadVariantFromStream(TStream& stream, Variant& value);
void WriteByteArrayToStream(const Variant& value, TStream& stream);
// Entered after the type code has been read.
void ReadByteArrayFromStream(TStream& stream, Variant& value);
void WriteVariantArrayToStream(const Variant& value, TStream& stream);
// Entered after the type code has been read; `element_type` is the code AND 0xFFF.
void ReadVariantArrayFromStream(TStream& stream, std::uint16_t element_type, Variant& value);
// Raises unless `value` is an array of exactly one dimension.
void CheckVariantArray(const Variant& value);

// The serializer's own variant encoding: the same bytes with its own errors, and 8-bit strings
// read back as code 256.
void write_serializer_variant(const Variant& value, TStream& stream);
void read_serializer_variant(TStream& stream, Variant& value);

void StreamWriteString(TStream& stream, std::string_view text);
// `MaxLength` < 0: no limit. Raises "Unexpected end of stream." when the count or the text is cut
// short, and "Stream read error: Invalid string length" when the count exceeds MaxLength.
std::string StreamReadString(TStream& stream, std::int32_t MaxLength);

// Fixed-width little-endian reads that raise "Unexpected end of stream." when the stream ends.
// Inline, and straight from a plain memory stream's buffer: a structure's fields are a few bytes
// each, and a call through the stream for every one of them was most of their cost.
[[noreturn]] void raise_end_of_stream();

inline void read_exact(TStream& stream, void* buffer, std::size_t count) {
  if (count == 0) return;
  const std::size_t n = typeid(stream) == typeid(TMemoryStream)
                            ? static_cast<TMemoryStream&>(stream).TMemoryStream::Read(buffer, count)
                            : stream.Read(buffer, count);
  if (n != count) raise_end_of_stream();
}

inline std::uint8_t read_u8(TStream& stream) {
  std::uint8_t b;
  read_exact(stream, &b, 1);
  return b;
}

inline std::uint64_t read_le(TStream& stream, int width) {
  std::uint8_t b[8];
  read_exact(stream, b, static_cast<std::size_t>(width));
  std::uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | b[i];
  return v;
}

inline std::int32_t read_i32(TStream& stream) { return static_cast<std::int32_t>(read_le(stream, 4)); }
inline std::int64_t read_i64(TStream& stream) { return static_cast<std::int64_t>(read_le(stream, 8)); }
void write_le(TStream& stream, std::uint64_t value, int width);
void write_u8(TStream& stream, std::uint8_t value);
void write_i32(TStream& stream, std::int32_t value);
void write_i64(TStream& stream, std::int64_t value);

}  // namespace rpc
