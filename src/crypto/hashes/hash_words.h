// Word access shared by the hash implementations: loads and stores in a fixed byte order
// (never the host's), and rotations.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

namespace rpc::hash_words {

// On a little-endian host memcpy reads the four bytes straight, with no alignment needed.
// Otherwise they are assembled by shifts. Bytes 01 02 03 04 give 0x04030201.
inline std::uint32_t load_le32(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  } else {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
  }
}

// The shifts always give big-endian whatever the host, so bytes 01 02 03 04 give 0x01020304.
inline std::uint32_t load_be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
         std::uint32_t(p[3]);
}

inline std::uint64_t load_le64(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  } else {
    // The low half comes from the first four bytes.
    return std::uint64_t(load_le32(p)) | std::uint64_t(load_le32(p + 4)) << 32;
  }
}

// Writing byte by byte gives the same layout on any host.
inline void store_le32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}

inline void store_be32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v >> 24);
  p[1] = std::uint8_t(v >> 16);
  p[2] = std::uint8_t(v >> 8);
  p[3] = std::uint8_t(v);
}

inline void store_le64(std::uint8_t* p, std::uint64_t v) {
  // The low 32 bits go to p and the high 32 bits to p+4.
  store_le32(p, std::uint32_t(v));
  store_le32(p + 4, std::uint32_t(v >> 32));
}

inline void store_be64(std::uint8_t* p, std::uint64_t v) {
  // The high half goes first, so the most significant byte lands at p.
  store_be32(p, std::uint32_t(v >> 32));
  store_be32(p + 4, std::uint32_t(v));
}

// Reads count words at a 4-byte stride; p must hold 4*count bytes.
inline void load_le32(std::uint32_t* out, const std::uint8_t* p, int count) {
  for (int i = 0; i < count; ++i) out[i] = load_le32(p + 4 * i);
}

inline void store_le32(std::uint8_t* p, const std::uint32_t* in, int count) {
  for (int i = 0; i < count; ++i) store_le32(p + 4 * i, in[i]);
}

// std::rotl takes n modulo 32, and a negative n turns the other way.
constexpr std::uint32_t rotl(std::uint32_t v, int n) { return std::rotl(v, n); }
constexpr std::uint32_t rotr(std::uint32_t v, int n) { return std::rotr(v, n); }

}  // namespace rpc::hash_words
