// Skipjack: 32 steps of the rules A and B over four 16-bit big-endian words, the G
// permutation being a four-round Feistel network on the F-table.
#include "crypto/ciphers/cipher_skipjack.h"

namespace rpc {

namespace {

constexpr std::uint8_t ftable[256] = {
#include "crypto/ciphers/skipjack_ftable.inc"
};

using Tables = std::uint8_t[10][256];

// G for step `k` (0-based): the key bytes 4k .. 4k+3 (mod 10) select the tables.
inline std::uint16_t g(const Tables& t, int k, std::uint16_t w) {
  std::uint8_t g1 = std::uint8_t(w >> 8), g2 = std::uint8_t(w);
  // With i = 4k the table indices wrap modulo 10: step 0 uses tables 0-3, step 1 tables 4-7 and
  // step 2 tables 8, 9, 0, 1, so the pattern repeats every five steps.
  const int i = 4 * k;
  g1 ^= t[i % 10][g2];
  g2 ^= t[(i + 1) % 10][g1];
  g1 ^= t[(i + 2) % 10][g2];
  g2 ^= t[(i + 3) % 10][g1];
  return std::uint16_t(g1 << 8 | g2);
}

inline std::uint16_t g_inverse(const Tables& t, int k, std::uint16_t w) {
  std::uint8_t g1 = std::uint8_t(w >> 8), g2 = std::uint8_t(w);
  const int i = 4 * k;
  // This undoes g's XORs in reverse order. Each XOR changes one byte using only the other,
  // still-unchanged byte, so repeating it with the same table restores that byte.
  g2 ^= t[(i + 3) % 10][g1];
  g1 ^= t[(i + 2) % 10][g2];
  g2 ^= t[(i + 1) % 10][g1];
  g1 ^= t[i % 10][g2];
  return std::uint16_t(g1 << 8 | g2);
}

// The words are big-endian: the first byte is the high byte of the word.
inline std::uint16_t load16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }
inline void store16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v >> 8);
  p[1] = std::uint8_t(v);
}

// Steps 1-8 and 17-24 follow rule A, the others rule B.
inline bool rule_a(int k) { return (k / 8) % 2 == 0; }

}  // namespace

RPC_DEFINE_CIPHER_CLASS(TROCipher_Skipjack, TROCipher, "00998877665544332211", "33221100DDCCBBAA", "2587CAE27A12D300")

void TROCipher_Skipjack::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  KeyBuffer<10> k(PrepareInit(key));
  auto& t = *reinterpret_cast<Tables*>(Context());
  for (int i = 0; i < 10; ++i)
    for (int x = 0; x < 256; ++x) t[i][x] = ftable[x ^ k[i]];
  FinishInit(iv);
}

void TROCipher_Skipjack::EncryptBlock(std::span<std::uint8_t> block) {
  const auto& t = *reinterpret_cast<const Tables*>(Context());
  std::uint8_t* p = block.data();
  std::uint16_t w1 = load16(p), w2 = load16(p + 2), w3 = load16(p + 4), w4 = load16(p + 6);
  for (int k = 0; k < 32; ++k) {
    // The counter is the 1-based step number: 1 for k = 0 and 32 for k = 31.
    const std::uint16_t counter = std::uint16_t(k + 1);
    if (rule_a(k)) {
      const std::uint16_t gw = g(t, k, w1);
      w1 = std::uint16_t(gw ^ w4 ^ counter);
      w4 = w3;
      w3 = w2;
      w2 = gw;
    } else {
      // The old w1 feeds both the new w3 and G, so it is kept before w1 takes w4.
      const std::uint16_t old1 = w1;
      w1 = w4;
      w4 = w3;
      w3 = std::uint16_t(old1 ^ w2 ^ counter);
      w2 = g(t, k, old1);
    }
  }
  store16(p, w1);
  store16(p + 2, w2);
  store16(p + 4, w3);
  store16(p + 6, w4);
}

void TROCipher_Skipjack::DecryptBlock(std::span<std::uint8_t> block) {
  const auto& t = *reinterpret_cast<const Tables*>(Context());
  std::uint8_t* p = block.data();
  std::uint16_t w1 = load16(p), w2 = load16(p + 2), w3 = load16(p + 4), w4 = load16(p + 6);
  // The steps run backwards from 31 to 0, each with the same counter and tables that encryption
  // used at that step.
  for (int k = 31; k >= 0; --k) {
    const std::uint16_t counter = std::uint16_t(k + 1);
    if (rule_a(k)) {
      // Rule A made w1 = G(w1) ^ w4 ^ counter and w2 = G(w1).
      const std::uint16_t old1 = g_inverse(t, k, w2), old4 = std::uint16_t(w1 ^ w2 ^ counter);
      w1 = old1;
      w2 = w3;
      w3 = w4;
      w4 = old4;
    } else {
      // Rule B made w2 = G(old w1) and w3 = old w1 ^ old w2 ^ counter. Inverting G recovers old
      // w1, which together with w3 and the counter gives old w2.
      const std::uint16_t old1 = g_inverse(t, k, w2);
      w2 = std::uint16_t(w3 ^ old1 ^ counter);
      w3 = w4;
      w4 = w1;
      w1 = old1;
    }
  }
  store16(p, w1);
  store16(p + 2, w2);
  store16(p + 4, w3);
  store16(p + 6, w4);
}

}  // namespace rpc
