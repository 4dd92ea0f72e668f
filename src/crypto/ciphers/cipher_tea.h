// The library's TEA variants: TEA with a different mixing of the round terms, and an extended
// TEA with its own combination of terms. Neither is bit-compatible with published TEA or XTEA.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

class TROCipher_TEA : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_TEA)
public:
  // Context: the four key words.
  static constexpr CipherSizes sizes{.block = 8, .key = 16, .context = 32};
  static constexpr int default_cycles = 16;
  static constexpr int min_cycles = 16;
  static constexpr int max_cycles = 32;

  TROCipher_TEA() : TROCipher(sizes) {}

  // Keys shorter than 16 bytes are zero-padded.
  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;

  // Cycles per block; a count outside 16..32 is moved to the nearer bound. A change takes
  // effect with the next Init, so that a key's vector always matches its blocks.
  int Cycles() const { return m_cycles; }
  void SetCycles(int cycles);

protected:
  explicit TROCipher_TEA(const CipherSizes& s) : TROCipher(s) {}
  // The cycle count of the current key.
  int m_key_cycles = default_cycles;

private:
  int m_cycles = default_cycles;
};

class TROCipher_TEAN : public TROCipher_TEA {
  RPC_CIPHER_CLASS(TROCipher_TEAN)
public:
  static constexpr CipherSizes sizes{.block = 8, .key = 16, .context = 32};

  TROCipher_TEAN() : TROCipher_TEA(sizes) {}

  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
};

}  // namespace rpc
