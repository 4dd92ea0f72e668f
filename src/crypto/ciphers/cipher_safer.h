// SAFER (Massey): the K versions with the original key schedule and the SK versions with the
// strengthened one, for 40-, 64- and 128-bit keys.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

// Chooses the version by key length: SK-40 for up to 5 bytes, SK-64 up to 8, SK-128 above.
// Not listed itself; the six fixed versions derive from it.
class TROCipher_SAFER : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_SAFER)
public:
  // Context: the round count, then 2 * rounds + 1 subkeys of 8 bytes.
  static constexpr CipherSizes sizes{.block = 8, .key = 16, .context = 768};

  TROCipher_SAFER() : TROCipher(sizes) {}

  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;

  // The rounds of the current key schedule.
  int Rounds() const;

protected:
  enum class Version { automatic, k40, sk40, k64, sk64, k128, sk128 };
  TROCipher_SAFER(const CipherSizes& s, Version version) : TROCipher(s), m_version(version) {}

private:
  Version m_version = Version::automatic;
};

// SAFER K with a 5-byte key and 5 rounds.
class TROCipher_SAFER_K40 : public TROCipher_SAFER {
  RPC_CIPHER_CLASS(TROCipher_SAFER_K40)
public:
  static constexpr CipherSizes sizes{.block = 8, .key = 5, .context = 768};
  TROCipher_SAFER_K40() : TROCipher_SAFER(sizes, Version::k40) {}

protected:
  TROCipher_SAFER_K40(const CipherSizes& s, Version version) : TROCipher_SAFER(s, version) {}
};

// SAFER SK with a 5-byte key and 5 rounds.
class TROCipher_SAFER_SK40 : public TROCipher_SAFER_K40 {
  RPC_CIPHER_CLASS(TROCipher_SAFER_SK40)
public:
  static constexpr CipherSizes sizes{.block = 8, .key = 5, .context = 768};
  TROCipher_SAFER_SK40() : TROCipher_SAFER_K40(sizes, Version::sk40) {}
};

// SAFER K-64, 6 rounds.
class TROCipher_SAFER_K64 : public TROCipher_SAFER {
  RPC_CIPHER_CLASS(TROCipher_SAFER_K64)
public:
  static constexpr CipherSizes sizes{.block = 8, .key = 8, .context = 768};
  TROCipher_SAFER_K64() : TROCipher_SAFER(sizes, Version::k64) {}

protected:
  TROCipher_SAFER_K64(const CipherSizes& s, Version version) : TROCipher_SAFER(s, version) {}
};

// SAFER SK-64, 6 rounds.
class TROCipher_SAFER_SK64 : public TROCipher_SAFER_K64 {
  RPC_CIPHER_CLASS(TROCipher_SAFER_SK64)
public:
  static constexpr CipherSizes sizes{.block = 8, .key = 8, .context = 768};
  TROCipher_SAFER_SK64() : TROCipher_SAFER_K64(sizes, Version::sk64) {}
};

// SAFER K-128, 10 rounds.
class TROCipher_SAFER_K128 : public TROCipher_SAFER {
  RPC_CIPHER_CLASS(TROCipher_SAFER_K128)
public:
  static constexpr CipherSizes sizes{.block = 8, .key = 16, .context = 768};
  TROCipher_SAFER_K128() : TROCipher_SAFER(sizes, Version::k128) {}

protected:
  TROCipher_SAFER_K128(const CipherSizes& s, Version version) : TROCipher_SAFER(s, version) {}
};

// SAFER SK-128, 10 rounds.
class TROCipher_SAFER_SK128 : public TROCipher_SAFER_K128 {
  RPC_CIPHER_CLASS(TROCipher_SAFER_SK128)
public:
  static constexpr CipherSizes sizes{.block = 8, .key = 16, .context = 768};
  TROCipher_SAFER_SK128() : TROCipher_SAFER_K128(sizes, Version::sk128) {}
};

}  // namespace rpc
