// GUIDs: 16 bytes on the wire (a 32-bit and two 16-bit fields little-endian, then 8 bytes), and a
// 38-character text form with braces and upper-case hexadecimal digits.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rpc {

struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0;
  std::uint16_t D3 = 0;
  std::array<std::uint8_t, 8> D4{};

  static constexpr std::size_t wire_size = 16;

  std::array<std::uint8_t, wire_size> to_bytes() const;
  static TGUID from_bytes(std::span<const std::uint8_t, wire_size> bytes);
  // "{01F41480-94AA-4862-AF1B-4EB948F31D81}"
  std::string to_string() const;
  // Accepts the 38-character form, digits in either case; anything else gives nothing.
  static std::optional<TGUID> parse(std::string_view text);

  friend bool operator==(const TGUID&, const TGUID&) = default;
};

// A new random GUID (version 4) from the operating system's random source.
TGUID NewGuid();

// Fills `out` from the operating system's random source; raises EOSError when it fails.
void system_random_bytes(std::span<std::uint8_t> out);

}  // namespace rpc
