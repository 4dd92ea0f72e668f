// Word access for the block algorithms: loads and stores in a fixed byte order whatever the
// host's, and rotations. The compiler turns these into single instructions.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

namespace rpc::cipher_words {

// One 32-bit access each (a byte-wise store followed by a wider load would stall the
// processor's store forwarding in the chaining loops).
inline std::uint32_t load_le32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return std::endian::native == std::endian::little ? v : __builtin_bswap32(v);
}
inline std::uint32_t load_be32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return std::endian::native == std::endian::big ? v : __builtin_bswap32(v);
}
inline void store_le32(std::uint8_t* p, std::uint32_t v) {
  if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}
inline void store_be32(std::uint8_t* p, std::uint32_t v) {
  if constexpr (std::endian::native != std::endian::big) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}
inline std::uint64_t load_be64(const std::uint8_t* p) {
  return std::uint64_t(load_be32(p)) << 32 | load_be32(p + 4);
}
inline void store_be64(std::uint8_t* p, std::uint64_t v) {
  store_be32(p, std::uint32_t(v >> 32));
  store_be32(p + 4, std::uint32_t(v));
}

inline std::uint32_t rotl(std::uint32_t v, int n) { return std::rotl(v, n); }
inline std::uint32_t rotr(std::uint32_t v, int n) { return std::rotr(v, n); }

inline std::uint8_t byte0(std::uint32_t v) { return std::uint8_t(v); }
inline std::uint8_t byte1(std::uint32_t v) { return std::uint8_t(v >> 8); }
inline std::uint8_t byte2(std::uint32_t v) { return std::uint8_t(v >> 16); }
inline std::uint8_t byte3(std::uint32_t v) { return std::uint8_t(v >> 24); }

// out = a xor b over n bytes; any of the three may be the same buffer. In 32-bit words, the
// width the block algorithms store in.
inline void xor_bytes(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint32_t x, y;
    std::memcpy(&x, a + i, 4);
    std::memcpy(&y, b + i, 4);
    x ^= y;
    std::memcpy(out + i, &x, 4);
  }
  for (; i < n; ++i) out[i] = std::uint8_t(a[i] ^ b[i]);
}

}  // namespace rpc::cipher_words
