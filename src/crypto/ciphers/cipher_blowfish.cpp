// Blowfish: 16 Feistel rounds on big-endian words, the P-array and S-boxes starting from the
// hexadecimal digits of pi.
#include "crypto/ciphers/cipher_blowfish.h"

#include <cstring>

#include "crypto/ciphers/cipher_texts.h"
#include "crypto/ciphers/cipher_words.h"

namespace rpc {

using namespace cipher_words;

namespace {

constexpr std::uint32_t pi_words[18 + 4 * 256] = {
#include "crypto/ciphers/pi_words.inc"
};

// Field order matters: the memcpy in Init fills p and then s straight from pi_words, which holds
// the 18 P words before the 1024 S-box words.
struct Schedule {
  std::uint32_t p[18];
  std::uint32_t s[4][256];
};
static_assert(sizeof(Schedule) == TROCipher_Blowfish::sizes.context);

// S-box 0 is indexed by the top byte of x and S-box 3 by the low byte; the results are mixed with
// wrapping 32-bit addition and XOR.
inline std::uint32_t f(const Schedule& k, std::uint32_t x) {
  return ((k.s[0][byte3(x)] + k.s[1][byte2(x)]) ^ k.s[2][byte1(x)]) + k.s[3][byte0(x)];
}

inline void encrypt(const Schedule& k, std::uint32_t& l, std::uint32_t& r) {
  // Each pass runs two rounds and changes the halves in turn instead of swapping them. After 16
  // rounds, P[16] and P[17] whiten the halves and the swap gives the output order.
  for (int i = 0; i < 16; i += 2) {
    l ^= k.p[i];
    r ^= f(k, l);
    r ^= k.p[i + 1];
    l ^= f(k, r);
  }
  l ^= k.p[16];
  r ^= k.p[17];
  std::swap(l, r);
}

inline void decrypt(const Schedule& k, std::uint32_t& l, std::uint32_t& r) {
  // Walks P from 17 down to 2 in the same two-round shape, then uses P[1] and P[0], so it undoes
  // encrypt.
  for (int i = 17; i > 1; i -= 2) {
    l ^= k.p[i];
    r ^= f(k, l);
    r ^= k.p[i - 1];
    l ^= f(k, r);
  }
  l ^= k.p[1];
  r ^= k.p[0];
  std::swap(l, r);
}

}  // namespace

RPC_DEFINE_CIPHER_CLASS(TROCipher_Blowfish, TROCipher, "0000000000000000", "0000000000000000", "4EF997456198DD78")

void TROCipher_Blowfish::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  key = PrepareInit(key);
  if (key.empty())
    RaiseCipherError(cipher_error_key_size, format(cipher_texts::empty_key, {ClassName()}));
  auto& k = *ContextAs<Schedule>();
  std::memcpy(&k, pi_words, sizeof k);
  std::size_t at = 0;
  // Key bytes wrap by the modulo: a 3-byte key a b c gives P[0] the word abca and P[1] bcab.
  for (std::uint32_t& p : k.p) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
      word = word << 8 | key[at];
      at = (at + 1) % key.size();
    }
    p ^= word;
  }
  // l and r carry over through all 521 encryptions (9 for P, 512 for the S-boxes). Each one uses
  // the entries already replaced, so this order cannot change.
  std::uint32_t l = 0, r = 0;
  for (int i = 0; i < 18; i += 2) {
    encrypt(k, l, r);
    k.p[i] = l;
    k.p[i + 1] = r;
  }
  for (auto& box : k.s)
    for (int i = 0; i < 256; i += 2) {
      encrypt(k, l, r);
      box[i] = l;
      box[i + 1] = r;
    }
  FinishInit(iv);
}

void TROCipher_Blowfish::EncryptBlock(std::span<std::uint8_t> block) {
  std::uint32_t l = load_be32(block.data()), r = load_be32(block.data() + 4);
  encrypt(*ContextAs<Schedule>(), l, r);
  store_be32(block.data(), l);
  store_be32(block.data() + 4, r);
}

void TROCipher_Blowfish::DecryptBlock(std::span<std::uint8_t> block) {
  std::uint32_t l = load_be32(block.data()), r = load_be32(block.data() + 4);
  decrypt(*ContextAs<Schedule>(), l, r);
  store_be32(block.data(), l);
  store_be32(block.data() + 4, r);
}

}  // namespace rpc
