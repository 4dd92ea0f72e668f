// SHARK (Rijmen et al.) with 6 rounds and a 128-bit key.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

class TROCipher_Shark : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_Shark)
public:
  // Context: the 7 encryption round keys, then the 7 decryption round keys, 64 bits each.
  static constexpr CipherSizes sizes{.block = 8, .key = 16, .context = 112};

  TROCipher_Shark() : TROCipher(sizes) {}

  // The key bytes are used cyclically; an empty key raises, having no bytes to repeat.
  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
};

}  // namespace rpc
