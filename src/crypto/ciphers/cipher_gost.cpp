// GOST 28147-89: 32 rounds of a Feistel network whose round function adds a key word, looks
// up eight 4-bit S-boxes and rotates left by 11; four 8-bit tables merge the S-box pairs with
// the rotation.
#include "crypto/ciphers/cipher_gost.h"

#include <array>

#include "crypto/ciphers/cipher_words.h"

namespace rpc {

using namespace cipher_words;

namespace {

// The standard names no S-boxes. These are the ones of the GOST R 34.11-94 test parameters
// (OID 1.2.643.2.2.30.0), the set other implementations take by default; row i substitutes
// nibble i of the word, counting from the least significant.
constexpr std::uint8_t sboxes[8][16] = {
    {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3},
    {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
    {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11},
    {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
    {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2},
    {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
    {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12},
    {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12},
};

// Table i maps byte i of the word through S-boxes 2i and 2i+1 and the rotation by 11.
constexpr std::array<std::array<std::uint32_t, 256>, 4> make_tables() {
  std::array<std::array<std::uint32_t, 256>, 4> t{};
  for (int i = 0; i < 4; ++i)
    for (int x = 0; x < 256; ++x) {
      const std::uint32_t v =
          std::uint32_t(sboxes[2 * i][x & 15] | sboxes[2 * i + 1][x >> 4] << 4) << (8 * i);
      t[i][x] = v << 11 | v >> 21;
    }
  return t;
}

constexpr auto tables = make_tables();

inline std::uint32_t f(std::uint32_t x) {
  return tables[0][byte0(x)] ^ tables[1][byte1(x)] ^ tables[2][byte2(x)] ^ tables[3][byte3(x)];
}

}  // namespace

RPC_DEFINE_CIPHER_CLASS(TROCipher_Gost, TROCipher, "BE5EC2006CFF9DCF52354959F1FF0CBFE95061B5A648C10387069C25997C0672",
                        "0DF82802B741A292", "07F9027DF7F7DF89")

void TROCipher_Gost::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  KeyBuffer<32> k(PrepareInit(key));
  std::uint32_t* w = ContextAs<std::uint32_t>();
  for (int i = 0; i < 8; ++i) w[i] = load_le32(k.data() + 4 * i);
  FinishInit(iv);
}

void TROCipher_Gost::EncryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* k = ContextAs<std::uint32_t>();
  std::uint32_t n1 = load_le32(block.data()), n2 = load_le32(block.data() + 4);
  for (int pass = 0; pass < 3; ++pass)
    for (int i = 0; i < 8; i += 2) {
      n2 ^= f(n1 + k[i]);
      n1 ^= f(n2 + k[i + 1]);
    }
  for (int i = 7; i > 0; i -= 2) {
    n2 ^= f(n1 + k[i]);
    n1 ^= f(n2 + k[i - 1]);
  }
  store_le32(block.data(), n2);
  store_le32(block.data() + 4, n1);
}

void TROCipher_Gost::DecryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* k = ContextAs<std::uint32_t>();
  std::uint32_t n1 = load_le32(block.data()), n2 = load_le32(block.data() + 4);
  for (int i = 0; i < 8; i += 2) {
    n2 ^= f(n1 + k[i]);
    n1 ^= f(n2 + k[i + 1]);
  }
  for (int pass = 0; pass < 3; ++pass)
    for (int i = 7; i > 0; i -= 2) {
      n2 ^= f(n1 + k[i]);
      n1 ^= f(n2 + k[i - 1]);
    }
  store_le32(block.data(), n2);
  store_le32(block.data() + 4, n1);
}

}  // namespace rpc
