// A 128-bit hash over the Square block cipher: Miyaguchi-Preneel chaining (each 16-byte block
// is encrypted under the chaining value, then XOR-ed with the block and the chaining value),
// zero initial value, padding with 0x80, zeros and the 64-bit big-endian bit count.
#pragma once
#include "crypto/hashes/block_feeder.h"
#include "crypto/hashes/hash.h"

namespace rpc {

// The Square block cipher (Daemen, Knudsen, Rijmen 1997): 128-bit block and key, 8 rounds.
namespace square_cipher {

struct RoundKeys {
  std::uint32_t words[9][4];
};
void expand_key(const std::uint8_t* key, RoundKeys& keys);
void encrypt_block(const RoundKeys& keys, const std::uint8_t* in, std::uint8_t* out);

}  // namespace square_cipher

class TROHash_Square : public TROHash {
  RPC_HASH_CLASS(TROHash_Square)
public:
  static constexpr std::size_t digest_size = 16;

  using TROHash::TROHash;
  ~TROHash_Square() override;

  void Init() override;
  void Update(const void* data, std::int64_t size) override;
  void Finish() override;
  std::uint8_t* DigestData() override { return m_digest; }
  std::size_t DigestSize() const override { return digest_size; }

private:
  void transform(const std::uint8_t* block);

  alignas(8) std::uint8_t m_digest[16]{};
  BlockFeeder<16> m_feeder;
};

}  // namespace rpc
