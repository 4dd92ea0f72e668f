// Snefru-256 (Merkle 1990) with 8 passes: each 32 bytes of data and the 32-byte chaining value
// form one 64-byte block for the compression function.
#pragma once
#include "crypto/hashes/block_feeder.h"
#include "crypto/hashes/hash.h"

namespace rpc {

class TROHash_Snefru : public TROHash {
  RPC_HASH_CLASS(TROHash_Snefru)
public:
  static constexpr std::size_t digest_size = 32;

  using TROHash::TROHash;
  ~TROHash_Snefru() override;

  void Init() override;
  void Update(const void* data, std::int64_t size) override;
  void Finish() override;
  std::uint8_t* DigestData() override { return m_digest; }
  std::size_t DigestSize() const override { return digest_size; }

private:
  void transform(const std::uint8_t* data);

  // The chaining value, big-endian words.
  std::uint8_t m_digest[32]{};
  BlockFeeder<32> m_feeder;
};

}  // namespace rpc
