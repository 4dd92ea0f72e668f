// Square (Daemen, Knudsen, Rijmen) with 8 rounds and a 128-bit key, on big-endian words.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

class TROCipher_Square : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_Square)
public:
  // Context: the 9 encryption round keys, then the 9 decryption round keys, 4 words each.
  static constexpr CipherSizes sizes{.block = 16, .key = 16, .context = 288};

  TROCipher_Square() : TROCipher(sizes) {}

  // Keys shorter than 16 bytes are zero-padded.
  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
};

}  // namespace rpc
