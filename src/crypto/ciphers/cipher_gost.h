// GOST 28147-89 on little-endian words with the S-boxes of the GOST R 34.11-94 test
// parameters.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

class TROCipher_Gost : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_Gost)
public:
  // Context: the eight key words.
  static constexpr CipherSizes sizes{.block = 8, .key = 32, .context = 32};

  TROCipher_Gost() : TROCipher(sizes) {}

  // Keys shorter than 32 bytes are zero-padded.
  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
};

}  // namespace rpc
