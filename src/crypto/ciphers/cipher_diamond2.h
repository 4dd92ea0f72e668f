// Diamond2 and Diamond2 Lite (M. P. Johnson): substitution-permutation ciphers whose
// substitutions are key-dependent, one per round and byte position.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

// Diamond2: 16-byte blocks, 10 rounds. An empty key raises: the key schedule draws its
// randomness from the key bytes in turn and has none to draw.
class TROCipher_Diamond2 : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_Diamond2)
public:
  static constexpr int default_rounds = 10;
  // Context: for every round and byte position a substitution (256 bytes), then all the
  // inverse substitutions.
  static constexpr CipherSizes sizes{.block = 16, .key = 256, .context = default_rounds * 16 * 512};

  TROCipher_Diamond2() : TROCipher(sizes), m_rounds(default_rounds) {}

  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;

  int Rounds() const { return m_rounds; }

protected:
  TROCipher_Diamond2(const CipherSizes& s, int rounds) : TROCipher(s), m_rounds(rounds) {}

private:
  int m_rounds;
};

// Diamond2 Lite: 8-byte blocks, 8 rounds.
class TROCipher_Diamond2Lite : public TROCipher_Diamond2 {
  RPC_CIPHER_CLASS(TROCipher_Diamond2Lite)
public:
  static constexpr int default_rounds = 8;
  static constexpr CipherSizes sizes{.block = 8, .key = 256, .context = default_rounds * 8 * 512};

  TROCipher_Diamond2Lite() : TROCipher_Diamond2(sizes, default_rounds) {}
};

}  // namespace rpc
