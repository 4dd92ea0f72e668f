// Q128 (R. Scott, 1996): 16 rounds over four 32-bit little-endian words with one fixed table
// of 1024 words.
#pragma once
#include <span>

#include "crypto/ciphers/cipher.h"

namespace rpc {

class TROCipher_Q128 : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_Q128)
public:
  // Context: the 64 expanded key words.
  static constexpr CipherSizes sizes{.block = 16, .key = 16, .context = 256};

  TROCipher_Q128() : TROCipher(sizes) {}

  // Keys shorter than 16 bytes are zero-padded.
  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;

  // The fixed table, built from Blowfish by make_q128_table.py.
  static std::span<const std::uint32_t, 1024> Table();
};

}  // namespace rpc
