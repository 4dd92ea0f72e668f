// Variants: a 16-bit type code of the OLE numbering (256 for 8-bit strings, 0x2000 the array
// flag) and a value. Arrays have one dimension with bounds and an element type.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/type_info.h"

namespace rpc {

enum TVarType : std::uint16_t {
  varEmpty = 0, varNull = 1, varSmallint = 2, varInteger = 3, varSingle = 4, varDouble = 5,
  varCurrency = 6, varDate = 7, varOleStr = 8, varDispatch = 9, varError = 10, varBoolean = 11,
  varVariant = 12, varUnknown = 13, varShortInt = 16, varByte = 17, varWord = 18, varLongWord = 19,
  varInt64 = 20, varString = 256, varTypeMask = 0x0FFF, varArray = 0x2000, varByRef = 0x4000
};

// The error code a received error variant carries: "parameter not found".
inline constexpr std::uint32_t var_error_param_not_found = 0x80020004u;

struct VariantArray;

class Variant {
public:
  Variant() = default;
  static Variant Null() { return Variant(varNull); }
  static Variant SmallInt(std::int16_t v) { return integer(varSmallint, v); }
  static Variant Integer(std::int32_t v) { return integer(varInteger, v); }
  static Variant ShortInt(std::int8_t v) { return integer(varShortInt, v); }
  static Variant Byte(std::uint8_t v) { return integer(varByte, v); }
  static Variant Word(std::uint16_t v) { return integer(varWord, v); }
  static Variant LongWord(std::uint32_t v) { return integer(varLongWord, v); }
  static Variant Int64(std::int64_t v) { return integer(varInt64, v); }
  static Variant Boolean(bool v) { return integer(varBoolean, v ? 1 : 0); }
  static Variant Error(std::uint32_t code) { return integer(varError, code); }
  static Variant Single(float v);
  static Variant Double(double v);
  static Variant Date(TDateTime v);
  static Variant Curr(Currency v) { return integer(varCurrency, v.Scaled); }
  static Variant String(std::string v);
  static Variant OleStr(std::u16string v);
  // An array of `element_type` with bounds low..high (high = low - 1 is empty).
  static Variant Array(std::uint16_t element_type, std::int32_t low, std::int32_t high);
  static Variant ByteArray(std::vector<std::uint8_t> bytes, std::int32_t low = 0);
  // Any code, with no value: for codes that cannot be built otherwise (dispatch, by-reference).
  static Variant OfType(std::uint16_t type) { return Variant(type); }

  std::uint16_t VarType() const { return m_type; }
  bool IsArray() const { return (m_type & varArray) != 0; }

  // The value as stored: integers, Boolean (0/1), error codes and the scaled currency.
  std::int64_t AsInt64() const { return m_int; }
  double AsDouble() const { return m_double; }  // single, double, date
  const std::string& AsString() const { return m_text; }       // varString
  const std::u16string& AsOleStr() const { return m_wide; }    // varOleStr
  // Array data, shared between copies as the variant's own array would be.
  VariantArray& ArrayData() const { return *m_array; }

  friend bool operator==(const Variant& a, const Variant& b);

private:
  explicit Variant(std::uint16_t type) : m_type(type) {}
  static Variant integer(std::uint16_t type, std::int64_t v) {
    Variant r(type);
    r.m_int = v;
    return r;
  }

  std::uint16_t m_type = varEmpty;
  std::int64_t m_int = 0;
  double m_double = 0;
  std::string m_text;
  std::u16string m_wide;
  std::shared_ptr<VariantArray> m_array;
};

struct VariantArray {
  std::uint16_t ElementType = varVariant;
  std::int32_t Low = 0;
  std::int32_t High = -1;
  // Only one-dimensional arrays travel; the count exists so that others can be refused.
  std::int32_t DimCount = 1;
  std::vector<Variant> Items;       // general arrays
  std::vector<std::uint8_t> Bytes;  // byte arrays (element type varByte), stored contiguously

  std::int64_t Count() const { return std::int64_t(High) - Low + 1; }
  friend bool operator==(const VariantArray&, const VariantArray&) = default;
};

// An OLE string as 8-bit text: Latin-1, the code page assumed on both sides of the wire; code
// units above 255 become "?".
std::string ole_to_string(const std::u16string& text);
std::u16string string_to_ole(const std::string& text);

}  // namespace rpc
