// MISTY1 (RFC 2994) with its 128-bit key.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

class TROCipher_Misty : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_Misty)
public:
  // Context: the 32 expanded 16-bit key words EK of RFC 2994, one word each.
  static constexpr CipherSizes sizes{.block = 8, .key = 16, .context = 128};

  TROCipher_Misty() : TROCipher(sizes) {}

  // Keys shorter than 16 bytes are zero-padded.
  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
};

}  // namespace rpc
