// SHARK: rounds of key addition, an 8-bit S-box and an 8x8 MDS matrix over GF(2^8), the last
// round without the matrix. The S-box and matrix of each round are merged into eight tables of
// 64-bit words. The round keys come from SHARK itself in 64-bit CFB mode, run over the key
// repeated, under round keys taken from the first table.
#include "crypto/ciphers/cipher_shark.h"

#include <array>
#include <cstring>

#include "crypto/ciphers/cipher_texts.h"
#include "crypto/ciphers/cipher_words.h"

namespace rpc {

using namespace cipher_words;

namespace {

constexpr int rounds = 6;

constexpr std::uint8_t sbox[256] = {
#include "crypto/ciphers/shark_square_sbox.inc"
};
// Columns of G, then of its inverse, row 0 in the top byte.
constexpr std::uint64_t matrices[16] = {
#include "crypto/ciphers/shark_matrix.inc"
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

struct Tables {
  std::array<std::uint8_t, 256> inverse_sbox{};
  // Column j of the matrix times S(x), for encryption and for decryption (inverse matrix and
  // inverse S-box).
  std::array<std::array<std::uint64_t, 256>, 8> encrypt{}, decrypt{};
};

constexpr std::uint64_t times_column(std::uint64_t column, std::uint8_t v) {
  std::uint64_t out = 0;
  for (int row = 0; row < 8; ++row)
    out |= std::uint64_t(gf_mul(std::uint8_t(column >> (56 - 8 * row)), v)) << (56 - 8 * row);
  return out;
}

constexpr Tables make_tables() {
  Tables t;
  for (int x = 0; x < 256; ++x) t.inverse_sbox[sbox[x]] = std::uint8_t(x);
  for (int j = 0; j < 8; ++j)
    for (int x = 0; x < 256; ++x) {
      t.encrypt[j][x] = times_column(matrices[j], sbox[x]);
      t.decrypt[j][x] = times_column(matrices[8 + j], t.inverse_sbox[x]);
    }
  return t;
}

constexpr Tables tables = make_tables();

// The inverse matrix applied to the word's bytes, most significant first.
std::uint64_t inverse_transform(std::uint64_t a) {
  std::uint64_t out = 0;
  for (int j = 0; j < 8; ++j) out ^= times_column(matrices[8 + j], std::uint8_t(a >> (56 - 8 * j)));
  return out;
}

// The block enters as a little-endian word, so the first round reads its bytes from the least
// significant; the tables put row 0 of their result in the most significant byte, so the later
// rounds read from the most significant, and the last round writes the bytes out in that
// order. Round keys are words with their first byte most significant: the outer ones are
// added to the block bytes in that order, the inner ones to the tables' words.
using MixTables = std::array<std::array<std::uint64_t, 256>, 8>;

inline std::uint64_t mix_from_low(const MixTables& c, std::uint64_t x) {
  return c[0][x & 0xFF] ^ c[1][(x >> 8) & 0xFF] ^ c[2][(x >> 16) & 0xFF] ^ c[3][(x >> 24) & 0xFF] ^
         c[4][(x >> 32) & 0xFF] ^ c[5][(x >> 40) & 0xFF] ^ c[6][(x >> 48) & 0xFF] ^ c[7][x >> 56];
}

inline std::uint64_t mix_from_high(const MixTables& c, std::uint64_t x) {
  return c[0][x >> 56] ^ c[1][(x >> 48) & 0xFF] ^ c[2][(x >> 40) & 0xFF] ^ c[3][(x >> 32) & 0xFF] ^
         c[4][(x >> 24) & 0xFF] ^ c[5][(x >> 16) & 0xFF] ^ c[6][(x >> 8) & 0xFF] ^ c[7][x & 0xFF];
}

inline std::uint64_t load_le64(const std::uint8_t* p) {
  return std::uint64_t(load_le32(p)) | std::uint64_t(load_le32(p + 4)) << 32;
}

void crypt(std::uint8_t* block, const std::uint64_t* k, const MixTables& c, const std::uint8_t* s) {
  std::uint64_t x = mix_from_low(c, load_le64(block) ^ __builtin_bswap64(k[0])) ^ k[1];
  for (int r = 2; r < rounds; ++r) x = mix_from_high(c, x) ^ k[r];
  for (int i = 0; i < 8; ++i) block[i] = std::uint8_t(s[(x >> (56 - 8 * i)) & 0xFF] ^ (k[rounds] >> (56 - 8 * i)));
}

}  // namespace

RPC_DEFINE_CIPHER_CLASS(TROCipher_Shark, TROCipher, "00000000000000000000000000000000",
                        "0000000000000000", "214BCF4E7716420A")

void TROCipher_Shark::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  key = PrepareInit(key);
  if (key.empty()) RaiseCipherError(cipher_error_key_size, format(cipher_texts::empty_key, {ClassName()}));
  // The round keys of the key set-up itself.
  std::uint64_t setup[rounds + 1];
  for (int i = 0; i < rounds; ++i) setup[i] = tables.encrypt[0][i];
  setup[rounds] = inverse_transform(tables.encrypt[0][rounds]);
  // The key repeated over all round keys, encrypted in CFB mode from a zero vector.
  KeyBuffer<(rounds + 1) * 8> material;
  for (std::size_t i = 0; i < material.size(); ++i) material[i] = key[i % key.size()];
  std::uint8_t feedback[8]{};
  for (std::size_t at = 0; at < material.size(); at += 8) {
    crypt(feedback, setup, tables.encrypt, sbox);
    for (int i = 0; i < 8; ++i) feedback[i] = material[at + i] ^= feedback[i];
  }
  std::uint64_t* e = ContextAs<std::uint64_t>();
  std::uint64_t* d = e + rounds + 1;
  for (int i = 0; i <= rounds; ++i) e[i] = std::uint64_t(load_be32(material.data() + 8 * i)) << 32 | load_be32(material.data() + 8 * i + 4);
  e[rounds] = inverse_transform(e[rounds]);
  for (int i = 0; i <= rounds; ++i) d[i] = e[rounds - i];
  for (int i = 1; i < rounds; ++i) d[i] = inverse_transform(d[i]);
  secure_fill(feedback, 0, sizeof feedback);
  FinishInit(iv);
}

void TROCipher_Shark::EncryptBlock(std::span<std::uint8_t> block) {
  crypt(block.data(), ContextAs<std::uint64_t>(), tables.encrypt, sbox);
}

void TROCipher_Shark::DecryptBlock(std::span<std::uint8_t> block) {
  crypt(block.data(), ContextAs<std::uint64_t>() + rounds + 1, tables.decrypt, tables.inverse_sbox.data());
}

}  // namespace rpc
