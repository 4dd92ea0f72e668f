// The hash mode of the Sapphire II stream cipher (M. P. Johnson, 1995): every byte is run
// through the cipher's state, then the state is stirred with the bytes 255 down to 0 and the
// digest is the keystream for zero bytes. Digest lengths 128 to 320 bits, one class each.
#pragma once
#include "crypto/hashes/hash.h"

namespace rpc {

class TROHash_Sapphire320 : public TROHash {
  RPC_HASH_CLASS(TROHash_Sapphire320)
public:
  using TROHash::TROHash;
  ~TROHash_Sapphire320() override;

  void Init() override;
  void Update(const void* data, std::int64_t size) override;
  void Finish() override;
  std::uint8_t* DigestData() override { return m_digest; }
  std::size_t DigestSize() const override { return 40; }

private:
  std::uint8_t encrypt(std::uint8_t b);

  std::uint8_t m_cards[256]{};
  std::uint8_t m_rotor = 0, m_ratchet = 0, m_avalanche = 0, m_last_plain = 0, m_last_cipher = 0;
  std::uint8_t m_digest[40]{};
};

#define RPC_SAPPHIRE_CLASS(Name, Bytes)                       \
  class Name : public TROHash_Sapphire320 {                   \
    RPC_HASH_CLASS(Name)                                           \
  public:                                                     \
    using TROHash_Sapphire320::TROHash_Sapphire320;           \
    std::size_t DigestSize() const override { return Bytes; } \
  };
RPC_SAPPHIRE_CLASS(TROHash_Sapphire128, 16)
RPC_SAPPHIRE_CLASS(TROHash_Sapphire160, 20)
RPC_SAPPHIRE_CLASS(TROHash_Sapphire192, 24)
RPC_SAPPHIRE_CLASS(TROHash_Sapphire224, 28)
RPC_SAPPHIRE_CLASS(TROHash_Sapphire256, 32)
RPC_SAPPHIRE_CLASS(TROHash_Sapphire288, 36)
#undef RPC_SAPPHIRE_CLASS

}  // namespace rpc
