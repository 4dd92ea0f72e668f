// Builders for binary messages as a server would send them.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/guid.h"

namespace rpc::test {

// Builds the bytes of binary messages for tests: le32 gives four little-endian bytes, so le32(1)
// is 01 00 00 00; counted prefixes a string with its le32 length; header lays out a fixed 28-byte
// header; names joins the counted service and operation names.
inline std::string le32(std::int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i));
  return s;
}

inline std::string counted(const std::string& text) { return le32(static_cast<std::int32_t>(text.size())) + text; }

inline std::string header(std::uint8_t flags, std::uint8_t type, const TGUID& id = {}) {
  std::string h = "RO107";
  h += static_cast<char>(flags);
  h += static_cast<char>(type);
  // Five zero bytes follow the two single-byte fields, then the 16 GUID bytes, so 5 + 2 + 5 + 16 =
  // 28.
  h += std::string(5, '\0');
  const auto b = id.to_bytes();
  h.append(reinterpret_cast<const char*>(b.data()), b.size());
  return h;
}

inline std::string names(const std::string& service = "DovranexCommandService",
                         const std::string& operation = "ExecuteCommand") {
  return counted(service) + counted(operation);
}

}  // namespace rpc::test
