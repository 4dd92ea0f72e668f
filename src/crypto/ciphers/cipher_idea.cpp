// IDEA: eight rounds of multiplication modulo 65537 (with 0 standing for 65536), addition
// modulo 65536 and XOR on four 16-bit big-endian words, and a final half round.
#include "crypto/ciphers/cipher_idea.h"

#include "crypto/ciphers/cipher_words.h"

namespace rpc {

namespace {

using Word = std::uint16_t;

inline Word mul(Word a, Word b) {
  if (a == 0) return Word(1 - b);  // 65536 * b mod 65537 = -b
  if (b == 0) return Word(1 - a);
  const std::uint32_t p = std::uint32_t(a) * b;
  const std::uint32_t lo = p & 0xFFFF, hi = p >> 16;
  return Word(lo - hi + (lo < hi ? 1 : 0));
}

// The multiplicative inverse modulo 65537, by exponentiation to 65535 (0 and 1 are their own).
Word mul_inverse(Word x) {
  if (x <= 1) return x;
  Word result = 1, base = x;
  for (std::uint32_t e = 65535; e; e >>= 1) {
    if (e & 1) result = mul(result, base);
    base = mul(base, base);
  }
  return result;
}

inline Word load16(const std::uint8_t* p) { return Word(p[0] << 8 | p[1]); }
inline void store16(std::uint8_t* p, Word v) {
  p[0] = std::uint8_t(v >> 8);
  p[1] = std::uint8_t(v);
}

void crypt(std::uint8_t* block, const Word* k) {
  Word x1 = load16(block), x2 = load16(block + 2), x3 = load16(block + 4), x4 = load16(block + 6);
  for (int round = 0; round < 8; ++round, k += 6) {
    x1 = mul(x1, k[0]);
    x2 = Word(x2 + k[1]);
    x3 = Word(x3 + k[2]);
    x4 = mul(x4, k[3]);
    const Word s3 = x3;
    x3 = mul(Word(x1 ^ x3), k[4]);
    const Word s2 = x2;
    x2 = mul(Word((x2 ^ x4) + x3), k[5]);
    x3 = Word(x3 + x2);
    x1 ^= x2;
    x4 ^= x3;
    x2 ^= s3;
    x3 ^= s2;
  }
  store16(block, mul(x1, k[0]));
  store16(block + 2, Word(x3 + k[1]));
  store16(block + 4, Word(x2 + k[2]));
  store16(block + 6, mul(x4, k[3]));
}

}  // namespace

RPC_DEFINE_CIPHER_CLASS(TROCipher_IDEA, TROCipher, "00010002000300040005000600070008",
                        "0000000100020003", "11FBED2B01986DE5")

void TROCipher_IDEA::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  KeyBuffer<16> k(PrepareInit(key));
  Word* e = ContextAs<Word>();
  Word* d = e + 52;
  // Encryption subkeys: the key as eight words, then the 128 bits rotated left by 25 each time.
  for (int i = 0; i < 8; ++i) e[i] = load16(k.data() + 2 * i);
  for (int i = 8; i < 52; ++i) {
    const int base = i / 8 * 8 - 8;
    e[i] = Word(e[base + (i + 1) % 8] << 9 | e[base + (i + 2) % 8] >> 7);
  }
  // Decryption subkeys: inverses in reverse order, with the additive pair exchanged in the
  // inner rounds.
  for (int round = 0; round <= 8; ++round) {
    const Word* src = e + 6 * (8 - round);
    Word* dst = d + 6 * round;
    dst[0] = mul_inverse(src[0]);
    const bool swap = round != 0 && round != 8;
    dst[1] = Word(-(swap ? src[2] : src[1]));
    dst[2] = Word(-(swap ? src[1] : src[2]));
    dst[3] = mul_inverse(src[3]);
    if (round < 8) {
      dst[4] = e[6 * (7 - round) + 4];
      dst[5] = e[6 * (7 - round) + 5];
    }
  }
  FinishInit(iv);
}

void TROCipher_IDEA::EncryptBlock(std::span<std::uint8_t> block) { crypt(block.data(), ContextAs<Word>()); }
void TROCipher_IDEA::DecryptBlock(std::span<std::uint8_t> block) { crypt(block.data(), ContextAs<Word>() + 52); }

}  // namespace rpc
