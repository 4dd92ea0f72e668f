// CAST-128 (RFC 2144) and CAST-256 (RFC 2612), on big-endian words.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

// Keys shorter than 16 bytes are zero-padded; keys of up to 10 bytes run 12 rounds, longer
// ones 16, as RFC 2144 prescribes.
class TROCipher_Cast128 : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_Cast128)
public:
  // Context: 16 masking subkeys, then 16 rotation subkeys.
  static constexpr CipherSizes sizes{.block = 8, .key = 16, .context = 128};

  TROCipher_Cast128() : TROCipher(sizes) {}

  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;

  int Rounds() const { return m_rounds; }

private:
  int m_rounds = 16;
};

// Keys shorter than 32 bytes are zero-padded.
class TROCipher_Cast256 : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_Cast256)
public:
  // Context: 48 masking subkeys, then 48 rotation subkeys.
  static constexpr CipherSizes sizes{.block = 16, .key = 32, .context = 384};

  TROCipher_Cast256() : TROCipher(sizes) {}

  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
};

}  // namespace rpc
