// Tiger (Anderson, Biham): 64-byte blocks, 64-bit words, 3 passes unless more are asked for.
#pragma once
#include "crypto/hashes/hash_md.h"

namespace rpc {

class TROHash_Tiger : public TROHash_MD4 {
  RPC_HASH_CLASS(TROHash_Tiger)
public:
  static constexpr std::size_t digest_size = 24;

  using TROHash_MD4::TROHash_MD4;
  void Init() override;
  void Finish() override;
  std::size_t DigestSize() const override { return digest_size; }
  void Transform(const std::uint8_t* block) override;

  // Passes per block: 3 unless a count within 3-32 is set.
  int Rounds() const { return m_rounds; }
  void SetRounds(int value) { m_rounds = value >= 3 && value <= 32 ? value : 3; }

private:
  int m_rounds = 3;
};

}  // namespace rpc
