// HAVAL (Zheng, Pieprzyk, Seberry 1992): 128-byte blocks, 3 to 5 passes, a 256-bit state folded
// down to the digest length at the end.
#pragma once
#include "crypto/hashes/block_feeder.h"
#include "crypto/hashes/hash.h"

namespace rpc {

class TROHash_Haval256 : public TROHash {
  RPC_HASH_CLASS(TROHash_Haval256)
public:
  using TROHash::TROHash;
  ~TROHash_Haval256() override;

  void Init() override;
  void Update(const void* data, std::int64_t size) override;
  void Finish() override;
  std::uint8_t* DigestData() override { return m_digest; }
  std::size_t DigestSize() const override { return 32; }

  // Passes per block. Without a valid count (3-5) the digest length decides: more than 28
  // bytes give 5, 21 to 28 give 4, up to 20 give 3.
  int Rounds() const;
  void SetRounds(int value) { m_rounds = value; }

private:
  void transform(const std::uint8_t* block);
  void fold();

  int m_rounds = 0;
  int m_passes = 5;  // fixed for the message at Init
  alignas(8) std::uint8_t m_digest[32]{};
  BlockFeeder<128> m_feeder;
};

#define RPC_HAVAL_CLASS(Name, Bytes)                          \
  class Name : public TROHash_Haval256 {                      \
    RPC_HASH_CLASS(Name)                                           \
  public:                                                     \
    using TROHash_Haval256::TROHash_Haval256;                 \
    std::size_t DigestSize() const override { return Bytes; } \
  };
RPC_HAVAL_CLASS(TROHash_Haval128, 16)
RPC_HAVAL_CLASS(TROHash_Haval160, 20)
RPC_HAVAL_CLASS(TROHash_Haval192, 24)
RPC_HAVAL_CLASS(TROHash_Haval224, 28)
#undef RPC_HAVAL_CLASS

}  // namespace rpc
