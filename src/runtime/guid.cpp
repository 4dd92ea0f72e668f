/*
 * Converts GUIDs between their fields, their 16 wire bytes and their braced text, and makes random
 * version 4 ones. NewGuid fills 16 bytes from the operating system, sets the version and variant
 * bits and reads the bytes back through from_bytes, so those bits land in the fields where
 * to_bytes would put them.
 */
#include "runtime/guid.h"

#include <cerrno>
#include <cstdio>

#include "runtime/exception.h"

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

namespace rpc {

std::array<std::uint8_t, TGUID::wire_size> TGUID::to_bytes() const {
  std::array<std::uint8_t, wire_size> b{};
  // Least significant byte first: D1 0x01F41480 gives the bytes 80 14 F4 01.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(D1 >> (8 * i));
  for (int i = 0; i < 2; ++i) b[4 + i] = static_cast<std::uint8_t>(D2 >> (8 * i));
  for (int i = 0; i < 2; ++i) b[6 + i] = static_cast<std::uint8_t>(D3 >> (8 * i));
  for (int i = 0; i < 8; ++i) b[8 + i] = D4[i];
  return b;
}

TGUID TGUID::from_bytes(std::span<const std::uint8_t, wire_size> b) {
  TGUID g;
  g.D1 = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
  g.D2 = static_cast<std::uint16_t>(b[4] | b[5] << 8);
  g.D3 = static_cast<std::uint16_t>(b[6] | b[7] << 8);
  for (int i = 0; i < 8; ++i) g.D4[i] = b[8 + i];
  return g;
}

std::string TGUID::to_string() const {
  // 38 characters plus the terminating NUL.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", D1, D2, D3,
                D4[0], D4[1], D4[2], D4[3], D4[4], D4[5], D4[6], D4[7]);
  return text;
}

std::optional<TGUID> TGUID::parse(std::string_view text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
  std::uint8_t nibbles[32];
  std::size_t n = 0;
  for (std::size_t i = 1; i < 37; ++i) {
    const char c = text[i];
    // Positions of the four dashes; the 32 other characters between the braces are hex digits,
    // stored in order.
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (c != '-') return std::nullopt;
      continue;
    }
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else return std::nullopt;
    nibbles[n++] = static_cast<std::uint8_t>(v);
  }
  // hex(from, count) folds count digits, most significant first; e.g. digits 8 to 11 give D2.
  auto hex = [&](std::size_t from, std::size_t count) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < count; ++i) v = v << 4 | nibbles[from + i];
    return v;
  };
  TGUID g;
  g.D1 = hex(0, 8);
  g.D2 = static_cast<std::uint16_t>(hex(8, 4));
  g.D3 = static_cast<std::uint16_t>(hex(12, 4));
  for (std::size_t i = 0; i < 8; ++i) g.D4[i] = static_cast<std::uint8_t>(hex(16 + 2 * i, 2));
  return g;
}

void system_random_bytes(std::span<std::uint8_t> out) {
#ifdef _WIN32
  // A nonzero status from BCryptGenRandom is a failure.
  if (BCryptGenRandom(nullptr, out.data(), static_cast<ULONG>(out.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    throw EOSError(std::string(rtl_texts::unknown_os_error));
#else
  std::size_t done = 0;
  // getrandom may fill fewer bytes than asked, so the loop continues from where it stopped and
  // retries after a signal.
  while (done < out.size()) {
    const ssize_t n = getrandom(out.data() + done, out.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EOSError(rtl_texts::os_error, {errno, std::string("getrandom failed")});
    }
    done += static_cast<std::size_t>(n);
  }
#endif
}

TGUID NewGuid() {
  std::array<std::uint8_t, TGUID::wire_size> b;
  system_random_bytes(b);
  // Because D3 is read little-endian, byte 7 is its high byte.
  b[7] = static_cast<std::uint8_t>((b[7] & 0x0F) | 0x40);  // version 4 (high nibble of D3)
  // Byte 8 is D4[0]; its top two bits become 10.
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return TGUID::from_bytes(b);
}

}  // namespace rpc
