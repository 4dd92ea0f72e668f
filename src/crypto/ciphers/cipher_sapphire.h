// Sapphire II (M. P. Johnson) as a keystream: a block is coded by XOR with the next 32 bytes
// the generator gives, both ways. ResetFeedback rewinds the generator to where Init left it.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

class TROCipher_Sapphire : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_Sapphire)
public:
  // Context: the 256 cards and the five indices (rotor, ratchet, avalanche, last plain, last
  // cipher) as they run, then as Init left them.
  static constexpr CipherSizes sizes{.block = 32, .key = 1024, .context = 522};

  TROCipher_Sapphire() : TROCipher(sizes) {}

  // Any key length; an empty key gives Sapphire's fixed starting state.
  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
  void ResetFeedback() override;
};

}  // namespace rpc
