/*
 * Builds the Variants whose payload is more than one integer, compares variants field by field,
 * and converts between OLE and 8-bit strings by code unit. Single, Double and Date all store into
 * the same double field, so a Single is widened and only its type code tells it apart. Arrays are
 * allocated behind a shared pointer and sized from their bounds, with elements kept in a byte
 * vector when the element type is varByte and in a vector of variants otherwise.
 */
#include "runtime/variant.h"

#include <cstring>

namespace rpc {

Variant Variant::Single(float v) {
  Variant r(varSingle);
  r.m_double = v;
  return r;
}

Variant Variant::Double(double v) {
  Variant r(varDouble);
  r.m_double = v;
  return r;
}

Variant Variant::Date(TDateTime v) {
  Variant r(varDate);
  r.m_double = v.Value;
  return r;
}

Variant Variant::String(std::string v) {
  Variant r(varString);
  r.m_text = std::move(v);
  return r;
}

Variant Variant::OleStr(std::u16string v) {
  Variant r(varOleStr);
  r.m_wide = std::move(v);
  return r;
}

Variant Variant::Array(std::uint16_t element_type, std::int32_t low, std::int32_t high) {
  // The array flag is joined to the masked element type: element type varVariant (12) gives the
  // code 0x200C.
  Variant r(static_cast<std::uint16_t>(varArray | (element_type & varTypeMask)));
  r.m_array = std::make_shared<VariantArray>();
  r.m_array->ElementType = static_cast<std::uint16_t>(element_type & varTypeMask);
  r.m_array->Low = low;
  r.m_array->High = high;
  // Count is high - low + 1: bounds 1..3 give three slots, and high = low - 1 gives none.
  if (r.m_array->ElementType == varByte) r.m_array->Bytes.resize(static_cast<std::size_t>(r.m_array->Count()));
  else r.m_array->Items.resize(static_cast<std::size_t>(r.m_array->Count()));
  return r;
}

Variant Variant::ByteArray(std::vector<std::uint8_t> bytes, std::int32_t low) {
  Variant r(varArray | varByte);
  r.m_array = std::make_shared<VariantArray>();
  r.m_array->ElementType = varByte;
  r.m_array->Low = low;
  // High is computed in 64 bits before narrowing: four bytes from low 0 give 0..3, and an empty
  // vector gives -1.
  r.m_array->High = static_cast<std::int32_t>(low + static_cast<std::int64_t>(bytes.size()) - 1);
  r.m_array->Bytes = std::move(bytes);
  return r;
}

bool operator==(const Variant& a, const Variant& b) {
  // Every field is compared, not only the one the code uses; the factories leave unused fields at
  // their defaults, so those match.
  if (a.m_type != b.m_type || a.m_int != b.m_int || a.m_text != b.m_text || a.m_wide != b.m_wide)
    return false;
  // Bitwise, so that a NaN read back equals the NaN written.
  if (std::memcmp(&a.m_double, &b.m_double, sizeof a.m_double) != 0) return false;
  // Two variants without arrays pass here; one with and one without differ; with both, the
  // contents are compared, not the pointers.
  if (!a.m_array || !b.m_array) return a.m_array == b.m_array;
  return *a.m_array == *b.m_array;
}

std::string ole_to_string(const std::u16string& text) {
  std::string out(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    out[i] = text[i] <= 0xFF ? static_cast<char>(text[i]) : '?';
  return out;
}

std::u16string string_to_ole(const std::string& text) {
  std::u16string out(text.size(), u'\0');
  // The cast to unsigned char stops sign extension: byte 0xE9 becomes U+00E9, not 0xFFE9.
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<unsigned char>(text[i]);
  return out;
}

}  // namespace rpc
