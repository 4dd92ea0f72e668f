// FROG (Georgoudis, Leroux and Chaves, 1998) on its general block size, here 32 bytes. The key
// schedule is the cipher run on itself: 32 permutations built from key bytes and 80 block
// encryptions under a first key, so one Init costs a few times Blowfish's (bench/cipher_bench.cpp
// measures both).
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

class TROCipher_FROG : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_FROG)
public:
  // Context: the eight rounds' keys (a 32-byte XOR mask, a byte substitution and a 32-entry
  // byte permutation each) for encryption, then the same with the substitutions inverted.
  static constexpr CipherSizes sizes{.block = 32, .key = 125, .context = 5120};

  TROCipher_FROG() : TROCipher(sizes) {}

  // Any key of 1 to 125 bytes; an empty key raises (its bytes are taken in turn).
  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
};

}  // namespace rpc
