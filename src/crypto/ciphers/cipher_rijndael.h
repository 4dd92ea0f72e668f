// Rijndael with 16-byte blocks: FIPS 197 AES for keys of up to 24 bytes; keys of 25 to 32
// bytes take the library's own expansion (see cipher_rijndael.cpp), on which envelope peers
// depend. Keys are zero-padded to 16, 24 or 32 bytes: 10, 12 or 14 rounds.
#pragma once
#include "crypto/ciphers/cipher.h"

namespace rpc {

class TROCipher_Rijndael : public TROCipher {
  RPC_CIPHER_CLASS(TROCipher_Rijndael)
public:
  // Context: encryption round keys, then decryption round keys, 60 words each.
  static constexpr CipherSizes sizes{.block = 16, .key = 32, .context = 480};

  TROCipher_Rijndael() : TROCipher(sizes) {}

  void Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) override;
  void EncryptBlock(std::span<std::uint8_t> block) override;
  void DecryptBlock(std::span<std::uint8_t> block) override;
  // On the AES instructions: eight independent blocks in flight where the chaining allows it.
  void EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count, BlockChaining chaining,
                     std::uint8_t* feedback) override;
  void DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count, BlockChaining chaining,
                     std::uint8_t* feedback) override;

  int Rounds() const { return m_rounds; }

  // Where the processor has AES instructions, Init chooses them for the rounds (same round
  // keys, same results). Switching them off, for every cipher initialised afterwards, leaves
  // the portable tables: for comparisons and tests of both.
  static bool ProcessorAesAvailable();
  static void SetProcessorAesAllowed(bool allowed);
  bool UsesProcessorAes() const { return m_processor_aes; }

protected:
  // The expansion of 25- to 32-byte keys. Only `published` (standard AES-256) is not the
  // library's; it exists so that the departure can be shown against the standard.
  enum class LongKeySchedule { library, published };
  explicit TROCipher_Rijndael(LongKeySchedule schedule) : TROCipher(sizes), m_schedule(schedule) {}

private:
  LongKeySchedule m_schedule = LongKeySchedule::library;
  int m_rounds = 10;
  bool m_processor_aes = false;
};

}  // namespace rpc
