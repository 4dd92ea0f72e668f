// DES (FIPS 46-3) and the library's constructions on it: two- and three-key triple DES on
// 8-byte blocks, the lane variants on 16- and 24-byte blocks, and DESX. Keys shorter than the
// key size are zero-padded; K1, K2, K3 are key bytes 0-7, 8-15, 16-23.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

// Single DES. Context: the encryption and decryption schedules of the key, 128 bytes each.
class TROCipher_1DES : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_1DES)
public:
  static constexpr CipherSizes sizes{.block = 8, .key = 8, .context = 256};

  TROCipher_1DES() : TROCipher(sizes) {}

  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;

protected:
  explicit TROCipher_1DES(const CipherSizes& s) : TROCipher(s) {}
  // Schedule `index` of the context (32 words, 128 bytes).
  std::uint32_t* Schedule(int index) { return ContextAs<std::uint32_t>() + 32 * index; }
  // Fills schedule `index` for the 8 key bytes at `key`, for encryption or decryption.
  void MakeSchedule(int index, const std::uint8_t* key, bool decrypt);
};

// Two-key triple DES: E(K1), D(K2), E(K1). Context: K1 encrypt, K2 decrypt, K1 decrypt,
// K2 encrypt.
class TROCipher_2DES : public TROCipher_1DES {
  RPC_CIPHER_CLASS(TROCipher_2DES)
public:
  static constexpr CipherSizes sizes{.block = 8, .key = 16, .context = 512};

  TROCipher_2DES() : TROCipher_1DES(sizes) {}

  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;

protected:
  explicit TROCipher_2DES(const CipherSizes& s) : TROCipher_1DES(s) {}
};

// Three-key triple DES: E(K1), D(K2), E(K3). Context: K1 encrypt, K2 decrypt, K3 encrypt,
// K3 decrypt, K2 encrypt, K1 decrypt.
class TROCipher_3DES : public TROCipher_1DES {
  RPC_CIPHER_CLASS(TROCipher_3DES)
public:
  static constexpr CipherSizes sizes{.block = 8, .key = 24, .context = 768};

  TROCipher_3DES() : TROCipher_1DES(sizes) {}

  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;

protected:
  explicit TROCipher_3DES(const CipherSizes& s) : TROCipher_1DES(s) {}
};

// Two DES lanes of 8 bytes with two keys: E(K1) on each lane, exchange, D(K2) on each,
// exchange, E(K1) on each. The exchange swaps bytes 4-7 of the block with bytes 8-11.
class TROCipher_2DDES : public TROCipher_2DES {
  RPC_CIPHER_CLASS(TROCipher_2DDES)
public:
  static constexpr CipherSizes sizes{.block = 16, .key = 16, .context = 512};

  TROCipher_2DDES() : TROCipher_2DES(sizes) {}

  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
};

// Two DES lanes with three keys: E(K1), exchange, D(K2), exchange, E(K3).
class TROCipher_3DDES : public TROCipher_3DES {
  RPC_CIPHER_CLASS(TROCipher_3DDES)
public:
  static constexpr CipherSizes sizes{.block = 16, .key = 24, .context = 768};

  TROCipher_3DDES() : TROCipher_3DES(sizes) {}

  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
};

// Three DES lanes with three keys, the envelope's cipher for its DES method: as
// TROCipher_3DDES on the first two lanes; the third lane takes part in no exchange.
class TROCipher_3TDES : public TROCipher_3DES {
  RPC_CIPHER_CLASS(TROCipher_3TDES)
public:
  static constexpr CipherSizes sizes{.block = 24, .key = 24, .context = 768};

  TROCipher_3TDES() : TROCipher_3DES(sizes) {}

  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
};

// DESX as RSA defines it: the DES key is K1, the pre-whitening key is K2, and the
// post-whitening key is derived from both through the DESX substitution table.
// Context: the two DES schedules, then the pre- and post-whitening keys.
class TROCipher_DESX : public TROCipher_1DES {
  RPC_CIPHER_CLASS(TROCipher_DESX)
public:
  static constexpr CipherSizes sizes{.block = 8, .key = 16, .context = 272};

  TROCipher_DESX() : TROCipher_1DES(sizes) {}

  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;

  // The post-whitening key that RSA's definition derives from the DES key and the
  // pre-whitening key (8 bytes each).
  static void DerivePostWhitening(const std::uint8_t* des_key, const std::uint8_t* pre_whitening,
                                  std::uint8_t* post_whitening);
};

}  // namespace rpc
