// Blowfish as published; key bytes are used cyclically, from 1 to 56 of them.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

class TROCipher_Blowfish : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_Blowfish)
public:
  // Context: the P-array (18 words), then the four S-boxes (256 words each).
  static constexpr CipherSizes sizes{.block = 8, .key = 56, .context = 4168};

  TROCipher_Blowfish() : TROCipher(sizes) {}

  // An empty key raises: the schedule takes key bytes cyclically and has none to take.
  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
};

}  // namespace rpc
