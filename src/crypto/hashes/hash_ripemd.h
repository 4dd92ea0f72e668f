// RIPEMD-128, -160, -256 and -320 (Dobbertin, Bosselaers, Preneel): two parallel lines of
// steps over each 64-byte block, combined (128, 160) or kept apart and swapped once per
// round (256, 320).
#pragma once
#include "crypto/hashes/hash_md.h"

namespace rpc {

// Keeps MD4's initial words and 16-byte digest size; only the compression differs.
class TROHash_RipeMD128 : public TROHash_MD4 {
  RPC_HASH_CLASS(TROHash_RipeMD128)
public:
  using TROHash_MD4::TROHash_MD4;
  void Transform(const std::uint8_t* block) override;
};

// Five state words and a 20-byte digest; Init seeds the fifth word.
class TROHash_RipeMD160 : public TROHash_MD4 {
  RPC_HASH_CLASS(TROHash_RipeMD160)
public:
  static constexpr std::size_t digest_size = 20;

  using TROHash_MD4::TROHash_MD4;
  void Init() override;
  std::size_t DigestSize() const override { return digest_size; }
  void Transform(const std::uint8_t* block) override;
};

// Eight words, held as two four-word lines that stay in separate halves.
class TROHash_RipeMD256 : public TROHash_MD4 {
  RPC_HASH_CLASS(TROHash_RipeMD256)
public:
  static constexpr std::size_t digest_size = 32;

  using TROHash_MD4::TROHash_MD4;
  void Init() override;
  std::size_t DigestSize() const override { return digest_size; }
  void Transform(const std::uint8_t* block) override;
};

// Ten words, filling the whole 40-byte state of TROHash_MD4.
class TROHash_RipeMD320 : public TROHash_MD4 {
  RPC_HASH_CLASS(TROHash_RipeMD320)
public:
  static constexpr std::size_t digest_size = 40;

  using TROHash_MD4::TROHash_MD4;
  void Init() override;
  std::size_t DigestSize() const override { return digest_size; }
  void Transform(const std::uint8_t* block) override;
};

}  // namespace rpc
