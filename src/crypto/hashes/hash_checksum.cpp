#include "crypto/hashes/hash_checksum.h"

#include <array>

#include "crypto/formats/wipe.h"
#include "crypto/hashes/hash_words.h"

namespace rpc {

using namespace hash_words;

RPC_DEFINE_HASH_CLASS(TROHash_XOR16, TROChecksum, "abc", "2288")
RPC_DEFINE_HASH_CLASS(TROHash_XOR32, TROChecksum, "abc", "422F0C00")
RPC_DEFINE_HASH_CLASS(TROHash_CRC16_CCITT, TROHash_XOR16, "abc", "78D2")
RPC_DEFINE_HASH_CLASS(TROhash_CRC16_Standard, TROHash_XOR16, "abc", "3897")
RPC_DEFINE_HASH_CLASS(TROHash_CRC32, TROHash_XOR32, "abc", "C2412435")

namespace {

constexpr std::array<std::uint16_t, 256> make_crc16_msb_table(std::uint16_t poly) {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i << 8;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? (crc << 1) ^ poly : crc << 1;
    table[i] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> make_crc16_lsb_table(std::uint16_t reflected_poly) {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ reflected_poly : crc >> 1;
    table[i] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

// Eight tables for CRC-32: table[k][b] is the register for byte b followed by k zero bytes.
using Crc32Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Crc32Tables make_crc32_tables() {
  Crc32Tables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    t[0][i] = crc;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  return t;
}

constexpr auto crc16_ccitt_table = make_crc16_msb_table(0x1021);
constexpr auto crc16_arc_table = make_crc16_lsb_table(0xA001);
constexpr Crc32Tables crc32_tables = make_crc32_tables();

}  // namespace

TROHash_XOR16::~TROHash_XOR16() { secure_fill(m_digest, 0); }

std::uint16_t TROHash_XOR16::state() const {
  return static_cast<std::uint16_t>(m_digest[0] | m_digest[1] << 8);
}

void TROHash_XOR16::set_state(std::uint16_t value) {
  m_digest[0] = static_cast<std::uint8_t>(value);
  m_digest[1] = static_cast<std::uint8_t>(value >> 8);
}

void TROHash_XOR16::Init() {
  set_state(0);
  TROHash::Init();
}

void TROHash_XOR16::Update(const void* data, std::int64_t size) {
  if (size <= 0) return;
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint16_t s = state();
  for (std::int64_t i = 0; i < size; ++i) s = static_cast<std::uint16_t>(std::rotl(s, 5) ^ p[i]);
  set_state(s);
}

TROHash_XOR32::~TROHash_XOR32() { secure_fill(m_digest, 0); }

std::uint32_t TROHash_XOR32::state() const { return load_le32(m_digest); }

void TROHash_XOR32::set_state(std::uint32_t value) { store_le32(m_digest, value); }

void TROHash_XOR32::Init() {
  set_state(0);
  TROHash::Init();
}

void TROHash_XOR32::Update(const void* data, std::int64_t size) {
  if (size <= 0) return;
  const auto* p = static_cast<const std::uint8_t*>(data);
  auto n = static_cast<std::size_t>(size);
  std::uint32_t s = state();
  if (n & 1) {
    // The first pair overlaps the rest. A single byte has no partner in the data: the missing
    // byte counts as zero rather than reading past the caller's buffer.
    s ^= p[0] | (n > 1 ? std::uint32_t(p[1]) << 8 : 0u);
    ++p;
    --n;
  }
  for (std::size_t i = 0; i < n; i += 2) s = rotl(s, 5) ^ (p[i] | std::uint32_t(p[i + 1]) << 8);
  set_state(s);
}

void TROHash_CRC16_CCITT::Init() {
  set_state(0xFFFF);
  TROHash::Init();
}

void TROHash_CRC16_CCITT::Update(const void* data, std::int64_t size) {
  if (size <= 0) return;
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint16_t s = state();
  for (std::int64_t i = 0; i < size; ++i)
    s = static_cast<std::uint16_t>(((s << 8) | p[i]) ^ crc16_ccitt_table[s >> 8]);
  set_state(s);
}

void TROhash_CRC16_Standard::Init() {
  set_state(0);
  TROHash::Init();
}

void TROhash_CRC16_Standard::Update(const void* data, std::int64_t size) {
  if (size <= 0) return;
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint16_t s = state();
  for (std::int64_t i = 0; i < size; ++i)
    s = static_cast<std::uint16_t>((s >> 8) ^ crc16_arc_table[(s ^ p[i]) & 0xFF]);
  set_state(s);
}

void TROHash_CRC32::Init() {
  set_state(0xFFFFFFFF);
  TROHash::Init();
}

namespace {

// Slicing by eight: eight input bytes folded in with eight independent lookups.
inline std::uint32_t crc32_word(std::uint32_t s, const std::uint8_t* p) {
  const auto& t = crc32_tables;
  const std::uint32_t a = s ^ load_le32(p);
  const std::uint32_t b = load_le32(p + 4);
  return t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^
         t[3][b & 0xFF] ^ t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
}

inline std::uint32_t crc32_bytes(std::uint32_t s, const std::uint8_t* p, std::size_t n) {
  for (; n >= 8; p += 8, n -= 8) s = crc32_word(s, p);
  for (; n > 0; ++p, --n) s = (s >> 8) ^ crc32_tables[0][(s ^ *p) & 0xFF];
  return s;
}

// a * b modulo the polynomial, both in the register's bit order (bit 31 is x^0).
std::uint32_t crc32_multiply(std::uint32_t a, std::uint32_t b) {
  std::uint32_t product = 0;
  for (std::uint32_t m = 1u << 31; m != 0; m >>= 1) {
    if (a & m) product ^= b;
    b = (b & 1) ? (b >> 1) ^ 0xEDB88320u : b >> 1;
  }
  return product;
}

// x^(8 * bytes) modulo the polynomial: what running `bytes` zero bytes multiplies a register by.
std::uint32_t crc32_zeros_operator(std::uint64_t bytes) {
  std::uint32_t power = 1u << 23;  // x^8
  std::uint32_t result = 1u << 31;  // x^0
  for (; bytes != 0; bytes >>= 1) {
    if (bytes & 1) result = crc32_multiply(power, result);
    power = crc32_multiply(power, power);
  }
  return result;
}

}  // namespace

// A long buffer is cut into three parts whose registers are computed side by side (three
// independent dependency chains keep the processor's load units busy), then joined: the
// register over A then B is the register over A moved across |B| zero bytes, XOR the register
// over B from zero.
void TROHash_CRC32::Update(const void* data, std::int64_t size) {
  if (size <= 0) return;
  const auto* p = static_cast<const std::uint8_t*>(data);
  auto n = static_cast<std::size_t>(size);
  std::uint32_t s = state();
  constexpr std::size_t min_part = 1024;
  if (n >= 3 * min_part) {
    const std::size_t part = n / 3 / 8 * 8;
    const std::uint8_t* q = p + part;
    const std::uint8_t* r = q + part;
    std::uint32_t s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < part; i += 8) {
      s = crc32_word(s, p + i);
      s1 = crc32_word(s1, q + i);
      s2 = crc32_word(s2, r + i);
    }
    const std::uint32_t shift = crc32_zeros_operator(part);
    s = crc32_multiply(shift, crc32_multiply(shift, s) ^ s1) ^ s2;
    p += 3 * part;
    n -= 3 * part;
  }
  set_state(crc32_bytes(s, p, n));
}

void TROHash_CRC32::Finish() {
  set_state(~state());
  TROHash::Finish();
}

}  // namespace rpc
