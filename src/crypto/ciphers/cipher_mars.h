// MARS (IBM, with the key schedule of the second AES round) on little-endian words.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

// The key schedule is the published one of the second AES round, which takes 4 to 14 key
// words: a key whose length is not a whole number of words is zero-padded to the next word,
// keys shorter than 16 bytes to 16 bytes, and bytes past the 56th are not used (the class
// accepts the 156 bytes of the first-round definition). The word count enters the schedule,
// so a 20-byte key is not the same key as those 20 bytes followed by zeros.
class TROCipher_Mars : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_Mars)
public:
  // Context: the 40 expanded key words.
  static constexpr CipherSizes sizes{.block = 16, .key = 156, .context = 160};

  TROCipher_Mars() : TROCipher(sizes) {}

  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
};

}  // namespace rpc
