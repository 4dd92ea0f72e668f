/*
 * Defines the fixed type descriptions of the built-in types the serializer walks, names for the
 * type kinds, and the conversions from double for Currency and Comp. Each type_info_of
 * specialization returns the address of a function-local static, so repeated calls for one type
 * give the same pointer. Integers record their ordinal width and floating kinds their float type.
 * TDateTime shares Double's float type but is a separate object, which is what lets it be told
 * apart by address.
 */
#include "runtime/type_info.h"

#include <cmath>

namespace rpc {

std::string_view type_kind_name(TTypeKind kind) {
  static constexpr std::string_view names[] = {
      "tkUnknown", "tkInteger", "tkChar", "tkEnumeration", "tkFloat", "tkString",
      "tkSet", "tkClass", "tkMethod", "tkWChar", "tkLString", "tkWString",
      "tkVariant", "tkArray", "tkRecord", "tkInterface", "tkInt64", "tkDynArray"};
  // The table is indexed by the enum's value, so its order must follow the enum; any value past
  // tkDynArray reads as "tkUnknown".
  return kind <= tkDynArray ? names[kind] : "tkUnknown";
}

Currency Currency::from_double(double amount) {
  // Scaled in extended precision, as the x87 unit of the peers does.
  return Currency{static_cast<std::int64_t>(std::nearbyint(static_cast<long double>(amount) * 10000.0L))};
}

Comp Comp::from_double(double value) {
  // Under the default mode 2.5 becomes 2 and 3.5 becomes 4.
  return Comp{static_cast<std::int64_t>(std::nearbyint(value))};
}

namespace {

TTypeInfo integer(const char* name, TOrdType ord) {
  // Fields not named keep their defaults, so only the kind, the name and the ordinal type differ
  // between integers.
  return TTypeInfo{.Kind = tkInteger, .Name = name, .OrdType = ord};
}

TTypeInfo floating(const char* name, TFloatType type) {
  return TTypeInfo{.Kind = tkFloat, .Name = name, .FloatType = type};
}

}  // namespace

// Each description lives for the whole run and is compared by address.
#define RPC_TYPE_INFO(T, ...)                 \
  template <> const TTypeInfo* type_info_of<T>() { \
    static const TTypeInfo info = __VA_ARGS__; \
    return &info;                              \
  }

RPC_TYPE_INFO(std::int8_t, integer("ShortInt", otSByte))
RPC_TYPE_INFO(std::uint8_t, integer("Byte", otUByte))
RPC_TYPE_INFO(std::int16_t, integer("SmallInt", otSWord))
RPC_TYPE_INFO(std::uint16_t, integer("Word", otUWord))
RPC_TYPE_INFO(std::int32_t, integer("Integer", otSLong))
RPC_TYPE_INFO(std::uint32_t, integer("Cardinal", otULong))
RPC_TYPE_INFO(std::int64_t, TTypeInfo{.Kind = tkInt64, .Name = "Int64"})
RPC_TYPE_INFO(bool, TTypeInfo{.Kind = tkEnumeration, .Name = "Boolean", .EnumNames = {"False", "True"}})
RPC_TYPE_INFO(float, floating("Single", ftSingle))
RPC_TYPE_INFO(double, floating("Double", ftDouble))
RPC_TYPE_INFO(long double, floating("Extended", ftExtended))
RPC_TYPE_INFO(Comp, floating("Comp", ftComp))
RPC_TYPE_INFO(Currency, floating("Currency", ftCurr))
RPC_TYPE_INFO(TDateTime, floating("TDateTime", ftDouble))
RPC_TYPE_INFO(std::string, TTypeInfo{.Kind = tkLString, .Name = "AnsiString"})
RPC_TYPE_INFO(std::u16string, TTypeInfo{.Kind = tkWString, .Name = "WideString"})
RPC_TYPE_INFO(Variant, TTypeInfo{.Kind = tkVariant, .Name = "Variant"})

#undef RPC_TYPE_INFO

}  // namespace rpc
