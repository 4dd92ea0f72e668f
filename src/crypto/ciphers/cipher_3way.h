// 3-Way (Daemen) on three little-endian 32-bit words with a 96-bit key.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

class TROCipher_3Way : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_3Way)
public:
  // Context: the key words, the decryption key words, then the 12 round constants of each
  // direction.
  static constexpr CipherSizes sizes{.block = 12, .key = 12, .context = 120};

  TROCipher_3Way() : TROCipher(sizes) {}

  // Keys shorter than 12 bytes are zero-padded.
  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
};

}  // namespace rpc
