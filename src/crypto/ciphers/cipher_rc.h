// Rivest's ciphers: RC2 (RFC 2268) with 1024 effective key bits, the RC4 keystream, RC5-32
// and RC6 on 32-bit little-endian words.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

// RC2 with 1024 effective key bits. An empty key raises: the expansion takes its bytes from
// the key and has none to take.
class TROCipher_RC2 : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_RC2)
public:
  // Context: the 64 expanded 16-bit key words.
  static constexpr CipherSizes sizes{.block = 8, .key = 128, .context = 128};

  TROCipher_RC2() : TROCipher(sizes) {}

  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
};

// RC4 as a block cipher: a block is coded by XOR with the next 16 bytes of keystream, both
// ways. ResetFeedback rewinds the keystream to where Init left it, so every message starts it
// afresh. An empty key raises: the key schedule divides by the key length.
class TROCipher_RC4 : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_RC4)
public:
  // Context: the permutation as it runs, then as Init left it.
  static constexpr CipherSizes sizes{.block = 16, .key = 256, .context = 512};

  TROCipher_RC4() : TROCipher(sizes) {}

  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
  void ResetFeedback() override;
  void Wipe() override;

private:
  std::uint8_t m_i = 0, m_j = 0, m_i_saved = 0, m_j_saved = 0;
};

// RC5-32 with 12 rounds by default; any key length from 0 to 256 bytes.
class TROCipher_RC5 : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_RC5)
public:
  // Context: up to 2 * 16 + 2 expanded key words.
  static constexpr CipherSizes sizes{.block = 8, .key = 256, .context = 136};
  static constexpr int default_rounds = 12;

  TROCipher_RC5() : TROCipher(sizes) {}

  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;

  // A count outside 8..16 becomes 12. A change takes effect with the next Init.
  int Rounds() const { return m_rounds; }
  void SetRounds(int rounds) { m_rounds = rounds < 8 || rounds > 16 ? default_rounds : rounds; }

private:
  int m_rounds = default_rounds;
  int m_key_rounds = default_rounds;
};

// RC6 with 20 rounds by default; any key length from 0 to 256 bytes.
class TROCipher_RC6 : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_RC6)
public:
  // Context: up to 2 * 24 + 4 expanded key words.
  static constexpr CipherSizes sizes{.block = 16, .key = 256, .context = 272};
  static constexpr int default_rounds = 20;

  TROCipher_RC6() : TROCipher(sizes) {}

  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;

  // A count outside 16..24 becomes 20. A change takes effect with the next Init.
  int Rounds() const { return m_rounds; }
  void SetRounds(int rounds) { m_rounds = rounds < 16 || rounds > 24 ? default_rounds : rounds; }

private:
  int m_rounds = default_rounds;
  int m_key_rounds = default_rounds;
};

}  // namespace rpc
