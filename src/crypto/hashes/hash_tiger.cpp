/*
 * Computes Tiger on the block and padding machinery inherited from TROHash_MD4, with three 64-bit
 * chaining words kept little-endian in m_digest. Transform runs the passes over eight
 * little-endian message words, stirring them with key_schedule between passes, and folds the
 * result back into the chaining words.
 */
#include "crypto/hashes/hash_tiger.h"

#include "crypto/hashes/hash_words.h"

namespace rpc {

using namespace hash_words;

RPC_DEFINE_HASH_CLASS(TROHash_Tiger, TROHash_MD4, "abc", "2AAB1484E8C158F2BFB8C5FF41B57A525129131C957B5F93")

namespace {

constexpr std::uint64_t sboxes[4][256] = {
#include "crypto/hashes/tiger_sboxes.inc"
};

inline void round(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c, std::uint64_t x, std::uint64_t mul) {
  c ^= x;
  // a loses the S-box values of c's even bytes (0, 2, 4, 6), and b gains those of its odd bytes
  // (1, 3, 5, 7), with the boxes taken in reverse order.
  a -= sboxes[0][c & 0xFF] ^ sboxes[1][(c >> 16) & 0xFF] ^ sboxes[2][(c >> 32) & 0xFF] ^
       sboxes[3][(c >> 48) & 0xFF];
  b += sboxes[3][(c >> 8) & 0xFF] ^ sboxes[2][(c >> 24) & 0xFF] ^ sboxes[1][(c >> 40) & 0xFF] ^
       sboxes[0][c >> 56];
  b *= mul;
}

inline void pass(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c, const std::uint64_t* x,
                 std::uint64_t mul) {
  // The roles of a, b and c rotate each round, so every word takes the message XOR three times a
  // pass, with one left over.
  round(a, b, c, x[0], mul);
  round(b, c, a, x[1], mul);
  round(c, a, b, x[2], mul);
  round(a, b, c, x[3], mul);
  round(b, c, a, x[4], mul);
  round(c, a, b, x[5], mul);
  round(a, b, c, x[6], mul);
  round(b, c, a, x[7], mul);
}

inline void key_schedule(std::uint64_t* x) {
  // Each step feeds the previous word into the next, so every message word depends on all the
  // others before the next pass.
  x[0] -= x[7] ^ 0xA5A5A5A5A5A5A5A5ull;
  x[1] ^= x[0];
  x[2] += x[1];
  x[3] -= x[2] ^ (~x[1] << 19);
  x[4] ^= x[3];
  x[5] += x[4];
  x[6] -= x[5] ^ (~x[4] >> 23);
  x[7] ^= x[6];
  x[0] += x[7];
  x[1] -= x[0] ^ (~x[7] << 19);
  x[2] ^= x[1];
  x[3] += x[2];
  x[4] -= x[3] ^ (~x[2] >> 23);
  x[5] ^= x[4];
  x[6] += x[5];
  x[7] -= x[6] ^ 0x0123456789ABCDEFull;
}

}  // namespace

void TROHash_Tiger::Init() {
  store_le64(m_digest, 0x0123456789ABCDEFull);
  store_le64(m_digest + 8, 0xFEDCBA9876543210ull);
  store_le64(m_digest + 16, 0xF096A5B4C3B2E187ull);
  m_feeder.reset();
  TROHash::Init();
}

// Tiger pads with 0x01 where the MD family has 0x80.
void TROHash_Tiger::Finish() {
  pad_message(0x01, false);
  TROHash::Finish();
}

void TROHash_Tiger::Transform(const std::uint8_t* block) {
  std::uint64_t x[8];
  for (int i = 0; i < 8; ++i) x[i] = load_le64(block + 8 * i);
  std::uint64_t a = load_le64(m_digest), b = load_le64(m_digest + 8), c = load_le64(m_digest + 16);
  const std::uint64_t a0 = a, b0 = b, c0 = c;
  // The first three passes use multipliers 5, 7 and 9 with the registers in rotated roles.
  pass(a, b, c, x, 5);
  key_schedule(x);
  pass(c, a, b, x, 7);
  key_schedule(x);
  pass(b, c, a, x, 9);
  // A pass beyond the third uses multiplier 9, and its rotation leaves (a, b, c) as (old c, old a,
  // old b). With m_rounds 4 one extra pass runs.
  for (int p = 3; p < m_rounds; ++p) {
    key_schedule(x);
    pass(a, b, c, x, 9);
    const std::uint64_t t = a;
    a = c;
    c = b;
    b = t;
  }
  // The feed-forward XORs a, subtracts the old b and adds the old c.
  store_le64(m_digest, a ^ a0);
  store_le64(m_digest + 8, b - b0);
  store_le64(m_digest + 16, c + c0);
}

}  // namespace rpc
