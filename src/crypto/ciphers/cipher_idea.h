// IDEA (Lai and Massey) with its 128-bit key.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

class TROCipher_IDEA : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_IDEA)
public:
  // Context: the 52 encryption subkeys, then the 52 decryption subkeys, 16 bits each.
  static constexpr CipherSizes sizes{.block = 8, .key = 16, .context = 208};

  TROCipher_IDEA() : TROCipher(sizes) {}

  // Keys shorter than 16 bytes are zero-padded.
  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
};

}  // namespace rpc
