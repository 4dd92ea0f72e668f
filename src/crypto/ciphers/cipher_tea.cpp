// The TEA variants on two little-endian words with four little-endian key words; every sum is
// taken modulo 2^32.
#include "crypto/ciphers/cipher_tea.h"

#include <algorithm>

#include "crypto/ciphers/cipher_words.h"

namespace rpc {

using namespace cipher_words;

namespace {

constexpr std::uint32_t delta = 0x9E3779B9;

}  // namespace

RPC_DEFINE_CIPHER_CLASS(TROCipher_TEA, TROCipher, "00000000000000000000000000000000",
                        "A2EBE82154F606E3", "B5C5155E46264E9E")
RPC_DEFINE_CIPHER_CLASS(TROCipher_TEAN, TROCipher_TEA, "00000000000000000000000000000000",
                        "FF7BF16BE244FB28", "3D300F1B4E7CF2A8")

void TROCipher_TEA::SetCycles(int cycles) { m_cycles = std::clamp(cycles, min_cycles, max_cycles); }

void TROCipher_TEA::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  KeyBuffer<16> k(PrepareInit(key));
  std::uint32_t* w = ContextAs<std::uint32_t>();
  for (int i = 0; i < 4; ++i) w[i] = load_le32(k.data() + 4 * i);
  m_key_cycles = m_cycles;
  FinishInit(iv);
}

// Published TEA combines its three terms with XOR alone:
//   y += ((z << 4) + k0) ^ (z + sum) ^ ((z >> 5) + k1).
// This library's TEA adds the sum after the first XOR, and stored data depends on it:
//   y += ((((z << 4) + k0) ^ z) + sum) ^ ((z >> 5) + k1).
void TROCipher_TEA::EncryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* k = ContextAs<std::uint32_t>();
  std::uint32_t y = load_le32(block.data()), z = load_le32(block.data() + 4), sum = 0;
  for (int i = 0; i < m_key_cycles; ++i) {
    sum += delta;
    y += ((((z << 4) + k[0]) ^ z) + sum) ^ ((z >> 5) + k[1]);
    z += ((((y << 4) + k[2]) ^ y) + sum) ^ ((y >> 5) + k[3]);
  }
  store_le32(block.data(), y);
  store_le32(block.data() + 4, z);
}

void TROCipher_TEA::DecryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* k = ContextAs<std::uint32_t>();
  std::uint32_t y = load_le32(block.data()), z = load_le32(block.data() + 4);
  std::uint32_t sum = delta * std::uint32_t(m_key_cycles);
  for (int i = 0; i < m_key_cycles; ++i) {
    z -= ((((y << 4) + k[2]) ^ y) + sum) ^ ((y >> 5) + k[3]);
    y -= ((((z << 4) + k[0]) ^ z) + sum) ^ ((z >> 5) + k[1]);
    sum -= delta;
  }
  store_le32(block.data(), y);
  store_le32(block.data() + 4, z);
}

// Published XTEA computes (((z << 4) ^ (z >> 5)) + z) ^ (sum + k[sum & 3]); this library's
// extended TEA adds its three terms instead:
//   y += ((z << 4) ^ (z >> 5)) + (sum ^ z) + k[sum & 3].
void TROCipher_TEAN::EncryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* k = ContextAs<std::uint32_t>();
  std::uint32_t y = load_le32(block.data()), z = load_le32(block.data() + 4), sum = 0;
  for (int i = 0; i < m_key_cycles; ++i) {
    y += ((z << 4) ^ (z >> 5)) + (sum ^ z) + k[sum & 3];
    sum += delta;
    z += ((y << 4) ^ (y >> 5)) + (sum ^ y) + k[(sum >> 11) & 3];
  }
  store_le32(block.data(), y);
  store_le32(block.data() + 4, z);
}

void TROCipher_TEAN::DecryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* k = ContextAs<std::uint32_t>();
  std::uint32_t y = load_le32(block.data()), z = load_le32(block.data() + 4);
  std::uint32_t sum = delta * std::uint32_t(m_key_cycles);
  for (int i = 0; i < m_key_cycles; ++i) {
    z -= ((y << 4) ^ (y >> 5)) + (sum ^ y) + k[(sum >> 11) & 3];
    sum -= delta;
    y -= ((z << 4) ^ (z >> 5)) + (sum ^ z) + k[sum & 3];
  }
  store_le32(block.data(), y);
  store_le32(block.data() + 4, z);
}

}  // namespace rpc
