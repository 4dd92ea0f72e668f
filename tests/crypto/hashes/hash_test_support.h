// Helpers of the hash tests: hexadecimal text of digests, and digests in one call.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "crypto/hashes/hash.h"

namespace rpc::test {

inline std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

inline std::string hex(std::string_view bytes) {
  return hex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

inline std::string digest_hex(TROHash& hash, std::string_view data) { return hex(hash.Calculate(data)); }

}  // namespace rpc::test
