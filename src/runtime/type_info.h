// Run-time type descriptions: what the serializer needs to know of a value to walk it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rpc {

class TClass;

// The order is fixed: the names appear in error messages and the values in type descriptions.
enum TTypeKind : std::uint8_t {
  tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod,
  tkWChar, tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray
};
std::string_view type_kind_name(TTypeKind kind);

enum TOrdType : std::uint8_t { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };
enum TFloatType : std::uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  std::string Name;
  TOrdType OrdType = otSLong;          // tkInteger
  TFloatType FloatType = ftDouble;     // tkFloat
  std::vector<std::string> EnumNames;  // tkEnumeration; values are stored in one byte
  const TClass* ClassType = nullptr;   // tkClass
};

// Days since 30 December 1899, the time of day as the fraction. A type of its own so that its
// description can be told apart from a plain double's by identity.
struct TDateTime {
  double Value = 0;
  friend bool operator==(const TDateTime&, const TDateTime&) = default;
};

// An amount with four decimals, held as the amount times 10000.
struct Currency {
  std::int64_t Scaled = 0;
  // Ties go to the even neighbour, as the floating-point unit rounds by default.
  static Currency from_double(double amount);
  double to_double() const { return static_cast<double>(Scaled) / 10000.0; }
  friend bool operator==(const Currency&, const Currency&) = default;
};

// A 64-bit integer that travels as a floating-point kind.
struct Comp {
  std::int64_t Value = 0;
  // Rounded to the nearest integer, ties to even.
  static Comp from_double(double value);
  friend bool operator==(const Comp&, const Comp&) = default;
};

// The 80-bit extended type is the x87 format; the wire carries its ten bytes as they are.
static_assert(sizeof(long double) >= 10, "extended values need an 80-bit long double");

template <class T>
inline constexpr bool no_type_description = false;

// Defined for the types below only; any other type stops the build here rather than at link time.
template <class T>
const TTypeInfo* type_info_of() {
  static_assert(no_type_description<T>,
                "this type has no type description: a parameter or published field is an integer of 8 to 64 "
                "bits, bool, float, double, long double, Comp, Currency, TDateTime, std::string, "
                "std::u16string or Variant; or a structure or array: a class derived from TROComplexType or "
                "TROArray that declares RPC_CLASS(Name) and defines Name::StaticClass() with its published "
                "properties (register it with RegisterComplexTypeClass so that it can be read); a field "
                "holding a structure is a std::unique_ptr of it");
  return nullptr;
}
template <> const TTypeInfo* type_info_of<std::int8_t>();
template <> const TTypeInfo* type_info_of<std::uint8_t>();
template <> const TTypeInfo* type_info_of<std::int16_t>();
template <> const TTypeInfo* type_info_of<std::uint16_t>();
template <> const TTypeInfo* type_info_of<std::int32_t>();
template <> const TTypeInfo* type_info_of<std::uint32_t>();
template <> const TTypeInfo* type_info_of<std::int64_t>();
template <> const TTypeInfo* type_info_of<bool>();  // the enumeration Boolean (False, True)
template <> const TTypeInfo* type_info_of<float>();
template <> const TTypeInfo* type_info_of<double>();
template <> const TTypeInfo* type_info_of<long double>();
template <> const TTypeInfo* type_info_of<Comp>();
template <> const TTypeInfo* type_info_of<Currency>();
template <> const TTypeInfo* type_info_of<TDateTime>();
template <> const TTypeInfo* type_info_of<std::string>();
template <> const TTypeInfo* type_info_of<std::u16string>();
class Variant;
template <> const TTypeInfo* type_info_of<Variant>();

}  // namespace rpc
