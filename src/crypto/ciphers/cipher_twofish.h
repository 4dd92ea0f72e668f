// Twofish with the library's own rule for the odd expanded-key words (see cipher_twofish.cpp),
// on which envelope peers depend; everything else as published. Keys are zero-padded to 16, 24
// or 32 bytes.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

class TROCipher_Twofish : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_Twofish)
public:
  // Context: the 40 expanded-key words, then the key-dependent S-boxes merged with the MDS
  // matrix (4 x 256 words).
  static constexpr CipherSizes sizes{.block = 16, .key = 32, .context = 4256};

  TROCipher_Twofish() : TROCipher(sizes) {}

  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;

protected:
  // Only `published` is not the library's; it exists so that the departure can be shown
  // against the published algorithm.
  enum class OddSubkeyRule { library, published };
  explicit TROCipher_Twofish(OddSubkeyRule rule) : TROCipher(sizes), m_rule(rule) {}

private:
  OddSubkeyRule m_rule = OddSubkeyRule::library;
};

}  // namespace rpc
