// Variants and length-prefixed strings on the wire.
//
// A variant is a 4-byte little-endian type code followed by its value: 2, 3, 16..20 integers of
// their width; 4 single; 5 double; 6 currency (amount x 10000, 8 bytes); 7 date (double);
// 11 Boolean (1 byte); 0 empty, 1 null, 10 error: no value; 8 and 256 strings (4-byte length,
// then the bytes); 0x2011 byte array (4-byte count, bytes); other codes with 0x2000 an array
// (4-byte low and high bound, then each element as a whole variant).
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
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

// `stream` when it is a plain memory stream, whose operations may then be called directly.
inline TMemoryStream* plain_memory_stream(TStream& stream) {
  return typeid(stream) == typeid(TMemoryStream) ? static_cast<TMemoryStream*>(&stream) : nullptr;
}

inline void read_exact(TStream& stream, void* buffer, std::size_t count) {
  if (count == 0) return;
  if (TMemoryStream* memory = plain_memory_stream(stream); memory && memory->ReadExact(buffer, count)) return;
  // Short, or another stream: what there is moves as the stream's own Read moves it.
  if (stream.Read(buffer, count) != count) raise_end_of_stream();
}

// The stream's size and what is left of it, as TStream::Size and TStream::Remaining.
inline std::int64_t stream_size(TStream& stream) {
  TMemoryStream* memory = plain_memory_stream(stream);
  return memory ? memory->TMemoryStream::Size() : stream.Size();
}

inline std::int64_t stream_remaining(TStream& stream) {
  TMemoryStream* memory = plain_memory_stream(stream);
  if (!memory) return stream.Remaining();
  return memory->TMemoryStream::Size() - memory->TMemoryStream::Seek(0, TSeekOrigin::soCurrent);
}

inline std::uint8_t read_u8(TStream& stream) {
  std::uint8_t b;
  read_exact(stream, &b, 1);
  return b;
}

template <class T>
T load_le(const std::uint8_t* bytes) {
  T v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

inline std::uint64_t read_le(TStream& stream, int width) {
  std::uint8_t b[8];
  read_exact(stream, b, static_cast<std::size_t>(width));
  if constexpr (std::endian::native == std::endian::little) {
    // Loaded at the width they were stored with, which the processor forwards from the stores.
    switch (width) {
      case 2: return load_le<std::uint16_t>(b);
      case 4: return load_le<std::uint32_t>(b);
      case 8: return load_le<std::uint64_t>(b);
      default: break;
    }
  }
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
