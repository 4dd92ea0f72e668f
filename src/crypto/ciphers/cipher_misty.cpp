// MISTY1: eight Feistel rounds of the FO function (itself three rounds of FI over the S-boxes
// S7 and S9) with the FL layer every second round, on big-endian words.
#include "crypto/ciphers/cipher_misty.h"

#include "crypto/ciphers/cipher_words.h"

namespace rpc {

using namespace cipher_words;

namespace {

// S7 holds 7-bit values and S9 holds 9-bit values, indexed by a 7-bit and a 9-bit input
// respectively.
struct Boxes {
  std::uint8_t s7[128];
  std::uint16_t s9[512];
};
constexpr Boxes boxes = {
#include "crypto/ciphers/misty_sboxes.inc"
};

// The 16-bit input splits into its top 9 and low 7 bits: 0xABCD gives d9 = 0x157 and d7 = 0x4D.
// The key's top 7 bits then go into d7 and its low 9 bits into d9.
inline std::uint32_t fi(std::uint32_t in, std::uint32_t key) {
  std::uint32_t d9 = in >> 7, d7 = in & 0x7F;
  d9 = boxes.s9[d9] ^ d7;
  // The mask keeps d7 at 7 bits once d9 is XORed in.
  d7 = (boxes.s7[d7] ^ d9) & 0x7F;
  d7 ^= key >> 9;
  d9 ^= key & 0x1FF;
  d9 = boxes.s9[d9] ^ d7;
  return d7 << 9 | d9;
}

// Round k reads KO words from ek[0..7] and KI words from ek[8..15]. For k = 0 these are ek[0],
// ek[13], ek[2], ek[9], ek[7], ek[11] and ek[4] in turn.
inline std::uint32_t fo(std::uint32_t in, const std::uint32_t* ek, int k) {
  std::uint32_t t0 = in >> 16, t1 = in & 0xFFFF;
  t0 ^= ek[k];
  t0 = fi(t0, ek[(k + 5) % 8 + 8]);
  t0 ^= t1;
  t1 ^= ek[(k + 2) % 8];
  t1 = fi(t1, ek[(k + 1) % 8 + 8]);
  t1 ^= t0;
  t0 ^= ek[(k + 7) % 8];
  t0 = fi(t0, ek[(k + 3) % 8 + 8]);
  t0 ^= t1;
  t1 ^= ek[(k + 4) % 8];
  return t1 << 16 | t0;
}

// Even k = 2 uses ek[1] and ek[15]; odd k = 3 uses ek[11] and ek[5].
inline std::uint32_t fl(std::uint32_t in, const std::uint32_t* ek, int k) {
  std::uint32_t d0 = in >> 16, d1 = in & 0xFFFF;
  if (k % 2 == 0) {
    d1 ^= d0 & ek[k / 2];
    d0 ^= d1 | ek[(k / 2 + 6) % 8 + 8];
  } else {
    d1 ^= d0 & ek[((k - 1) / 2 + 2) % 8 + 8];
    d0 ^= d1 | ek[((k - 1) / 2 + 4) % 8];
  }
  return d0 << 16 | d1;
}

// It uses the same subkeys as fl, but the OR step is undone before the AND step.
inline std::uint32_t fl_inverse(std::uint32_t in, const std::uint32_t* ek, int k) {
  std::uint32_t d0 = in >> 16, d1 = in & 0xFFFF;
  if (k % 2 == 0) {
    d0 ^= d1 | ek[(k / 2 + 6) % 8 + 8];
    d1 ^= d0 & ek[k / 2];
  } else {
    d0 ^= d1 | ek[((k - 1) / 2 + 4) % 8];
    d1 ^= d0 & ek[((k - 1) / 2 + 2) % 8 + 8];
  }
  return d0 << 16 | d1;
}

}  // namespace

RPC_DEFINE_CIPHER_CLASS(TROCipher_Misty, TROCipher, "00112233445566778899AABBCCDDEEFF",
                        "0123456789ABCDEF", "8B1DA5F56AB3D07C")

void TROCipher_Misty::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  KeyBuffer<16> k(PrepareInit(key));
  std::uint32_t* ek = ContextAs<std::uint32_t>();
  // Key words are big-endian pairs of bytes 2i and 2i + 1.
  for (int i = 0; i < 8; ++i) ek[i] = std::uint32_t(k[2 * i] << 8 | k[2 * i + 1]);
  for (int i = 0; i < 8; ++i) {
    // Word i is keyed by the next key word, which for i = 7 wraps to ek[0].
    ek[i + 8] = fi(ek[i], ek[(i + 1) % 8]);
    ek[i + 16] = ek[i + 8] & 0x1FF;
    ek[i + 24] = ek[i + 8] >> 9;
  }
  FinishInit(iv);
}

void TROCipher_Misty::EncryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* ek = ContextAs<std::uint32_t>();
  std::uint32_t d0 = load_be32(block.data()), d1 = load_be32(block.data() + 4);
  // Each pass covers two Feistel rounds, with FL layers indexed 0 to 7 here and 8 and 9 below.
  for (int r = 0; r < 8; r += 2) {
    d0 = fl(d0, ek, r);
    d1 = fl(d1, ek, r + 1);
    d1 ^= fo(d0, ek, r);
    d0 ^= fo(d1, ek, r + 1);
  }
  d0 = fl(d0, ek, 8);
  d1 = fl(d1, ek, 9);
  // The halves leave in swapped order.
  store_be32(block.data(), d1);
  store_be32(block.data() + 4, d0);
}

void TROCipher_Misty::DecryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* ek = ContextAs<std::uint32_t>();
  std::uint32_t d1 = load_be32(block.data()), d0 = load_be32(block.data() + 4);
  d0 = fl_inverse(d0, ek, 8);
  d1 = fl_inverse(d1, ek, 9);
  // r runs 6, 4, 2, 0, undoing the round pairs last first.
  for (int r = 6; r >= 0; r -= 2) {
    d0 ^= fo(d1, ek, r + 1);
    d1 ^= fo(d0, ek, r);
    d0 = fl_inverse(d0, ek, r);
    d1 = fl_inverse(d1, ek, r + 1);
  }
  store_be32(block.data(), d0);
  store_be32(block.data() + 4, d1);
}

}  // namespace rpc
