// Twofish: the q permutations built from their nibble tables, the MDS and RS matrices over
// GF(2^8), the h function, and full key-dependent S-boxes computed once per key.
#include "crypto/ciphers/cipher_twofish.h"

#include <array>

#include "crypto/ciphers/cipher_words.h"

namespace rpc {

using namespace cipher_words;

namespace {

using Nibbles = std::array<std::array<std::uint8_t, 16>, 4>;

constexpr Nibbles q0_t{{
    {0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
    {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
    {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
    {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA},
}};
constexpr Nibbles q1_t{{
    {0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
    {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
    {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
    {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA},
}};

constexpr std::uint8_t ror4(std::uint8_t x) { return std::uint8_t(((x >> 1) | (x << 3)) & 0xF); }

constexpr std::array<std::uint8_t, 256> make_q(const Nibbles& t) {
  std::array<std::uint8_t, 256> q{};
  for (int x = 0; x < 256; ++x) {
    std::uint8_t a = std::uint8_t(x >> 4), b = std::uint8_t(x & 0xF);
    std::uint8_t a1 = a ^ b, b1 = std::uint8_t(a ^ ror4(b) ^ ((8 * a) & 0xF));
    a = t[0][a1], b = t[1][b1];
    std::uint8_t a2 = a ^ b, b2 = std::uint8_t(a ^ ror4(b) ^ ((8 * a) & 0xF));
    a = t[2][a2], b = t[3][b2];
    q[x] = std::uint8_t(b << 4 | a);
  }
  return q;
}

constexpr std::array<std::uint8_t, 256> q0 = make_q(q0_t);
constexpr std::array<std::uint8_t, 256> q1 = make_q(q1_t);

constexpr std::uint8_t gf_mul(std::uint8_t a, std::uint8_t b, unsigned poly) {
  unsigned p = 0, x = a;
  for (; b; b >>= 1) {
    if (b & 1) p ^= x;
    x <<= 1;
    if (x & 0x100) x ^= poly;
  }
  return std::uint8_t(p);
}

constexpr unsigned mds_poly = 0x169;  // x^8 + x^6 + x^5 + x^3 + 1
constexpr unsigned rs_poly = 0x14D;   // x^8 + x^6 + x^3 + x^2 + 1

constexpr std::uint8_t mds[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B}, {0x5B, 0xEF, 0xEF, 0x01}, {0xEF, 0x5B, 0x01, 0xEF}, {0xEF, 0x01, 0xEF, 0x5B}};
constexpr std::uint8_t rs[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                                   {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                                   {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                                   {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};

// Column j of the MDS matrix times byte y, as a little-endian word.
constexpr std::uint32_t mds_column(int j, std::uint8_t y) {
  std::uint32_t w = 0;
  for (int i = 0; i < 4; ++i) w |= std::uint32_t(gf_mul(mds[i][j], y, mds_poly)) << (8 * i);
  return w;
}

// Input byte j of the h function through its chain of q permutations, with the key words
// `l` (k of them) mixed in between; the MDS step follows separately.
std::uint8_t h_byte(int j, std::uint8_t y, const std::uint32_t* l, int k) {
  auto lb = [&](int m) { return std::uint8_t(l[m] >> (8 * j)); };
  auto q = [](bool one, std::uint8_t v) { return one ? q1[v] : q0[v]; };
  // Per byte position: does each stage use q1 (else q0)?
  static constexpr bool stage4[4] = {true, false, false, true};   // only for 4 key words
  static constexpr bool stage3[4] = {true, true, false, false};   // for 3 or 4 key words
  static constexpr bool stage2[4] = {false, true, false, true};
  static constexpr bool stage1[4] = {false, false, true, true};
  static constexpr bool stage0[4] = {true, false, true, false};
  if (k == 4) y = q(stage4[j], y) ^ lb(3);
  if (k >= 3) y = q(stage3[j], y) ^ lb(2);
  y = q(stage2[j], y) ^ lb(1);
  y = q(stage1[j], y) ^ lb(0);
  return q(stage0[j], y);
}

std::uint32_t h(std::uint32_t x, const std::uint32_t* l, int k) {
  std::uint32_t z = 0;
  for (int j = 0; j < 4; ++j) z ^= mds_column(j, h_byte(j, std::uint8_t(x >> (8 * j)), l, k));
  return z;
}

struct Schedule {
  std::uint32_t k[40];
  std::uint32_t s[4][256];  // S-box j merged with MDS column j
};
static_assert(sizeof(Schedule) == TROCipher_Twofish::sizes.context);

inline std::uint32_t g(const Schedule& c, std::uint32_t x) {
  return c.s[0][byte0(x)] ^ c.s[1][byte1(x)] ^ c.s[2][byte2(x)] ^ c.s[3][byte3(x)];
}

}  // namespace

// Known answer: the library's odd-subkey rule at work (published Twofish gives 9F589F5C...).
RPC_DEFINE_CIPHER_CLASS(TROCipher_Twofish, TROCipher, "00000000000000000000000000000000",
                        "00000000000000000000000000000000", "9CCCA731B3D900D85D912173155BA26D")

void TROCipher_Twofish::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  key = PrepareInit(key);
  const int k = key.size() <= 16 ? 2 : key.size() <= 24 ? 3 : 4;  // 64-bit key words
  KeyBuffer<32> padded(key);
  std::uint32_t even[4], odd[4], s[4];
  for (int i = 0; i < k; ++i) {
    even[i] = load_le32(padded.data() + 8 * i);
    odd[i] = load_le32(padded.data() + 8 * i + 4);
    std::uint32_t w = 0;
    for (int r = 0; r < 4; ++r) {
      std::uint8_t v = 0;
      for (int c = 0; c < 8; ++c) v ^= gf_mul(rs[r][c], padded[std::size_t(8 * i + c)], rs_poly);
      w |= std::uint32_t(v) << (8 * r);
    }
    s[k - 1 - i] = w;  // the S-box key words run in reverse order
  }
  auto& c = *ContextAs<Schedule>();
  constexpr std::uint32_t rho = 0x01010101;
  for (std::uint32_t i = 0; i < 20; ++i) {
    const std::uint32_t a = h(2 * i * rho, even, k);
    const std::uint32_t b = rotl(h((2 * i + 1) * rho, odd, k), 8);
    c.k[2 * i] = a + b;
    // Departure from published Twofish, kept on purpose: envelope peers using this cipher
    // derive the odd words from A + (B >> 1) where the published rule has A + 2B.
    c.k[2 * i + 1] = rotl(m_rule == OddSubkeyRule::published ? a + 2 * b : a + (b >> 1), 9);
  }
  for (int j = 0; j < 4; ++j)
    for (int x = 0; x < 256; ++x) c.s[j][x] = mds_column(j, h_byte(j, std::uint8_t(x), s, k));
  secure_fill(even, 0, sizeof even);
  secure_fill(odd, 0, sizeof odd);
  secure_fill(s, 0, sizeof s);
  FinishInit(iv);
}

void TROCipher_Twofish::EncryptBlock(std::span<std::uint8_t> block) {
  const Schedule& c = *ContextAs<Schedule>();
  std::uint8_t* const p = block.data();
  std::uint32_t r0 = load_le32(p) ^ c.k[0], r1 = load_le32(p + 4) ^ c.k[1];
  std::uint32_t r2 = load_le32(p + 8) ^ c.k[2], r3 = load_le32(p + 12) ^ c.k[3];
  // Two rounds a step, so the halves trade roles instead of places.
  for (int r = 0; r < 16; r += 2) {
    std::uint32_t t0 = g(c, r0), t1 = g(c, rotl(r1, 8));
    r2 = rotr(r2 ^ (t0 + t1 + c.k[2 * r + 8]), 1);
    r3 = rotl(r3, 1) ^ (t0 + 2 * t1 + c.k[2 * r + 9]);
    t0 = g(c, r2), t1 = g(c, rotl(r3, 8));
    r0 = rotr(r0 ^ (t0 + t1 + c.k[2 * r + 10]), 1);
    r1 = rotl(r1, 1) ^ (t0 + 2 * t1 + c.k[2 * r + 11]);
  }
  store_le32(p, r2 ^ c.k[4]);
  store_le32(p + 4, r3 ^ c.k[5]);
  store_le32(p + 8, r0 ^ c.k[6]);
  store_le32(p + 12, r1 ^ c.k[7]);
}

void TROCipher_Twofish::DecryptBlock(std::span<std::uint8_t> block) {
  const Schedule& c = *ContextAs<Schedule>();
  std::uint8_t* const p = block.data();
  std::uint32_t r2 = load_le32(p) ^ c.k[4], r3 = load_le32(p + 4) ^ c.k[5];
  std::uint32_t r0 = load_le32(p + 8) ^ c.k[6], r1 = load_le32(p + 12) ^ c.k[7];
  for (int r = 14; r >= 0; r -= 2) {
    std::uint32_t t0 = g(c, r2), t1 = g(c, rotl(r3, 8));
    r0 = rotl(r0, 1) ^ (t0 + t1 + c.k[2 * r + 10]);
    r1 = rotr(r1 ^ (t0 + 2 * t1 + c.k[2 * r + 11]), 1);
    t0 = g(c, r0), t1 = g(c, rotl(r1, 8));
    r2 = rotl(r2, 1) ^ (t0 + t1 + c.k[2 * r + 8]);
    r3 = rotr(r3 ^ (t0 + 2 * t1 + c.k[2 * r + 9]), 1);
  }
  store_le32(p, r0 ^ c.k[0]);
  store_le32(p + 4, r1 ^ c.k[1]);
  store_le32(p + 8, r2 ^ c.k[2]);
  store_le32(p + 12, r3 ^ c.k[3]);
}

}  // namespace rpc
