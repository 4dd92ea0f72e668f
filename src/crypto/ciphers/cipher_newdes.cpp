// NewDES: eight rounds of byte-wise XOR through one fixed 8-bit substitution, each round using
// seven key bytes in turn, and a final half round of four more. Decryption runs the steps
// backwards with the same key bytes.
#include "crypto/ciphers/cipher_newdes.h"

#include <algorithm>
#include <array>

namespace rpc {

namespace {

// The rotor of the published definition (derived from the Declaration of Independence).
constexpr std::array<std::uint8_t, 256> rotor = {
    32,  137, 239, 188, 102, 125, 221, 72,  212, 68,  81,  37,  86,  237, 147, 149, 70,  229, 17,  124, 115, 207,
    33,  20,  122, 143, 25,  215, 51,  183, 138, 142, 146, 211, 110, 173, 1,   228, 189, 14,  103, 78,  162, 36,
    253, 167, 116, 255, 158, 45,  185, 50,  98,  168, 250, 235, 54,  141, 195, 247, 240, 63,  148, 2,   224, 169,
    214, 180, 62,  22,  117, 108, 19,  172, 161, 159, 160, 47,  43,  171, 194, 175, 178, 56,  196, 112, 23,  220,
    89,  21,  164, 130, 157, 8,   85,  251, 216, 44,  94,  179, 226, 38,  90,  119, 40,  202, 34,  206, 35,  69,
    231, 246, 29,  109, 74,  71,  176, 6,   60,  145, 65,  13,  77,  151, 12,  127, 95,  199, 57,  101, 5,   232,
    150, 210, 129, 24,  181, 10,  121, 187, 48,  193, 139, 252, 219, 64,  88,  233, 96,  128, 80,  53,  191, 144,
    218, 11,  106, 132, 155, 104, 91,  136, 31,  42,  243, 66,  126, 135, 30,  26,  87,  186, 182, 154, 242, 123,
    82,  166, 208, 39,  152, 190, 113, 205, 114, 105, 225, 84,  73,  163, 99,  111, 204, 61,  200, 217, 170, 15,
    198, 28,  192, 254, 134, 234, 222, 7,   236, 248, 201, 41,  177, 156, 92,  131, 67,  249, 245, 184, 203, 9,
    241, 0,   27,  46,  133, 174, 75,  18,  93,  209, 100, 120, 76,  213, 16,  83,  4,   107, 140, 52,  58,  55,
    3,   244, 97,  197, 238, 227, 118, 49,  79,  230, 223, 165, 153, 59,
};

constexpr bool is_permutation(const std::array<std::uint8_t, 256>& t) {
  std::array<bool, 256> seen{};
  for (std::uint8_t v : t) {
    if (seen[v]) return false;
    seen[v] = true;
  }
  return true;
}
static_assert(is_permutation(rotor));

// Eight rounds of seven key bytes and a half round of four: 60 bytes.
void crypt(std::uint8_t* b, const std::uint8_t* k) {
  for (int round = 0; round < 8; ++round, k += 7) {
    b[4] ^= rotor[b[0] ^ k[0]];
    b[5] ^= rotor[b[1] ^ k[1]];
    b[6] ^= rotor[b[2] ^ k[2]];
    b[7] ^= rotor[b[3] ^ k[3]];
    b[1] ^= rotor[b[4] ^ k[4]];
    b[2] ^= rotor[b[4] ^ b[5]];
    b[3] ^= rotor[b[6] ^ k[5]];
    b[0] ^= rotor[b[7] ^ k[6]];
  }
  b[4] ^= rotor[b[0] ^ k[0]];
  b[5] ^= rotor[b[1] ^ k[1]];
  b[6] ^= rotor[b[2] ^ k[2]];
  b[7] ^= rotor[b[3] ^ k[3]];
}

}  // namespace

// Known answer: the library's own value; no other implementation is at hand to check it by.
RPC_DEFINE_CIPHER_CLASS(TROCipher_NewDES, TROCipher, "000102030405060708090A0B0C0D0E",
                        "0001020304050607", "255CC7953FEE5AEB")

void TROCipher_NewDES::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  KeyBuffer<15> k(PrepareInit(key));
  std::uint8_t* e = Context();
  for (int i = 0; i < 60; ++i) e[i] = k[i % 15];
  FinishInit(iv);
}

void TROCipher_NewDES::EncryptBlock(std::span<std::uint8_t> block) { crypt(block.data(), Context()); }

void TROCipher_NewDES::DecryptBlock(std::span<std::uint8_t> block) {
  // Each step XORs into one byte a substitution of bytes that step does not change, so the
  // steps undo themselves; they are run in reverse order with the same key bytes.
  std::uint8_t* b = block.data();
  const std::uint8_t* k = Context() + 56;
  b[4] ^= rotor[b[0] ^ k[0]];
  b[5] ^= rotor[b[1] ^ k[1]];
  b[6] ^= rotor[b[2] ^ k[2]];
  b[7] ^= rotor[b[3] ^ k[3]];
  for (int round = 7; round >= 0; --round) {
    k = Context() + 7 * round;
    b[0] ^= rotor[b[7] ^ k[6]];
    b[3] ^= rotor[b[6] ^ k[5]];
    b[2] ^= rotor[b[4] ^ b[5]];
    b[1] ^= rotor[b[4] ^ k[4]];
    b[4] ^= rotor[b[0] ^ k[0]];
    b[5] ^= rotor[b[1] ^ k[1]];
    b[6] ^= rotor[b[2] ^ k[2]];
    b[7] ^= rotor[b[3] ^ k[3]];
  }
}

}  // namespace rpc
