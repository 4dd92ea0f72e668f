/*
 * Implements the MD4 and MD5 compression functions and the 64-byte block machinery that the RIPEMD
 * classes also reuse. The chaining words live little-endian in m_digest. Init seeds them through
 * start, Update hands runs of whole blocks to TransformBlocks, which calls the virtual Transform
 * once per block, and Finish pads with 0x80 and a little-endian bit count through pad_message. MD5
 * overrides only Transform, so it shares MD4's initial words, buffering and padding.
 */
#include "crypto/hashes/hash_md.h"

#include "crypto/hashes/hash_words.h"

namespace rpc {

using namespace hash_words;

RPC_DEFINE_HASH_CLASS(TROHash_MD4, TROHash, "abc", "A448017AAF21D8525FC10AE87AA6729D")
RPC_DEFINE_HASH_CLASS(TROHash_MD5, TROHash_MD4, "abc", "900150983CD24FB0D6963F7D28E17F72")

TROHash_MD4::~TROHash_MD4() { secure_fill(m_digest, 0); }

// Writes the words in list order, four bytes each. The list length sets the state size: four words
// here, up to ten for RIPEMD-320, which fills all 40 bytes.
void TROHash_MD4::start(std::initializer_list<std::uint32_t> words) {
  std::uint8_t* p = m_digest;
  for (std::uint32_t w : words) {
    store_le32(p, w);
    p += 4;
  }
  // Emptying the feeder keeps data from an earlier message out of the first block.
  m_feeder.reset();
}

void TROHash_MD4::Init() {
  // The four MD4/MD5 initial chaining words. TROHash::Init runs after the state is set.
  start({0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476});
  TROHash::Init();
}

void TROHash_MD4::Update(const void* data, std::int64_t size) {
  // Zero and negative sizes are ignored.
  if (size <= 0) return;
  // The feeder hands over whole blocks in contiguous runs, so count is a number of 64-byte blocks.
  m_feeder.feed_runs(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size),
                     [this](const std::uint8_t* blocks, std::size_t count) { TransformBlocks(blocks, count); });
}

void TROHash_MD4::TransformBlocks(const std::uint8_t* blocks, std::size_t count) {
  // Block i starts 64 × i bytes in. The virtual per-block call lets a subclass that overrides only
  // Transform use this path.
  for (std::size_t i = 0; i < count; ++i) Transform(blocks + 64 * i);
}

void TROHash_MD4::pad_message(std::uint8_t pad, bool big_endian_count) {
  std::uint8_t count[8];
  // Shifting left by 3 turns the byte count into bits, so 3 bytes become 24. The flag only picks
  // the byte order.
  if (big_endian_count)
    store_be64(count, m_feeder.count() << 3);
  else
    store_le64(count, m_feeder.count() << 3);
  // Appends pad, zeros and these 8 count bytes, and transforms every block the padding fills.
  m_feeder.pad(pad, count, sizeof count, [this](const std::uint8_t* block) { Transform(block); });
  // Resetting after the last block leaves nothing buffered for the next message.
  m_feeder.reset();
}

void TROHash_MD4::Finish() {
  // Both MD4 and MD5 end with a 0x80 byte and a little-endian 64-bit bit count.
  pad_message(0x80, false);
  TROHash::Finish();
}

namespace {

// Takes y where x has a 1 bit and z elsewhere, in three operations instead of four.
constexpr std::uint32_t md4_f(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return z ^ (x & (y ^ z)); }
// Majority: a bit is 1 when at least two of x, y and z have it.
constexpr std::uint32_t md4_g(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  return (x & y) | (z & (x | y));
}
// Parity of the three inputs.
constexpr std::uint32_t md4_h(std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; }

}  // namespace

// The state is re-read at the end to add a, b, c and d back, so m_digest keeps the old words until
// the final stores.
void TROHash_MD4::Transform(const std::uint8_t* block) {
  std::uint32_t x[16];
  load_le32(x, block, 16);
  std::uint32_t a = load_le32(m_digest), b = load_le32(m_digest + 4), c = load_le32(m_digest + 8),
                d = load_le32(m_digest + 12);
// One step adds the round function, the message word and the constant to a, then rotates left by
// s. Callers cycle the roles a, d, c, b.
#define RPC_MD4_STEP(f, a, b, c, d, k, s, t) a = rotl(a + f(b, c, d) + x[k] + t, s)
  // Round 1 takes the words in order, with shifts 3, 7, 11 and 19.
  for (int i = 0; i < 16; i += 4) {
    RPC_MD4_STEP(md4_f, a, b, c, d, i, 3, 0u);
    RPC_MD4_STEP(md4_f, d, a, b, c, i + 1, 7, 0u);
    RPC_MD4_STEP(md4_f, c, d, a, b, i + 2, 11, 0u);
    RPC_MD4_STEP(md4_f, b, c, d, a, i + 3, 19, 0u);
  }
  // Round 2 takes columns: i = 1 uses words 1, 5, 9 and 13.
  for (int i = 0; i < 4; ++i) {
    RPC_MD4_STEP(md4_g, a, b, c, d, i, 3, 0x5A827999u);
    RPC_MD4_STEP(md4_g, d, a, b, c, i + 4, 5, 0x5A827999u);
    RPC_MD4_STEP(md4_g, c, d, a, b, i + 8, 9, 0x5A827999u);
    RPC_MD4_STEP(md4_g, b, c, d, a, i + 12, 13, 0x5A827999u);
  }
  // The word order is 0, 8, 4, 12, then 2, 10, 6, 14, then 1, 9, 5, 13, and last 3, 11, 7, 15.
  for (int i : {0, 2, 1, 3}) {
    RPC_MD4_STEP(md4_h, a, b, c, d, i, 3, 0x6ED9EBA1u);
    RPC_MD4_STEP(md4_h, d, a, b, c, i + 8, 9, 0x6ED9EBA1u);
    RPC_MD4_STEP(md4_h, c, d, a, b, i + 4, 11, 0x6ED9EBA1u);
    RPC_MD4_STEP(md4_h, b, c, d, a, i + 12, 15, 0x6ED9EBA1u);
  }
#undef RPC_MD4_STEP
  // Feed-forward: each new chaining word is the old one plus the round result, mod 2^32.
  store_le32(m_digest, load_le32(m_digest) + a);
  store_le32(m_digest + 4, load_le32(m_digest + 4) + b);
  store_le32(m_digest + 8, load_le32(m_digest + 8) + c);
  store_le32(m_digest + 12, load_le32(m_digest + 12) + d);
}

// Keeps the incoming words in a0..d0 for the final addition instead of re-reading m_digest.
void TROHash_MD5::Transform(const std::uint8_t* block) {
  std::uint32_t x[16];
  load_le32(x, block, 16);
  const std::uint32_t a0 = load_le32(m_digest), b0 = load_le32(m_digest + 4),
                      c0 = load_le32(m_digest + 8), d0 = load_le32(m_digest + 12);
  std::uint32_t a = a0, b = b0, c = c0, d = d0;
#define RPC_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define RPC_MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define RPC_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define RPC_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Unlike MD4, each step adds b after the rotation, and each of the 64 steps has its own constant.
#define RPC_MD5_STEP(f, a, b, c, d, k, t, s) a = b + rotl(a + f(b, c, d) + x[k] + t, s)
  RPC_MD5_STEP(RPC_MD5_F, a, b, c, d, 0, 0xd76aa478u, 7);
  RPC_MD5_STEP(RPC_MD5_F, d, a, b, c, 1, 0xe8c7b756u, 12);
  RPC_MD5_STEP(RPC_MD5_F, c, d, a, b, 2, 0x242070dbu, 17);
  RPC_MD5_STEP(RPC_MD5_F, b, c, d, a, 3, 0xc1bdceeeu, 22);
  RPC_MD5_STEP(RPC_MD5_F, a, b, c, d, 4, 0xf57c0fafu, 7);
  RPC_MD5_STEP(RPC_MD5_F, d, a, b, c, 5, 0x4787c62au, 12);
  RPC_MD5_STEP(RPC_MD5_F, c, d, a, b, 6, 0xa8304613u, 17);
  RPC_MD5_STEP(RPC_MD5_F, b, c, d, a, 7, 0xfd469501u, 22);
  RPC_MD5_STEP(RPC_MD5_F, a, b, c, d, 8, 0x698098d8u, 7);
  RPC_MD5_STEP(RPC_MD5_F, d, a, b, c, 9, 0x8b44f7afu, 12);
  RPC_MD5_STEP(RPC_MD5_F, c, d, a, b, 10, 0xffff5bb1u, 17);
  RPC_MD5_STEP(RPC_MD5_F, b, c, d, a, 11, 0x895cd7beu, 22);
  RPC_MD5_STEP(RPC_MD5_F, a, b, c, d, 12, 0x6b901122u, 7);
  RPC_MD5_STEP(RPC_MD5_F, d, a, b, c, 13, 0xfd987193u, 12);
  RPC_MD5_STEP(RPC_MD5_F, c, d, a, b, 14, 0xa679438eu, 17);
  RPC_MD5_STEP(RPC_MD5_F, b, c, d, a, 15, 0x49b40821u, 22);
  // Round 2 visits the words stepping by 5 mod 16 from 1: 1, 6, 11, 0, 5 and so on.
  RPC_MD5_STEP(RPC_MD5_G, a, b, c, d, 1, 0xf61e2562u, 5);
  RPC_MD5_STEP(RPC_MD5_G, d, a, b, c, 6, 0xc040b340u, 9);
  RPC_MD5_STEP(RPC_MD5_G, c, d, a, b, 11, 0x265e5a51u, 14);
  RPC_MD5_STEP(RPC_MD5_G, b, c, d, a, 0, 0xe9b6c7aau, 20);
  RPC_MD5_STEP(RPC_MD5_G, a, b, c, d, 5, 0xd62f105du, 5);
  RPC_MD5_STEP(RPC_MD5_G, d, a, b, c, 10, 0x02441453u, 9);
  RPC_MD5_STEP(RPC_MD5_G, c, d, a, b, 15, 0xd8a1e681u, 14);
  RPC_MD5_STEP(RPC_MD5_G, b, c, d, a, 4, 0xe7d3fbc8u, 20);
  RPC_MD5_STEP(RPC_MD5_G, a, b, c, d, 9, 0x21e1cde6u, 5);
  RPC_MD5_STEP(RPC_MD5_G, d, a, b, c, 14, 0xc33707d6u, 9);
  RPC_MD5_STEP(RPC_MD5_G, c, d, a, b, 3, 0xf4d50d87u, 14);
  RPC_MD5_STEP(RPC_MD5_G, b, c, d, a, 8, 0x455a14edu, 20);
  RPC_MD5_STEP(RPC_MD5_G, a, b, c, d, 13, 0xa9e3e905u, 5);
  RPC_MD5_STEP(RPC_MD5_G, d, a, b, c, 2, 0xfcefa3f8u, 9);
  RPC_MD5_STEP(RPC_MD5_G, c, d, a, b, 7, 0x676f02d9u, 14);
  RPC_MD5_STEP(RPC_MD5_G, b, c, d, a, 12, 0x8d2a4c8au, 20);
  // Round 3 steps by 3 from 5: 5, 8, 11, 14, 1 and so on.
  RPC_MD5_STEP(RPC_MD5_H, a, b, c, d, 5, 0xfffa3942u, 4);
  RPC_MD5_STEP(RPC_MD5_H, d, a, b, c, 8, 0x8771f681u, 11);
  RPC_MD5_STEP(RPC_MD5_H, c, d, a, b, 11, 0x6d9d6122u, 16);
  RPC_MD5_STEP(RPC_MD5_H, b, c, d, a, 14, 0xfde5380cu, 23);
  RPC_MD5_STEP(RPC_MD5_H, a, b, c, d, 1, 0xa4beea44u, 4);
  RPC_MD5_STEP(RPC_MD5_H, d, a, b, c, 4, 0x4bdecfa9u, 11);
  RPC_MD5_STEP(RPC_MD5_H, c, d, a, b, 7, 0xf6bb4b60u, 16);
  RPC_MD5_STEP(RPC_MD5_H, b, c, d, a, 10, 0xbebfbc70u, 23);
  RPC_MD5_STEP(RPC_MD5_H, a, b, c, d, 13, 0x289b7ec6u, 4);
  RPC_MD5_STEP(RPC_MD5_H, d, a, b, c, 0, 0xeaa127fau, 11);
  RPC_MD5_STEP(RPC_MD5_H, c, d, a, b, 3, 0xd4ef3085u, 16);
  RPC_MD5_STEP(RPC_MD5_H, b, c, d, a, 6, 0x04881d05u, 23);
  RPC_MD5_STEP(RPC_MD5_H, a, b, c, d, 9, 0xd9d4d039u, 4);
  RPC_MD5_STEP(RPC_MD5_H, d, a, b, c, 12, 0xe6db99e5u, 11);
  RPC_MD5_STEP(RPC_MD5_H, c, d, a, b, 15, 0x1fa27cf8u, 16);
  RPC_MD5_STEP(RPC_MD5_H, b, c, d, a, 2, 0xc4ac5665u, 23);
  // Round 4 steps by 7 from 0: 0, 7, 14, 5 and so on.
  RPC_MD5_STEP(RPC_MD5_I, a, b, c, d, 0, 0xf4292244u, 6);
  RPC_MD5_STEP(RPC_MD5_I, d, a, b, c, 7, 0x432aff97u, 10);
  RPC_MD5_STEP(RPC_MD5_I, c, d, a, b, 14, 0xab9423a7u, 15);
  RPC_MD5_STEP(RPC_MD5_I, b, c, d, a, 5, 0xfc93a039u, 21);
  RPC_MD5_STEP(RPC_MD5_I, a, b, c, d, 12, 0x655b59c3u, 6);
  RPC_MD5_STEP(RPC_MD5_I, d, a, b, c, 3, 0x8f0ccc92u, 10);
  RPC_MD5_STEP(RPC_MD5_I, c, d, a, b, 10, 0xffeff47du, 15);
  RPC_MD5_STEP(RPC_MD5_I, b, c, d, a, 1, 0x85845dd1u, 21);
  RPC_MD5_STEP(RPC_MD5_I, a, b, c, d, 8, 0x6fa87e4fu, 6);
  RPC_MD5_STEP(RPC_MD5_I, d, a, b, c, 15, 0xfe2ce6e0u, 10);
  RPC_MD5_STEP(RPC_MD5_I, c, d, a, b, 6, 0xa3014314u, 15);
  RPC_MD5_STEP(RPC_MD5_I, b, c, d, a, 13, 0x4e0811a1u, 21);
  RPC_MD5_STEP(RPC_MD5_I, a, b, c, d, 4, 0xf7537e82u, 6);
  RPC_MD5_STEP(RPC_MD5_I, d, a, b, c, 11, 0xbd3af235u, 10);
  RPC_MD5_STEP(RPC_MD5_I, c, d, a, b, 2, 0x2ad7d2bbu, 15);
  RPC_MD5_STEP(RPC_MD5_I, b, c, d, a, 9, 0xeb86d391u, 21);
#undef RPC_MD5_STEP
#undef RPC_MD5_F
#undef RPC_MD5_G
#undef RPC_MD5_H
#undef RPC_MD5_I
  // Adds the round results to the saved words mod 2^32 and writes them back little-endian.
  store_le32(m_digest, a0 + a);
  store_le32(m_digest + 4, b0 + b);
  store_le32(m_digest + 8, c0 + c);
  store_le32(m_digest + 12, d0 + d);
}

}  // namespace rpc
