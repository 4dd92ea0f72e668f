// MARS: forward mixing, sixteen keyed rounds of the E function (eight forward, eight
// backward), backward mixing, with key addition on both ends.
#include "crypto/ciphers/cipher_mars.h"

#include <algorithm>

#include "crypto/ciphers/cipher_words.h"

namespace rpc {

using namespace cipher_words;

namespace {

// s0 reads the first 256 words and s1 the second 256, while the key schedule and the E function
// index all 512 by the low nine bits.
constexpr std::uint32_t sbox[512] = {
#include "crypto/ciphers/mars_sbox.inc"
};

inline std::uint32_t s0(std::uint32_t x) { return sbox[x & 0xFF]; }
inline std::uint32_t s1(std::uint32_t x) { return sbox[(x & 0xFF) + 256]; }
inline std::uint32_t rotl_var(std::uint32_t v, std::uint32_t n) { return rotl(v, int(n & 31)); }

}  // namespace

RPC_DEFINE_CIPHER_CLASS(TROCipher_Mars, TROCipher, "00000000000000000000000000000000",
                        "00000000000000000000000000000000", "DCC07B8DFB0738D6E30A22DFCF27E886")

void TROCipher_Mars::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  key = PrepareInit(key);
  // The published schedule takes 4 to 14 words: bytes past the 56th do not enter it.
  const std::size_t n = std::clamp<std::size_t>((key.size() + 3) / 4, 4, 14);
  KeyBuffer<56> bytes(key);
  std::uint32_t t[15]{};
  for (std::size_t i = 0; i < n; ++i) t[i] = load_le32(bytes.data() + 4 * i);
  // The word count follows the key words, and the rest stay zero. 20 key bytes put 5 in t[5],
  // while the same bytes plus four zeros leave t[5] zero and put 6 in t[6].
  t[n] = std::uint32_t(n);
  std::uint32_t* k = ContextAs<std::uint32_t>();
  for (std::uint32_t j = 0; j < 4; ++j) {
    for (std::uint32_t i = 0; i < 15; ++i) t[i] ^= rotl(t[(i + 8) % 15] ^ t[(i + 13) % 15], 3) ^ (4 * i + j);
    for (int stir = 0; stir < 4; ++stir)
      for (int i = 0; i < 15; ++i) t[i] = rotl(t[i] + sbox[t[(i + 14) % 15] & 511], 9);
    // Each pass writes k[10j] to k[10j + 9], taking t in the order 0, 4, 8, 12, 1, 5, 9, 13, 2, 6.
    for (int i = 0; i < 10; ++i) k[10 * j + i] = t[4 * i % 15];
  }
  // Multiplication subkeys must end in binary 11 and hold no long runs of equal bits.
  for (int i = 5; i < 37; i += 2) {
    std::uint32_t w = k[i] | 3;
    std::uint32_t m = (~w ^ (w << 1)) & (~w ^ (w >> 1)) & 0x7FFFFFFE;
    m &= m >> 1;
    m &= m >> 2;
    // A bit survives the three AND steps only where it and the seven bits above it were marked,
    // which happens inside a run of ten or more equal bits. The OR steps then spread it up over
    // those eight positions, so m covers the inner bits of each such run.
    m &= m >> 4;
    m |= m << 1;
    m |= m << 2;
    m |= m << 4;
    // Bits 0, 1 and 31 stay unmarked, so the forced low binary 11 survives the XOR below.
    m &= 0x7FFFFFFC;
    // One of the table words 265 to 268 is picked by the word's original low two bits, rotated by
    // the low five bits of the previous key word, and XORed in at the marked bits only.
    w ^= rotl_var(sbox[265 + (k[i] & 3)], k[i - 1]) & m;
    k[i] = w;
  }
  secure_fill(t, 0, sizeof t);
  FinishInit(iv);
}

namespace {

// The last stage of encryption, which decryption's inverted first stage also ends with.
void backward_mixing(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d) {
  for (int i = 0; i < 8; ++i) {
    if (i % 4 == 2) a -= d;
    if (i % 4 == 3) a -= b;
    b ^= s1(a);
    c -= s0(a >> 24);
    const std::uint32_t t = rotl(a, 24);
    d = (d - s1(a >> 16)) ^ s0(t);
    a = b; b = c; c = d; d = t;
  }
}

}  // namespace

void TROCipher_Mars::EncryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* k = ContextAs<std::uint32_t>();
  std::uint8_t* p = block.data();
  std::uint32_t a = load_le32(p) + k[0], b = load_le32(p + 4) + k[1], c = load_le32(p + 8) + k[2],
                d = load_le32(p + 12) + k[3], t;
  for (int i = 0; i < 8; ++i) {
    b = (b ^ s0(a)) + s1(a >> 8);
    c += s0(a >> 16);
    a = rotr(a, 24);
    d ^= s1(a);
    if (i % 4 == 0) a += d;
    if (i % 4 == 1) a += b;
    t = a; a = b; b = c; c = d; d = t;
  }
  for (int i = 0; i < 16; ++i) {
    t = rotl(a, 13);
    // r comes from multiplying the rotated a by an odd multiplier subkey, modulo 2^32.
    std::uint32_t r = rotl(t * k[2 * i + 5], 10);
    const std::uint32_t m = a + k[2 * i + 4];
    const std::uint32_t l = rotl_var(sbox[m & 511] ^ rotr(r, 5) ^ r, r);
    c += rotl_var(m, rotr(r, 5));
    if (i < 8) {
      b += l;
      d ^= r;
    } else {
      d += l;
      b ^= r;
    }
    a = b; b = c; c = d; d = t;
  }
  backward_mixing(a, b, c, d);
  store_le32(p, a - k[36]);
  store_le32(p + 4, b - k[37]);
  store_le32(p + 8, c - k[38]);
  store_le32(p + 12, d - k[39]);
}

void TROCipher_Mars::DecryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* k = ContextAs<std::uint32_t>();
  std::uint8_t* p = block.data();
  // The same three stages run on the words in reverse order, each inverted.
  std::uint32_t d = load_le32(p) + k[36], c = load_le32(p + 4) + k[37], b = load_le32(p + 8) + k[38],
                a = load_le32(p + 12) + k[39], t;
  for (int i = 0; i < 8; ++i) {
    b = (b ^ s0(a)) + s1(a >> 8);
    c += s0(a >> 16);
    a = rotr(a, 24);
    d ^= s1(a);
    if (i % 4 == 0) a += d;
    if (i % 4 == 1) a += b;
    t = a; a = b; b = c; c = d; d = t;
  }
  for (int i = 0; i < 16; ++i) {
    t = rotr(a, 13);
    // Here a already holds the rotated value that encryption multiplied, and t = rotr(a, 13)
    // brings back the unrotated word that m needs.
    std::uint32_t r = rotl(a * k[35 - 2 * i], 10);
    const std::uint32_t m = t + k[34 - 2 * i];
    const std::uint32_t l = rotl_var(sbox[m & 511] ^ rotr(r, 5) ^ r, r);
    c -= rotl_var(m, rotr(r, 5));
    if (i < 8) {
      b -= l;
      d ^= r;
    } else {
      d -= l;
      b ^= r;
    }
    a = b; b = c; c = d; d = t;
  }
  backward_mixing(a, b, c, d);
  store_le32(p, d - k[0]);
  store_le32(p + 4, c - k[1]);
  store_le32(p + 8, b - k[2]);
  store_le32(p + 12, a - k[3]);
}

}  // namespace rpc
