#include "crypto/hashes/hash_checksum.h"

#include <array>

#include "crypto/formats/wipe.h"
#include "crypto/hashes/hash_words.h"

namespace rpc {

using namespace hash_words;

RPC_DEFINE_HASH_CLASS(TROHash_XOR16, TROChecksum)
RPC_DEFINE_HASH_CLASS(TROHash_XOR32, TROChecksum)
RPC_DEFINE_HASH_CLASS(TROHash_CRC16_CCITT, TROHash_XOR16)
RPC_DEFINE_HASH_CLASS(TROhash_CRC16_Standard, TROHash_XOR16)
RPC_DEFINE_HASH_CLASS(TROHash_CRC32, TROHash_XOR32)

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

// Sixteen tables for CRC-32: table[k][b] is the CRC of byte b followed by k zero bytes, so
// sixteen input bytes are folded in with sixteen independent lookups.
using Crc32Tables = std::array<std::array<std::uint32_t, 256>, 16>;

constexpr Crc32Tables make_crc32_tables() {
  Crc32Tables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    t[0][i] = crc;
  }
  for (std::size_t k = 1; k < 16; ++k)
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

void TROHash_CRC32::Update(const void* data, std::int64_t size) {
  if (size <= 0) return;
  const auto* p = static_cast<const std::uint8_t*>(data);
  auto n = static_cast<std::size_t>(size);
  std::uint32_t s = state();
  const auto& t = crc32_tables;
  for (; n >= 16; p += 16, n -= 16) {
    const std::uint32_t a = s ^ load_le32(p);
    const std::uint32_t b = load_le32(p + 4);
    const std::uint32_t c = load_le32(p + 8);
    const std::uint32_t d = load_le32(p + 12);
    s = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
        t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
        t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
        t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
  }
  for (; n > 0; ++p, --n) s = (s >> 8) ^ t[0][(s ^ *p) & 0xFF];
  set_state(s);
}

void TROHash_CRC32::Finish() {
  set_state(~state());
  TROHash::Finish();
}

}  // namespace rpc
