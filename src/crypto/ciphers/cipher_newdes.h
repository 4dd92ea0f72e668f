// NewDES (R. Scott, 1985) with its 120-bit key.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

class TROCipher_NewDES : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_NewDES)
public:
  // Context: the 60 key bytes the rounds take in turn (the key four times over); decryption
  // reads them backwards, so the rest of the area is not used.
  static constexpr CipherSizes sizes{.block = 8, .key = 15, .context = 120};

  TROCipher_NewDES() : TROCipher(sizes) {}

  // Keys shorter than 15 bytes are zero-padded.
  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
};

}  // namespace rpc
