// SHA as in the first edition of FIPS 180, and SHA-1 (FIPS 180-1), which differs only by the
// one-bit rotation in the message schedule. Both reuse the 64-byte block machinery with a
// big-endian length and big-endian digest words.
#pragma once
#include "crypto/hashes/hash_ripemd.h"

namespace rpc {

class TROHash_SHA : public TROHash_RipeMD160 {
  RPC_HASH_CLASS(TROHash_SHA)
public:
  using TROHash_RipeMD160::TROHash_RipeMD160;
  void Init() override;
  void Finish() override;
  void Transform(const std::uint8_t* block) override;
  void TransformBlocks(const std::uint8_t* blocks, std::size_t count) override;

  // Where the processor has the SHA instructions, Init chooses them for the compression (same
  // digests). Switching them off, for every hash initialised afterwards, leaves the portable
  // rounds: for comparisons and tests of both.
  static bool ProcessorShaAvailable();
  static void SetProcessorShaAllowed(bool allowed);
  bool UsesProcessorSha() const { return m_processor_sha; }

protected:
  void start_sha(bool rotate);

private:
  bool m_rotate = false;
  bool m_processor_sha = false;
};

class TROHash_SHA1 : public TROHash_SHA {
  RPC_HASH_CLASS(TROHash_SHA1)
public:
  using TROHash_SHA::TROHash_SHA;
  void Init() override;
};

}  // namespace rpc
