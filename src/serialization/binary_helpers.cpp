/*
 * Encodes Variants and counted strings to a stream in little-endian form and decodes them back. A
 * variant is a four-byte type code and then its value; a byte array carries a count and the raw
 * bytes, and any other array carries its low and high bounds and then each element as a full
 * variant. The serializer's dialect and the public helpers' dialect share the writer and the
 * reader: the serializer reports unsupported codes through NotSupported and reads both string
 * kinds as 8-bit strings, while the helpers throw EROBinaryConversionException, refuse dispatch by
 * its own message and read strings as OLE strings. Each length read from the stream is checked
 * against Remaining before anything is sized by it, and array nesting is capped at
 * max_variant_array_depth.
 */
#include "serialization/binary_helpers.h"

#include <bit>

#include "core/errors.h"

namespace rpc {

void raise_end_of_stream() { RaiseError(texts::unexpected_end_of_stream); }

void write_le(TStream& stream, std::uint64_t v, int width) {
  std::uint8_t b[8];
  // Byte i holds bits 8i to 8i+7: 0x1234 at width 2 is written as 34 12.
  for (int i = 0; i < width; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  stream.WriteBuffer(b, static_cast<std::size_t>(width));
}

namespace {

// The two encoders share the bytes and differ in errors and in what a string reads back as.
enum class Dialect { serializer, helpers };

[[noreturn]] void unsupported(Dialect dialect, std::uint32_t code) {
  // The serializer's error comes from NotSupported; the helpers' dialect goes straight to the
  // throw, which also keeps this function from returning.
  if (dialect == Dialect::serializer) NotSupported(format(texts::unsupported_variant_type, {code}));
  throw EROBinaryConversionException(texts::unsupported_variant_type, {code});
}

// Bytes a peer announces must be in the stream before anything is sized by them.
void require(TStream& stream, std::int64_t bytes) {
  // A peer announcing a million bytes with ten left is refused here, before any allocation;
  // negative counts are refused too.
  if (bytes < 0 || bytes > stream.Remaining()) RaiseError(texts::unexpected_end_of_stream);
}

std::string read_counted_text(TStream& stream) {
  const std::int32_t n = read_i32(stream);
  // A zero or negative count reads as an empty string, consuming only the count itself.
  if (n <= 0) return {};
  require(stream, n);
  std::string text(static_cast<std::size_t>(n), '\0');
  read_exact(stream, text.data(), text.size());
  return text;
}

void write_counted_text(TStream& stream, std::string_view text) {
  // The length is narrowed to 32 bits, the width the reader expects.
  write_i32(stream, static_cast<std::int32_t>(text.size()));
  stream.WriteBuffer(text.data(), text.size());
}

void write_variant(const Variant& value, TStream& stream, Dialect dialect) {
  const std::uint16_t t = value.VarType();
  // Only the exact code varArray | varByte takes the compact form; any other array code,
  // by-reference bit included, goes to the general writer.
  if (t & varArray) {
    if (t == (varArray | varByte)) return WriteByteArrayToStream(value, stream);
    return WriteVariantArrayToStream(value, stream);
  }
  const auto write_code = [&] { write_le(stream, t, 4); };
  switch (t) {
    // Only the code is written for an error, so its number does not travel and is restored as the
    // parameter-not-found code.
    case varEmpty: case varNull: case varError: return write_code();
    // Word shares SmallInt's two bytes and LongWord shares Integer's four; the reader builds
    // SmallInt and Integer, so Word 0xFFFF reads back as SmallInt -1.
    case varSmallint: case varWord: write_code(); return write_le(stream, static_cast<std::uint64_t>(value.AsInt64()), 2);
    case varInteger: case varLongWord: write_code(); return write_le(stream, static_cast<std::uint64_t>(value.AsInt64()), 4);
    case varShortInt: case varByte: write_code(); return write_le(stream, static_cast<std::uint64_t>(value.AsInt64()), 1);
    case varInt64: case varCurrency: write_code(); return write_le(stream, static_cast<std::uint64_t>(value.AsInt64()), 8);
    case varBoolean: write_code(); return write_le(stream, value.AsInt64() != 0 ? 1 : 0, 1);
    case varSingle:
      write_code();
      // The stored double is narrowed to float and its bit pattern is written.
      return write_le(stream, std::bit_cast<std::uint32_t>(static_cast<float>(value.AsDouble())), 4);
    case varDouble: case varDate:
      write_code();
      return write_le(stream, std::bit_cast<std::uint64_t>(value.AsDouble()), 8);
    // An OLE string travels as 8-bit Latin-1 text, so code units above 255 arrive as '?'.
    case varOleStr: write_code(); return write_counted_text(stream, ole_to_string(value.AsOleStr()));
    case varString: write_code(); return write_counted_text(stream, value.AsString());
    case varDispatch:
      if (dialect == Dialect::helpers) throw EROBinaryConversionException(texts::idispatch_not_supported, {t});
      [[fallthrough]];
    default: unsupported(dialect, t);
  }
}

void read_variant(TStream& stream, Variant& value, Dialect dialect, int depth);

// Elements are whole variants and read back as the helpers read them.
void read_general_array(TStream& stream, std::uint16_t element_type, Variant& value, int depth) {
  if (depth >= max_variant_array_depth)
    RaiseError("Variant arrays in stream are nested more than %d deep.", {max_variant_array_depth});
  const std::int32_t low = read_i32(stream);
  const std::int32_t high = read_i32(stream);
  // Computed in 64 bits so that high - low cannot overflow: bounds -2^31..2^31-1 give 2^32.
  const std::int64_t count = std::int64_t(high) - low + 1;
  // Every element takes at least four bytes: the count must fit in what is left.
  if (count < 0 || count > stream.Remaining() / 4) RaiseError(texts::unexpected_end_of_stream);
  value = Variant::Array(element_type, low, high);
  VariantArray& array = value.ArrayData();
  for (std::int64_t i = 0; i < count; ++i) {
    Variant element;
    read_variant(stream, element, Dialect::helpers, depth + 1);
    const auto at = static_cast<std::size_t>(i);
    // Only an odd code (a by-reference byte array) lands here with byte elements.
    if (element_type == varByte) array.Bytes[at] = static_cast<std::uint8_t>(element.AsInt64());
    else array.Items[at] = std::move(element);
  }
}

void read_variant(TStream& stream, Variant& value, Dialect dialect, int depth) {
  const auto t = static_cast<std::uint32_t>(read_le(stream, 4));
  if (t & varArray) {  // bits above the 16 of the type code are not looked at
    if (t == (varArray | varByte)) return ReadByteArrayFromStream(stream, value);
    return read_general_array(stream, static_cast<std::uint16_t>(t & varTypeMask), value, depth);
  }
  switch (t) {
    case varEmpty: value = Variant(); return;
    case varNull: value = Variant::Null(); return;
    case varSmallint: case varWord: value = Variant::SmallInt(static_cast<std::int16_t>(read_le(stream, 2))); return;
    case varInteger: case varLongWord: value = Variant::Integer(read_i32(stream)); return;
    case varSingle:
      // The float is widened into a Double variant, so a Single written comes back with code
      // varDouble.
      value = Variant::Double(std::bit_cast<float>(static_cast<std::uint32_t>(read_le(stream, 4))));
      return;
    case varDouble: value = Variant::Double(std::bit_cast<double>(read_le(stream, 8))); return;
    case varCurrency: value = Variant::Curr(Currency{read_i64(stream)}); return;
    case varDate: value = Variant::Date(TDateTime{std::bit_cast<double>(read_le(stream, 8))}); return;
    // No value follows the code, so every error read carries the parameter-not-found code.
    case varError: value = Variant::Error(var_error_param_not_found); return;
    case varBoolean: value = Variant::Boolean(read_u8(stream) != 0); return;
    case varShortInt: value = Variant::ShortInt(static_cast<std::int8_t>(read_u8(stream))); return;
    case varByte: value = Variant::Byte(read_u8(stream)); return;
    case varInt64: value = Variant::Int64(read_i64(stream)); return;
    case varOleStr:
    case varString: {
      std::string text = read_counted_text(stream);
      // Both string codes decode alike; the dialect alone decides whether the result is an 8-bit
      // string or a widened OLE string.
      value = dialect == Dialect::serializer ? Variant::String(std::move(text))
                                             : Variant::OleStr(string_to_ole(text));
      return;
    }
    default: unsupported(dialect, t);
  }
}

}  // namespace

void write_u8(TStream& stream, std::uint8_t value) { stream.WriteBuffer(&value, 1); }
void write_i32(TStream& stream, std::int32_t value) { write_le(stream, static_cast<std::uint32_t>(value), 4); }
void write_i64(TStream& stream, std::int64_t value) { write_le(stream, static_cast<std::uint64_t>(value), 8); }

void WriteVariantToStream(const Variant& value, TStream& stream) { write_variant(value, stream, Dialect::helpers); }

void ReadVariantFromStream(TStream& stream, Variant& value) { read_variant(stream, value, Dialect::helpers, 0); }

void write_serializer_variant(const Variant& value, TStream& stream) {
  write_variant(value, stream, Dialect::serializer);
}

void read_serializer_variant(TStream& stream, Variant& value) {
  read_variant(stream, value, Dialect::serializer, 0);
}

void CheckVariantArray(const Variant& value) {
  if (!value.IsArray()) throw EROBinaryConversionException(texts::variant_must_be_array, {value.VarType()});
  // Only one-dimensional arrays are accepted; DimCount is what the check reads.
  if (value.ArrayData().DimCount != 1)
    throw EROBinaryConversionException(texts::variant_dim_count, {value.ArrayData().DimCount});
}

void WriteByteArrayToStream(const Variant& value, TStream& stream) {
  CheckVariantArray(value);
  const VariantArray& array = value.ArrayData();
  // No bounds are written, only the count, so the low bound is lost and a read rebuilds the array
  // from 0.
  write_le(stream, varArray | varByte, 4);
  write_i32(stream, static_cast<std::int32_t>(array.Bytes.size()));
  stream.WriteBuffer(array.Bytes.data(), array.Bytes.size());
}

void ReadByteArrayFromStream(TStream& stream, Variant& value) {
  const std::int32_t count = read_i32(stream);
  // Unlike strings, a negative count is an error here rather than an empty result.
  require(stream, count);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
  read_exact(stream, bytes.data(), bytes.size());
  value = Variant::ByteArray(std::move(bytes));  // the low bound does not travel
}

void WriteVariantArrayToStream(const Variant& value, TStream& stream) {
  CheckVariantArray(value);
  const VariantArray& array = value.ArrayData();
  // The variant's own code is written, e.g. 0x200C, and the element count is implied by the two
  // bounds that follow.
  write_le(stream, value.VarType(), 4);
  write_i32(stream, array.Low);
  write_i32(stream, array.High);
  for (const Variant& element : array.Items) WriteVariantToStream(element, stream);
}

void ReadVariantArrayFromStream(TStream& stream, std::uint16_t element_type, Variant& value) {
  // The nesting depth starts afresh at 0 here, and masking drops the array and by-reference bits
  // from the element type.
  read_general_array(stream, static_cast<std::uint16_t>(element_type & varTypeMask), value, 0);
}

void StreamWriteString(TStream& stream, std::string_view text) { write_counted_text(stream, text); }

std::string StreamReadString(TStream& stream, std::int32_t MaxLength) {
  const std::int32_t n = read_i32(stream);
  // A negative MaxLength turns the limit off; with a limit of 100, a count of 200 is refused,
  // while a negative count passes and reads as empty.
  if (MaxLength >= 0 && n > MaxLength) RaiseError(texts::invalid_string_length, {n});
  if (n <= 0) return {};
  require(stream, n);
  std::string text(static_cast<std::size_t>(n), '\0');
  read_exact(stream, text.data(), text.size());
  return text;
}

}  // namespace rpc
