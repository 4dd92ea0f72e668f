// SCOP (Maltchev and Antonov, 1997) as a keystream: a block is coded by XOR with the next 32
// keystream words, little-endian, both ways. ResetFeedback rewinds the generator to where Init
// left it.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

class TROCipher_SCOP : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_SCOP)
public:
  // Context: the 384 table words and the i, j, t3 registers as they run, then as Init left
  // them.
  static constexpr CipherSizes sizes{.block = 128, .key = 48, .context = 3104};
  static constexpr std::size_t min_key_size = 2;

  TROCipher_SCOP() : TROCipher(sizes) {}

  // Keys of fewer than two bytes raise: the key expansion sums pairs of neighbouring key bytes.
  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
  void ResetFeedback() override;
};

}  // namespace rpc
