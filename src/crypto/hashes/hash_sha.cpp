#include "crypto/hashes/hash_sha.h"

#include <atomic>

#include "crypto/hashes/hash_words.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define RPC_PROCESSOR_SHA 1
#endif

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

std::atomic<bool> processor_sha_allowed{true};

#ifdef RPC_PROCESSOR_SHA
#define RPC_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// W[t..t+3] without the rotation of SHA-1: X holds W[t-16] ^ W[t-14] ^ W[t-8] for the four
// words, `last` the four words before them (the instruction SHA1MSG2 adds the rotation).
RPC_SHA_TARGET inline __m128i sha0_msg2(__m128i x, __m128i last) {
  // The words run from the high lane down: shifting up by one word lines W[t-3], W[t-2] and
  // W[t-1] up with t, t+1 and t+2; the fourth word needs the first one just made.
  x = _mm_xor_si128(x, _mm_slli_si128(last, 4));
  return _mm_xor_si128(x, _mm_srli_si128(x, 12));
}

// The SHA instructions keep A..D in one register (A in the high lane) and E in the high lane of
// another; the message words are big-endian, the first in the high lane. `digest` holds the
// five chaining words little-endian.
template <bool Rotate>
RPC_SHA_TARGET void sha_ni_transform(std::uint8_t* digest, const std::uint8_t* blocks, std::size_t count) {
  const __m128i byte_order = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(digest)), 0x1B);
  __m128i e = _mm_set_epi32(static_cast<int>(load_le32(digest + 16)), 0, 0, 0);
  for (; count > 0; --count, blocks += 64) {
    const __m128i abcd_before = abcd, e_before = e;
    __m128i w[4];
    __m128i group_start = abcd;  // A..D where the previous group of four rounds began
#define RPC_SHA_GROUP(g, f)                                                                               \
  {                                                                                                     \
    __m128i& m = w[(g) % 4];                                                                            \
    if ((g) < 4) {                                                                                      \
      m = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * (g))), byte_order); \
    } else {                                                                                            \
      const __m128i x = _mm_xor_si128(_mm_sha1msg1_epu32(m, w[((g) + 1) % 4]), w[((g) + 2) % 4]);      \
      m = Rotate ? _mm_sha1msg2_epu32(x, w[((g) + 3) % 4]) : sha0_msg2(x, w[((g) + 3) % 4]);          \
    }                                                                                                   \
    const __m128i e_plus_w = (g) == 0 ? _mm_add_epi32(e, m) : _mm_sha1nexte_epu32(group_start, m);     \
    group_start = abcd;                                                                                 \
    abcd = _mm_sha1rnds4_epu32(abcd, e_plus_w, f);                                                      \
  }
    RPC_SHA_GROUP(0, 0) RPC_SHA_GROUP(1, 0) RPC_SHA_GROUP(2, 0) RPC_SHA_GROUP(3, 0) RPC_SHA_GROUP(4, 0)
    RPC_SHA_GROUP(5, 1) RPC_SHA_GROUP(6, 1) RPC_SHA_GROUP(7, 1) RPC_SHA_GROUP(8, 1) RPC_SHA_GROUP(9, 1)
    RPC_SHA_GROUP(10, 2) RPC_SHA_GROUP(11, 2) RPC_SHA_GROUP(12, 2) RPC_SHA_GROUP(13, 2) RPC_SHA_GROUP(14, 2)
    RPC_SHA_GROUP(15, 3) RPC_SHA_GROUP(16, 3) RPC_SHA_GROUP(17, 3) RPC_SHA_GROUP(18, 3) RPC_SHA_GROUP(19, 3)
#undef RPC_SHA_GROUP
    e = _mm_sha1nexte_epu32(group_start, e_before);
    abcd = _mm_add_epi32(abcd, abcd_before);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(digest), _mm_shuffle_epi32(abcd, 0x1B));
  store_le32(digest + 16, static_cast<std::uint32_t>(_mm_extract_epi32(e, 3)));
}
#undef RPC_SHA_TARGET
#endif

}  // namespace

bool TROHash_SHA::ProcessorShaAvailable() {
#ifdef RPC_PROCESSOR_SHA
  // Asked of the processor itself: not every compiler's __builtin_cpu_supports knows "sha". The
  // rounds need the SHA extensions (leaf 7, EBX bit 29) and SSE4.1 (leaf 1, ECX bit 19).
  static const bool available = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    const bool sse41 = __get_cpuid(1, &a, &b, &c, &d) && (c & (1u << 19)) != 0;
    const bool sha = __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 29)) != 0;
    return sse41 && sha;
  }();
  return available;
#else
  return false;
#endif
}

void TROHash_SHA::SetProcessorShaAllowed(bool allowed) { processor_sha_allowed = allowed; }

void TROHash_SHA::start_sha(bool rotate) {
  m_rotate = rotate;
  m_processor_sha = processor_sha_allowed && ProcessorShaAvailable();
  start({0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0});
  TROHash::Init();
}

void TROHash_SHA::Init() { start_sha(false); }

void TROHash_SHA1::Init() { start_sha(true); }

void TROHash_SHA::Transform(const std::uint8_t* block) { TransformBlocks(block, 1); }

void TROHash_SHA::TransformBlocks(const std::uint8_t* blocks, std::size_t count) {
#ifdef RPC_PROCESSOR_SHA
  if (m_processor_sha) {
    if (m_rotate)
      sha_ni_transform<true>(m_digest, blocks, count);
    else
      sha_ni_transform<false>(m_digest, blocks, count);
    return;
  }
#endif
  for (std::size_t i = 0; i < count; ++i) {
    if (m_rotate)
      sha_transform<true>(m_digest, blocks + 64 * i);
    else
      sha_transform<false>(m_digest, blocks + 64 * i);
  }
}

// The chaining words are kept little-endian while the message runs; the digest is published
// big-endian.
void TROHash_SHA::Finish() {
  pad_message(0x80, true);
  for (int i = 0; i < 5; ++i) store_be32(m_digest + 4 * i, load_le32(m_digest + 4 * i));
  TROHash::Finish();
}

}  // namespace rpc
