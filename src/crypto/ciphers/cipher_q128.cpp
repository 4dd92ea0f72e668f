// Q128: each step XORs one word with a table word, chosen by the low ten bits of its
// neighbour, plus a key word, and rotates the neighbour by ten bits. The key expansion runs
// the same steps without key words, rotating the other way.
#include "crypto/ciphers/cipher_q128.h"

#include "crypto/ciphers/cipher_words.h"

namespace rpc {

using namespace cipher_words;

namespace {

constexpr std::uint32_t ftab[1024] = {
#include "crypto/ciphers/q128_table.inc"
};

inline std::uint32_t f(std::uint32_t x) { return ftab[x & 0x3FF]; }

// The four words of a block or key, little-endian.
struct Words {
  explicit Words(const std::uint8_t* p) {
    for (int n = 0; n < 4; ++n) w[n] = load_le32(p + 4 * n);
  }
  void store(std::uint8_t* p) const {
    for (int n = 0; n < 4; ++n) store_le32(p + 4 * n, w[n]);
  }
  std::uint32_t w[4];
};

}  // namespace

RPC_DEFINE_CIPHER_CLASS(TROCipher_Q128, TROCipher, "0123456789ABCDEFFEDCBA9876543210",
                        "00112233445566778899AABBCCDDEEFF",
                        "209754598FBED120680ACF701C290FA0")

std::span<const std::uint32_t, 1024> TROCipher_Q128::Table() { return std::span<const std::uint32_t, 1024>(ftab); }

void TROCipher_Q128::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  const KeyBuffer<16> k(PrepareInit(key));
  Words b(k.data());
  std::uint32_t* e = ContextAs<std::uint32_t>();
  // 19 passes; the first three only stir the key.
  for (int pass = 0; pass < 19; ++pass) {
    for (int n = 0; n < 4; ++n) {
      b.w[(n + 1) & 3] ^= f(b.w[n]);
      b.w[n] = rotr(b.w[n], 10);
    }
    if (pass >= 3)
      for (int n = 0; n < 4; ++n) *e++ = b.w[n];
  }
  secure_fill(b.w, 0, sizeof b.w);
  FinishInit(iv);
}

void TROCipher_Q128::EncryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* e = ContextAs<std::uint32_t>();
  Words b(block.data());
  for (int round = 0; round < 16; ++round, e += 4)
    for (int n = 0; n < 4; ++n) {
      b.w[(n + 1) & 3] ^= f(b.w[n]) + e[n];
      b.w[n] = rotl(b.w[n], 10);
    }
  b.store(block.data());
}

void TROCipher_Q128::DecryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* e = ContextAs<std::uint32_t>() + 64;
  Words b(block.data());
  for (int round = 0; round < 16; ++round) {
    e -= 4;
    for (int n = 3; n >= 0; --n) {
      b.w[n] = rotr(b.w[n], 10);
      b.w[(n + 1) & 3] ^= f(b.w[n]) + e[n];
    }
  }
  b.store(block.data());
}

}  // namespace rpc
