#include "crypto/hashes/hash_square.h"

#include <array>

#include "crypto/hashes/hash_words.h"

namespace rpc {

using namespace hash_words;

// Known answer: the library's own value; no other implementation is at hand to check it by.
RPC_DEFINE_HASH_CLASS(TROHash_Square, TROHash, "abc", "931B73D1A404F6F18880068056F6FC12")

namespace square_cipher {

namespace {

constexpr std::uint8_t sbox[256] = {
#include "crypto/hashes/square_sbox.inc"
};

// Multiplication in GF(2^8) modulo x^8+x^7+x^6+x^5+x^4+x^2+1.
constexpr std::uint8_t gf_mul(std::uint8_t a, std::uint8_t b) {
  unsigned r = 0, x = a;
  for (; b != 0; b >>= 1) {
    if (b & 1) r ^= x;
    x <<= 1;
    if (x & 0x100) x ^= 0x1F5;
  }
  return static_cast<std::uint8_t>(r);
}

// The round table: substitution and the row mixing with (2, 1, 1, 3) in one lookup; the
// tables of the other three rows are rotations of it.
constexpr std::array<std::uint32_t, 256> make_round_table() {
  std::array<std::uint32_t, 256> t{};
  for (int x = 0; x < 256; ++x) {
    const std::uint8_t s = sbox[x];
    t[x] = std::uint32_t(gf_mul(s, 2)) << 24 | std::uint32_t(s) << 16 | std::uint32_t(s) << 8 | gf_mul(s, 3);
  }
  return t;
}
constexpr std::array<std::uint32_t, 256> round_table = make_round_table();

// The linear mixing theta on one round key (rows are big-endian words).
void theta(std::uint32_t (&row)[4]) {
  static constexpr std::uint8_t g[4][4] = {{2, 1, 1, 3}, {3, 2, 1, 1}, {1, 3, 2, 1}, {1, 1, 3, 2}};
  for (std::uint32_t& w : row) {
    std::uint32_t out = 0;
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k)
        out ^= std::uint32_t(gf_mul(static_cast<std::uint8_t>(w >> (24 - 8 * k)), g[k][j])) << (24 - 8 * j);
    w = out;
  }
}

inline std::uint32_t byte_of(std::uint32_t w, int j) { return (w >> (24 - 8 * j)) & 0xFF; }

}  // namespace

void expand_key(const std::uint8_t* key, RoundKeys& keys) {
  auto& k = keys.words;
  for (int i = 0; i < 4; ++i) k[0][i] = load_be32(key + 4 * i);
  for (int t = 1; t <= 8; ++t) {
    k[t][0] = k[t - 1][0] ^ rotl(k[t - 1][3], 8) ^ (0x01000000u << (t - 1));
    k[t][1] = k[t - 1][1] ^ k[t][0];
    k[t][2] = k[t - 1][2] ^ k[t][1];
    k[t][3] = k[t - 1][3] ^ k[t][2];
  }
  // Each round starts with theta. The state is carried one theta ahead (theta is linear), so
  // theta moves into round keys 0-7 and a round is one table lookup per byte.
  for (int t = 0; t < 8; ++t) theta(k[t]);
}

void encrypt_block(const RoundKeys& keys, const std::uint8_t* in, std::uint8_t* out) {
  const auto& k = keys.words;
  std::uint32_t text[4], temp[4];
  for (int i = 0; i < 4; ++i) text[i] = load_be32(in + 4 * i) ^ k[0][i];
  for (int r = 1; r < 8; ++r) {
    for (int j = 0; j < 4; ++j)
      temp[j] = round_table[byte_of(text[0], j)] ^ rotr(round_table[byte_of(text[1], j)], 8) ^
                rotr(round_table[byte_of(text[2], j)], 16) ^ rotr(round_table[byte_of(text[3], j)], 24) ^
                k[r][j];
    for (int j = 0; j < 4; ++j) text[j] = temp[j];
  }
  // The last round: substitution and transposition only.
  for (int j = 0; j < 4; ++j)
    temp[j] = (std::uint32_t(sbox[byte_of(text[0], j)]) << 24 | std::uint32_t(sbox[byte_of(text[1], j)]) << 16 |
               std::uint32_t(sbox[byte_of(text[2], j)]) << 8 | sbox[byte_of(text[3], j)]) ^
              k[8][j];
  for (int j = 0; j < 4; ++j) store_be32(out + 4 * j, temp[j]);
}

}  // namespace square_cipher

TROHash_Square::~TROHash_Square() { secure_fill(m_digest, 0); }

void TROHash_Square::Init() {
  secure_fill(m_digest, 0);
  m_feeder.reset();
  TROHash::Init();
}

void TROHash_Square::transform(const std::uint8_t* block) {
  square_cipher::RoundKeys keys;
  square_cipher::expand_key(m_digest, keys);
  std::uint8_t m[16], e[16];
  std::memcpy(m, block, 16);
  square_cipher::encrypt_block(keys, m, e);
  for (int i = 0; i < 16; ++i) m_digest[i] ^= static_cast<std::uint8_t>(e[i] ^ m[i]);
  secure_fill({reinterpret_cast<std::uint8_t*>(&keys), sizeof keys}, 0);
}

void TROHash_Square::Update(const void* data, std::int64_t size) {
  if (size <= 0) return;
  m_feeder.feed(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size),
                [this](const std::uint8_t* block) { transform(block); });
}

void TROHash_Square::Finish() {
  std::uint8_t count[8];
  store_be64(count, m_feeder.count() << 3);
  m_feeder.pad(0x80, count, sizeof count, [this](const std::uint8_t* block) { transform(block); });
  m_feeder.reset();
  TROHash::Finish();
}

}  // namespace rpc
