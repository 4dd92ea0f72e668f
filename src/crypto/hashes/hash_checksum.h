// Checksums: XOR-16 and XOR-32 (rotate-and-XOR), CRC-16 in the library's CCITT form and the
// standard (ARC) form, CRC-32. The digest is the state's bytes, least significant first.
#pragma once
#include "crypto/hashes/hash.h"

namespace rpc {

class TROHash_XOR16 : public TROChecksum {
  RPC_HASH_CLASS(TROHash_XOR16)
public:
  static constexpr std::size_t digest_size = 2;

  using TROChecksum::TROChecksum;
  ~TROHash_XOR16() override;

  void Init() override;
  // Per byte: rotate the state left by 5 bits, XOR the byte into it.
  void Update(const void* data, std::int64_t size) override;
  std::uint8_t* DigestData() override { return m_digest; }
  std::size_t DigestSize() const override { return digest_size; }

protected:
  std::uint16_t state() const;
  void set_state(std::uint16_t value);

  std::uint8_t m_digest[2]{};
};

class TROHash_XOR32 : public TROChecksum {
  RPC_HASH_CLASS(TROHash_XOR32)
public:
  static constexpr std::size_t digest_size = 4;

  using TROChecksum::TROChecksum;
  ~TROHash_XOR32() override;

  void Init() override;
  // Per pair of bytes (a 16-bit little-endian value): rotate the state left by 5 bits, XOR the
  // pair into it. An odd-length update first XORs its first two bytes without rotating and goes
  // on from the second byte.
  void Update(const void* data, std::int64_t size) override;
  std::uint8_t* DigestData() override { return m_digest; }
  std::size_t DigestSize() const override { return digest_size; }

protected:
  std::uint32_t state() const;
  void set_state(std::uint32_t value);

  std::uint8_t m_digest[4]{};
};

// CRC-16 with the polynomial 0x1021, start 0xFFFF: each byte is shifted into the state rather
// than XOR-ed into its high byte, so the result is not the common CRC-16/CCITT-FALSE.
class TROHash_CRC16_CCITT : public TROHash_XOR16 {
  RPC_HASH_CLASS(TROHash_CRC16_CCITT)
public:
  using TROHash_XOR16::TROHash_XOR16;
  void Init() override;
  void Update(const void* data, std::int64_t size) override;
};

// CRC-16/ARC: reflected polynomial 0x8005, start 0, no final XOR.
class TROhash_CRC16_Standard : public TROHash_XOR16 {
  RPC_HASH_CLASS(TROhash_CRC16_Standard)
public:
  using TROHash_XOR16::TROHash_XOR16;
  void Init() override;
  void Update(const void* data, std::int64_t size) override;
};

// CRC-32 (IEEE 802.3): reflected polynomial 0x04C11DB7, start 0xFFFFFFFF, final complement.
class TROHash_CRC32 : public TROHash_XOR32 {
  RPC_HASH_CLASS(TROHash_CRC32)
public:
  using TROHash_XOR32::TROHash_XOR32;
  void Init() override;
  void Update(const void* data, std::int64_t size) override;
  void Finish() override;
};

}  // namespace rpc
