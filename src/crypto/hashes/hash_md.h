// MD4 (RFC 1320) and MD5 (RFC 1321). TROHash_MD4 is also the block machinery (64-byte blocks,
// 64-bit length, chaining words kept as the digest bytes) of every hash derived from it.
#pragma once
#include "crypto/hashes/block_feeder.h"
#include "crypto/hashes/hash.h"

namespace rpc {

class TROHash_MD4 : public TROHash {
  RPC_HASH_CLASS(TROHash_MD4)
public:
  static constexpr std::size_t digest_size = 16;

  using TROHash::TROHash;
  ~TROHash_MD4() override;

  void Init() override;
  void Update(const void* data, std::int64_t size) override;
  void Finish() override;
  std::uint8_t* DigestData() override { return m_digest; }
  std::size_t DigestSize() const override { return digest_size; }
  // Compresses one 64-byte block into the chaining words.
  virtual void Transform(const std::uint8_t* block);
  // Compresses `count` consecutive blocks; Update hands every run of whole blocks here. The base
  // calls Transform for each.
  virtual void TransformBlocks(const std::uint8_t* blocks, std::size_t count);

protected:
  // Sets the chaining words (stored little-endian in the digest bytes) and empties the buffer.
  void start(std::initializer_list<std::uint32_t> words);
  // Appends `pad`, zeros and the bit count (little- or big-endian) and runs the last blocks.
  void pad_message(std::uint8_t pad, bool big_endian_count);

  // The chaining state is the digest: room for the widest member of the family.
  alignas(8) std::uint8_t m_digest[40]{};
  BlockFeeder<64> m_feeder;
};

class TROHash_MD5 : public TROHash_MD4 {
  RPC_HASH_CLASS(TROHash_MD5)
public:
  using TROHash_MD4::TROHash_MD4;
  void Transform(const std::uint8_t* block) override;
};

}  // namespace rpc
