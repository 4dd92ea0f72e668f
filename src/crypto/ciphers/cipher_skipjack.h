// Skipjack (NIST) with its 80-bit key, bytes in the order of the published example.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

class TROCipher_Skipjack : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_Skipjack)
public:
  // Context: for each of the ten key bytes, the F-table with that byte folded into its input.
  static constexpr CipherSizes sizes{.block = 8, .key = 10, .context = 2560};

  TROCipher_Skipjack() : TROCipher(sizes) {}

  // Keys shorter than 10 bytes are zero-padded.
  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
};

}  // namespace rpc
