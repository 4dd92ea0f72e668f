// Square: eight rounds of the linear mixing theta (multiplication by 2 + x + x^2 + 3x^3 over
// GF(2^8) mod 0x1F5), the S-box gamma, the transposition pi and key addition sigma, merged
// into four tables of words; the last round has no theta.
#include "crypto/ciphers/cipher_square.h"

#include <array>

#include "crypto/ciphers/cipher_words.h"

namespace rpc {

using namespace cipher_words;

namespace {

constexpr int rounds = 8;

constexpr std::uint8_t sbox[256] = {
#include "crypto/ciphers/shark_square_sbox.inc"
};

constexpr std::uint8_t gf_mul(std::uint8_t a, std::uint8_t b) {
  unsigned r = 0, x = a;
  for (; b; b >>= 1) {
    if (b & 1) r ^= x;
    x <<= 1;
    if (x & 0x100) x ^= 0x1F5;
  }
  return std::uint8_t(r);
}

// theta's coefficients, and those of its inverse.
constexpr std::uint8_t theta_coefficients[4] = {2, 1, 1, 3};
constexpr std::uint8_t inverse_theta_coefficients[4] = {0x0E, 0x09, 0x0D, 0x0B};

constexpr std::uint32_t column_word(const std::uint8_t* c, std::uint8_t v) {
  return std::uint32_t(gf_mul(c[0], v)) << 24 | std::uint32_t(gf_mul(c[1], v)) << 16 |
         std::uint32_t(gf_mul(c[2], v)) << 8 | gf_mul(c[3], v);
}

struct Tables {
  std::array<std::uint8_t, 256> inverse_sbox{};
  std::array<std::array<std::uint32_t, 256>, 4> encrypt{}, decrypt{};
};

constexpr Tables make_tables() {
  Tables t;
  for (int x = 0; x < 256; ++x) t.inverse_sbox[sbox[x]] = std::uint8_t(x);
  for (int x = 0; x < 256; ++x) {
    const std::uint32_t e = column_word(theta_coefficients, sbox[x]);
    const std::uint32_t d = column_word(inverse_theta_coefficients, t.inverse_sbox[x]);
    for (int j = 0; j < 4; ++j) {
      t.encrypt[j][x] = j ? (e >> (8 * j) | e << (32 - 8 * j)) : e;
      t.decrypt[j][x] = j ? (d >> (8 * j) | d << (32 - 8 * j)) : d;
    }
  }
  return t;
}

constexpr Tables tables = make_tables();

// theta on a round key: each word is a row of four bytes, most significant first.
void theta(std::uint32_t* w) {
  for (int i = 0; i < 4; ++i) {
    std::uint32_t out = 0;
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k)
        out ^= std::uint32_t(gf_mul(std::uint8_t(w[i] >> (24 - 8 * k)), theta_coefficients[(j - k + 4) % 4]))
               << (24 - 8 * j);
    w[i] = out;
  }
}

using RoundTables = std::array<std::array<std::uint32_t, 256>, 4>;

inline void crypt(std::uint8_t* block, const std::uint32_t (*k)[4], const RoundTables& t, const std::uint8_t* s) {
  std::uint32_t a[4], b[4];
  for (int i = 0; i < 4; ++i) a[i] = load_be32(block + 4 * i) ^ k[0][i];
  for (int r = 1; r < rounds; ++r) {
    for (int i = 0; i < 4; ++i) {
      const int shift = 24 - 8 * i;
      b[i] = t[0][(a[0] >> shift) & 0xFF] ^ t[1][(a[1] >> shift) & 0xFF] ^ t[2][(a[2] >> shift) & 0xFF] ^
             t[3][(a[3] >> shift) & 0xFF] ^ k[r][i];
    }
    for (int i = 0; i < 4; ++i) a[i] = b[i];
  }
  for (int i = 0; i < 4; ++i) {
    const int shift = 24 - 8 * i;
    const std::uint32_t v = std::uint32_t(s[(a[0] >> shift) & 0xFF]) << 24 | std::uint32_t(s[(a[1] >> shift) & 0xFF]) << 16 |
                            std::uint32_t(s[(a[2] >> shift) & 0xFF]) << 8 | s[(a[3] >> shift) & 0xFF];
    store_be32(block + 4 * i, v ^ k[rounds][i]);
  }
}

}  // namespace

RPC_DEFINE_CIPHER_CLASS(TROCipher_Square, TROCipher, "00000000000000000000000000000000",
                        "00000000000000000000000000000000", "3C00428F8ABBC0B84F057CC19C26F8CF")

void TROCipher_Square::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  KeyBuffer<16> k(PrepareInit(key));
  auto* e = reinterpret_cast<std::uint32_t(*)[4]>(Context());
  auto* d = e + rounds + 1;
  for (int i = 0; i < 4; ++i) e[0][i] = load_be32(k.data() + 4 * i);
  for (int r = 1; r <= rounds; ++r) {
    e[r][0] = e[r - 1][0] ^ rotl(e[r - 1][3], 8) ^ (0x01000000u << (r - 1));
    e[r][1] = e[r - 1][1] ^ e[r][0];
    e[r][2] = e[r - 1][2] ^ e[r][1];
    e[r][3] = e[r - 1][3] ^ e[r][2];
  }
  // Decryption takes the round keys in reverse order without theta, except the last one.
  for (int r = 0; r <= rounds; ++r)
    for (int i = 0; i < 4; ++i) d[r][i] = e[rounds - r][i];
  theta(d[rounds]);
  // Encryption applies theta to every round key but the last.
  for (int r = 0; r < rounds; ++r) theta(e[r]);
  FinishInit(iv);
}

void TROCipher_Square::EncryptBlock(std::span<std::uint8_t> block) {
  crypt(block.data(), reinterpret_cast<const std::uint32_t(*)[4]>(Context()), tables.encrypt, sbox);
}

void TROCipher_Square::DecryptBlock(std::span<std::uint8_t> block) {
  crypt(block.data(), reinterpret_cast<const std::uint32_t(*)[4]>(Context()) + rounds + 1, tables.decrypt,
        tables.inverse_sbox.data());
}

}  // namespace rpc
