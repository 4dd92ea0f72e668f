// 3-Way: eleven rounds of key and constant addition, the linear mixing theta, the bit shifts
// pi and the nonlinear step gamma, then a final addition and theta. Decryption is the same
// routine on the bit-reversed block with the inverse key and its own constants.
#include "crypto/ciphers/cipher_3way.h"

#include "crypto/ciphers/cipher_words.h"

namespace rpc {

using namespace cipher_words;

namespace {

constexpr int rounds = 11;

struct Schedule {
  std::uint32_t key[3];
  std::uint32_t inverse_key[3];
  std::uint32_t encrypt_constants[12];
  std::uint32_t decrypt_constants[12];
};
static_assert(sizeof(Schedule) == TROCipher_3Way::sizes.context);

inline std::uint32_t reverse_bits(std::uint32_t v) {
  v = (v >> 1 & 0x55555555) | (v & 0x55555555) << 1;
  v = (v >> 2 & 0x33333333) | (v & 0x33333333) << 2;
  v = (v >> 4 & 0x0F0F0F0F) | (v & 0x0F0F0F0F) << 4;
  return __builtin_bswap32(v);
}

// Reverses the 96 bits of the state: the word order and the bits within each word.
inline void mu(std::uint32_t* a) {
  const std::uint32_t a0 = reverse_bits(a[2]), a2 = reverse_bits(a[0]);
  a[0] = a0;
  a[1] = reverse_bits(a[1]);
  a[2] = a2;
}

inline void gamma(std::uint32_t* a) {
  const std::uint32_t b0 = a[0] ^ (a[1] | ~a[2]);
  const std::uint32_t b1 = a[1] ^ (a[2] | ~a[0]);
  const std::uint32_t b2 = a[2] ^ (a[0] | ~a[1]);
  a[0] = b0;
  a[1] = b1;
  a[2] = b2;
}

// theta, the linear mixing: each bit becomes the XOR of itself and of bits at fixed distances
// in the three words. Written with the common part c shared by the three words.
inline void theta(std::uint32_t* a) {
  std::uint32_t c = a[0] ^ a[1] ^ a[2];
  c = rotl(c, 16) ^ rotl(c, 8);
  const std::uint32_t b0 = (a[0] << 24) ^ (a[2] >> 8) ^ (a[1] << 8) ^ (a[0] >> 24);
  const std::uint32_t b1 = (a[1] << 24) ^ (a[0] >> 8) ^ (a[2] << 8) ^ (a[1] >> 24);
  a[0] ^= c ^ b0;
  a[1] ^= c ^ b1;
  a[2] ^= c ^ (b0 >> 16) ^ (b1 << 16);
}

inline void rho(std::uint32_t* a) {
  theta(a);
  a[0] = rotr(a[0], 10);  // pi 1
  a[2] = rotl(a[2], 1);
  gamma(a);
  a[0] = rotl(a[0], 1);  // pi 2
  a[2] = rotr(a[2], 10);
}

void make_constants(std::uint32_t start, std::uint32_t* out) {
  for (int i = 0; i <= rounds; ++i) {
    out[i] = start;
    start <<= 1;
    if (start & 0x10000) start ^= 0x11011;
  }
}

void crypt(std::uint32_t* a, const std::uint32_t* k, const std::uint32_t* constants) {
  for (int i = 0; i < rounds; ++i) {
    a[0] ^= k[0] ^ (constants[i] << 16);
    a[1] ^= k[1];
    a[2] ^= k[2] ^ constants[i];
    rho(a);
  }
  a[0] ^= k[0] ^ (constants[rounds] << 16);
  a[1] ^= k[1];
  a[2] ^= k[2] ^ constants[rounds];
  theta(a);
}

}  // namespace

RPC_DEFINE_CIPHER_CLASS(TROCipher_3Way, TROCipher, "000000000000000000000000",
                        "010000000100000001000000", "6EC75940C49DAE83F7EC21AD")

void TROCipher_3Way::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  KeyBuffer<12> k(PrepareInit(key));
  auto& s = *ContextAs<Schedule>();
  for (int i = 0; i < 3; ++i) s.key[i] = s.inverse_key[i] = load_le32(k.data() + 4 * i);
  theta(s.inverse_key);
  mu(s.inverse_key);
  make_constants(0x0B0B, s.encrypt_constants);
  make_constants(0xB1B1, s.decrypt_constants);
  FinishInit(iv);
}

void TROCipher_3Way::EncryptBlock(std::span<std::uint8_t> block) {
  const auto& s = *ContextAs<Schedule>();
  std::uint32_t a[3] = {load_le32(block.data()), load_le32(block.data() + 4), load_le32(block.data() + 8)};
  crypt(a, s.key, s.encrypt_constants);
  for (int i = 0; i < 3; ++i) store_le32(block.data() + 4 * i, a[i]);
}

void TROCipher_3Way::DecryptBlock(std::span<std::uint8_t> block) {
  const auto& s = *ContextAs<Schedule>();
  std::uint32_t a[3] = {load_le32(block.data()), load_le32(block.data() + 4), load_le32(block.data() + 8)};
  mu(a);
  crypt(a, s.inverse_key, s.decrypt_constants);
  mu(a);
  for (int i = 0; i < 3; ++i) store_le32(block.data() + 4 * i, a[i]);
}

}  // namespace rpc
