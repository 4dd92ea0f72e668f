// Hexadecimal helpers for the cipher tests.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rpc::test {

inline std::vector<std::uint8_t> from_hex(std::string_view text) {
  // Setting bit 0x20 folds uppercase letters to lowercase, so 'B' and 'b' both give 11.
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  std::vector<std::uint8_t> bytes;
  // Takes two characters per byte, so a trailing odd character is dropped and an empty string
  // gives no bytes.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(std::uint8_t(nibble(text[i]) << 4 | nibble(text[i + 1])));
  return bytes;
}

inline std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    // Writes uppercase digits, high nibble first: 0xA5 gives "A5".
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

}  // namespace rpc::test
