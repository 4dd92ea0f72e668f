#include "crypto/hashes/hash_sha.h"

#include "crypto/hashes/hash_words.h"

namespace rpc {

using namespace hash_words;

RPC_DEFINE_HASH_CLASS(TROHash_SHA, TROHash_RipeMD160, "abc", "0164B8A914CD2A5E74C4F7FF082C4D97F1EDF880")
RPC_DEFINE_HASH_CLASS(TROHash_SHA1, TROHash_SHA, "abc", "A9993E364706816ABA3E25717850C26C9CD0D89D")

namespace {

template <bool Rotate>
void sha_transform(std::uint8_t* digest, const std::uint8_t* block) {
  std::uint32_t w[16];
  for (int i = 0; i < 16; ++i) w[i] = load_be32(block + 4 * i);
  std::uint32_t h[5];
  load_le32(h, digest, 5);
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  // The schedule is kept as a ring of 16 words, extended as the steps need it.
  auto next = [&w](int t) {
    const std::uint32_t v = w[(t + 13) & 15] ^ w[(t + 8) & 15] ^ w[(t + 2) & 15] ^ w[t & 15];
    return w[t & 15] = Rotate ? rotl(v, 1) : v;
  };
  auto step = [&](std::uint32_t f, std::uint32_t k, std::uint32_t x) {
    const std::uint32_t t = rotl(a, 5) + f + e + k + x;
    e = d;
    d = c;
    c = rotl(b, 30);
    b = a;
    a = t;
  };
#pragma GCC unroll 16
  for (int t = 0; t < 16; ++t) step(d ^ (b & (c ^ d)), 0x5A827999u, w[t]);
#pragma GCC unroll 4
  for (int t = 16; t < 20; ++t) step(d ^ (b & (c ^ d)), 0x5A827999u, next(t));
#pragma GCC unroll 20
  for (int t = 20; t < 40; ++t) step(b ^ c ^ d, 0x6ED9EBA1u, next(t));
#pragma GCC unroll 20
  for (int t = 40; t < 60; ++t) step((b & c) | (d & (b | c)), 0x8F1BBCDCu, next(t));
#pragma GCC unroll 20
  for (int t = 60; t < 80; ++t) step(b ^ c ^ d, 0xCA62C1D6u, next(t));
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  store_le32(digest, h, 5);
}

}  // namespace

void TROHash_SHA::start_sha(bool rotate) {
  m_rotate = rotate;
  start({0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0});
  TROHash::Init();
}

void TROHash_SHA::Init() { start_sha(false); }

void TROHash_SHA1::Init() { start_sha(true); }

void TROHash_SHA::Transform(const std::uint8_t* block) {
  if (m_rotate)
    sha_transform<true>(m_digest, block);
  else
    sha_transform<false>(m_digest, block);
}

// The chaining words are kept little-endian while the message runs; the digest is published
// big-endian.
void TROHash_SHA::Finish() {
  pad_message(0x80, true);
  for (int i = 0; i < 5; ++i) store_be32(m_digest + 4 * i, load_le32(m_digest + 4 * i));
  TROHash::Finish();
}

}  // namespace rpc
