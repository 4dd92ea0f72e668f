/*
 * Computes HAVAL digests of 16 to 32 bytes over 128-byte blocks; the subclasses of
 * TROHash_Haval256 change only DigestSize. Init fixes the pass count (3, 4 or 5) and seeds eight
 * little-endian state words from pi_words. Update streams data through the feeder into transform,
 * which loads 32 message words, runs haval_compress with that many passes and adds the result back
 * into the state. Finish pads with a tail that encodes the digest length, the pass count and the
 * bit count, then fold squeezes the eight words into the digest length.
 */
#include "crypto/hashes/hash_haval.h"

#include "crypto/hashes/hash_words.h"

namespace rpc {

using namespace hash_words;

RPC_DEFINE_HASH_CLASS(TROHash_Haval256, TROHash, "abc",
                      "976CD6254C337969E5913B158392A2921AF16FCA51F5601D486E0A9DE01156E7")
RPC_DEFINE_HASH_CLASS(TROHash_Haval128, TROHash_Haval256, "abc", "9E40ED883FB63E985D299B40CDA2B8F2")
RPC_DEFINE_HASH_CLASS(TROHash_Haval160, TROHash_Haval256, "abc", "B21E876C4D391E2A897661149D83576B5530A089")
RPC_DEFINE_HASH_CLASS(TROHash_Haval192, TROHash_Haval256, "abc", "7E29881ED05C915903DD5E24A8E81CDE5D910142AE66207C")
RPC_DEFINE_HASH_CLASS(TROHash_Haval224, TROHash_Haval256, "abc",
                      "124C43D2BA4884599D013E8C872BFEA4C88B0B6BF6303974CBE04E68")

namespace {

// Init uses the first 8 words as the starting state. Words 8 to 135 are the 32-per-pass constants
// of passes 2 to 5, so 8 + 4 × 32 = 136 words in all.
constexpr std::uint32_t pi_words[136] = {
#include "crypto/hashes/haval_pi_words.inc"
};

// Goes into the low three bits of the first tail byte in Finish.
constexpr int haval_version = 1;

// Message word order of passes 2 to 5 (pass 1 takes the words in order).
constexpr std::uint8_t word_order[5][32] = {
    {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
     16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
    {5,  14, 26, 18, 11, 28, 7,  16, 0, 23, 20, 22, 1,  10, 4,  8,
     30, 3,  21, 9,  17, 24, 29, 6,  19, 12, 15, 13, 2, 25, 31, 27},
    {19, 9,  4, 20, 28, 17, 8,  22, 29, 14, 25, 12, 24, 30, 16, 26,
     31, 15, 7, 3,  1,  0,  18, 27, 13, 6,  21, 10, 23, 11, 5,  2},
    {24, 4,  0,  14, 2,  7,  28, 23, 26, 6,  30, 20, 18, 25, 19, 3,
     22, 11, 31, 21, 8,  27, 12, 9,  1,  29, 5,  15, 17, 10, 16, 13},
    {27, 3,  21, 26, 17, 11, 20, 29, 19, 0,  12, 7,  13, 8,  31, 10,
     5,  9,  14, 30, 18, 6,  28, 24, 2,  23, 16, 22, 4,  1,  25, 15},
};

// The argument permutations phi: for each pass count (3, 4, 5) and pass, which of x6..x0 goes
// into each argument position (x6 first) of the pass's boolean function.
constexpr std::uint8_t phi[3][5][7] = {
    {{1, 0, 3, 5, 6, 2, 4}, {4, 2, 1, 0, 5, 3, 6}, {6, 1, 2, 3, 4, 5, 0}},
    {{2, 6, 1, 4, 5, 3, 0}, {3, 5, 2, 0, 1, 6, 4}, {1, 4, 3, 6, 0, 2, 5}, {6, 4, 0, 5, 2, 1, 3}},
    {{3, 4, 1, 0, 5, 2, 6},
     {6, 2, 1, 0, 3, 4, 5},
     {2, 6, 0, 4, 3, 1, 5},
     {1, 5, 3, 2, 0, 4, 6},
     {2, 5, 0, 6, 4, 3, 1}},
};

// The five pass functions, one per pass number F. haval_pass has already reordered the inputs
// through phi, so these take x6..x0 in fixed positions.
template <int F>
inline std::uint32_t boolean_function(std::uint32_t x6, std::uint32_t x5, std::uint32_t x4, std::uint32_t x3,
                                      std::uint32_t x2, std::uint32_t x1, std::uint32_t x0) {
  if constexpr (F == 1) return (x1 & (x0 ^ x4)) ^ (x2 & x5) ^ (x3 & x6) ^ x0;
  if constexpr (F == 2)
    return (x2 & ((x1 & ~x3) ^ (x4 & x5) ^ x6 ^ x0)) ^ (x4 & (x1 ^ x5)) ^ (x3 & x5) ^ x0;
  if constexpr (F == 3) return (x3 & ((x1 & x2) ^ x6 ^ x0)) ^ (x1 & x4) ^ (x2 & x5) ^ x0;
  if constexpr (F == 4)
    return (x4 & ((x5 & ~x2) ^ (x3 & ~x6) ^ x1 ^ x6 ^ x0)) ^ (x3 & ((x1 & x2) ^ x5 ^ x6)) ^ (x2 & x6) ^ x0;
  if constexpr (F == 5) return (x0 & ((x1 & x2 & x3) ^ ~x5)) ^ (x1 & x4) ^ (x2 & x5) ^ (x3 & x6);
}

// Pass F (1-5) of a HAVAL with `Passes` passes over the eight state words.
template <int Passes, int F>
inline void haval_pass(std::uint32_t (&t)[8], const std::uint32_t* w) {
  // Chosen at compile time. For Passes 3 and F 1 it is {1, 0, 3, 5, 6, 2, 4}, so x1 fills the x6
  // argument and x4 fills the x0 argument.
  constexpr const std::uint8_t* p = phi[Passes - 3][F - 1];
  const std::uint8_t* order = word_order[F - 1];
  // Pass 2 starts at pi_words[8] and pass 5 at pi_words[104], so pass 5 ends on entry 135. Pass 1
  // adds no constant, so its pointer goes unused.
  const std::uint32_t* constants = pi_words + (F == 1 ? 8 : 8 + 32 * (F - 2));
#pragma GCC unroll 32
  for (int i = 0; i < 32; ++i) {
    // x_k is the state word (k - i) mod 8; x7 is the one this step replaces.
    std::uint32_t x[7];
    // The & 7 wraps negative differences: at step i = 1, x0 is t[7] and x6 is t[5]. Each step
    // shifts every role down one word, and after 32 steps (four turns of 8) the roles are back
    // where they began.
    for (int k = 0; k < 7; ++k) x[k] = t[(k - i) & 7];
    const std::uint32_t f = boolean_function<F>(x[p[0]], x[p[1]], x[p[2]], x[p[3]], x[p[4]], x[p[5]], x[p[6]]);
    std::uint32_t& x7 = t[(7 - i) & 7];
    // The four terms add mod 2^32. Writing through the reference updates t in place, and at the
    // next step this word becomes x0.
    x7 = rotr(f, 7) + rotr(x7, 11) + w[order[i]] + (F == 1 ? 0u : constants[i]);
  }
}

// Runs passes 1 to Passes on t, in order. The caller adds t back into the chaining words.
template <int Passes>
void haval_compress(std::uint32_t (&t)[8], const std::uint32_t* w) {
  haval_pass<Passes, 1>(t, w);
  haval_pass<Passes, 2>(t, w);
  haval_pass<Passes, 3>(t, w);
  if constexpr (Passes >= 4) haval_pass<Passes, 4>(t, w);
  if constexpr (Passes >= 5) haval_pass<Passes, 5>(t, w);
}

}  // namespace

TROHash_Haval256::~TROHash_Haval256() { secure_fill(m_digest, 0); }

int TROHash_Haval256::Rounds() const {
  // A count set through SetRounds wins only when it is 3, 4 or 5. SetRounds(7), for example, falls
  // back to the size rule.
  if (m_rounds >= 3 && m_rounds <= 5) return m_rounds;
  const std::size_t size = DigestSize();
  // For example, Haval192 (24 bytes) with no count gets 4 passes, Haval160 gets 3 and Haval256
  // gets 5.
  return size > 28 ? 5 : size > 20 ? 4 : 3;
}

void TROHash_Haval256::Init() {
  // Because the count is cached here, a SetRounds call after Init takes effect only at the next
  // Init.
  m_passes = Rounds();
  // Uses the same little-endian layout that transform loads.
  store_le32(m_digest, pi_words, 8);
  m_feeder.reset();
  TROHash::Init();
}

// Compresses one 128-byte block. h keeps the incoming state so that the final loop can add the
// compressed words back, mod 2^32.
void TROHash_Haval256::transform(const std::uint8_t* block) {
  std::uint32_t w[32], t[8], h[8];
  load_le32(w, block, 32);
  load_le32(h, m_digest, 8);
  for (int i = 0; i < 8; ++i) t[i] = h[i];
  // Any m_passes other than 3 or 4 runs five passes.
  if (m_passes == 3)
    haval_compress<3>(t, w);
  else if (m_passes == 4)
    haval_compress<4>(t, w);
  else
    haval_compress<5>(t, w);
  for (int i = 0; i < 8; ++i) h[i] += t[i];
  store_le32(m_digest, h, 8);
}

void TROHash_Haval256::Update(const void* data, std::int64_t size) {
  // Zero and negative sizes are ignored.
  if (size <= 0) return;
  // The feeder keeps partial input across calls and passes each complete block to transform.
  m_feeder.feed(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size),
                [this](const std::uint8_t* block) { transform(block); });
}

void TROHash_Haval256::Finish() {
  // The digest length in bits, 128 to 256.
  const auto bits = static_cast<unsigned>(DigestSize() * 8);
  std::uint8_t tail[10];
  // Bits 6-7 hold the low two bits of the bit length, bits 3-5 the pass count and bits 0-2 the
  // version. For Haval256 with 5 passes that gives (0 << 6) | (5 << 3) | 1 = 0x29.
  tail[0] = static_cast<std::uint8_t>(((bits & 3) << 6) | ((m_passes & 7) << 3) | (haval_version & 7));
  // The remaining bits of the length: 256 >> 2 = 64, and 160 >> 2 = 40.
  tail[1] = static_cast<std::uint8_t>(bits >> 2);
  // The message length in bits, little-endian, as the last eight tail bytes.
  store_le64(tail + 2, m_feeder.count() << 3);
  // Appends 0x01, then zeros, then the tail, and transforms the final block or blocks.
  m_feeder.pad(0x01, tail, sizeof tail, [this](const std::uint8_t* block) { transform(block); });
  m_feeder.reset();
  // Must follow the last transform, because it reads the final state words.
  fold();
  TROHash::Finish();
}

// Folds the eight words into the first DigestSize() bytes, as the algorithm's tailoring step.
void TROHash_Haval256::fold() {
  std::uint32_t f[8];
  load_le32(f, m_digest, 8);
  // A 32-byte digest takes the default branch and stays unchanged.
  switch (DigestSize()) {
    case 16: {
      // Each of f[0..3] gains one byte from each of f[4..7], rotated into place. For example, f[3]
      // gets the top byte of f[7], byte 2 of f[6], byte 1 of f[5] and byte 0 of f[4].
      f[0] += rotr((f[7] & 0x000000FF) | (f[6] & 0xFF000000) | (f[5] & 0x00FF0000) | (f[4] & 0x0000FF00), 8);
      f[1] += rotr((f[7] & 0x0000FF00) | (f[6] & 0x000000FF) | (f[5] & 0xFF000000) | (f[4] & 0x00FF0000), 16);
      f[2] += rotr((f[7] & 0x00FF0000) | (f[6] & 0x0000FF00) | (f[5] & 0x000000FF) | (f[4] & 0xFF000000), 24);
      f[3] += (f[7] & 0xFF000000) | (f[6] & 0x00FF0000) | (f[5] & 0x0000FF00) | (f[4] & 0x000000FF);
      break;
    }
    case 20: {
      // The 96 bits of f[5..7] are cut into 6- and 7-bit fields, and each output word takes one
      // field from each source word. f[0] gets 6 bits of f[7], 7 of f[6] and 6 of f[5].
      f[0] += rotr((f[7] & 0x3F) | (f[6] & (0x7Fu << 25)) | (f[5] & (0x3Fu << 19)), 19);
      f[1] += rotr((f[7] & (0x3Fu << 6)) | (f[6] & 0x3F) | (f[5] & (0x7Fu << 25)), 25);
      f[2] += (f[7] & (0x7Fu << 12)) | (f[6] & (0x3Fu << 6)) | (f[5] & 0x3F);
      f[3] += ((f[7] & (0x3Fu << 19)) | (f[6] & (0x7Fu << 12)) | (f[5] & (0x3Fu << 6))) >> 6;
      f[4] += ((f[7] & (0x7Fu << 25)) | (f[6] & (0x3Fu << 19)) | (f[5] & (0x7Fu << 12))) >> 12;
      break;
    }
    case 24: {
      // The 64 bits of f[6] and f[7] are split into 5- and 6-bit fields, two per output word.
      f[0] += rotr((f[7] & 0x1F) | (f[6] & (0x3Fu << 26)), 26);
      f[1] += (f[7] & (0x1Fu << 5)) | (f[6] & 0x1F);
      f[2] += ((f[7] & (0x3Fu << 10)) | (f[6] & (0x1Fu << 5))) >> 5;
      f[3] += ((f[7] & (0x1Fu << 16)) | (f[6] & (0x3Fu << 10))) >> 10;
      f[4] += ((f[7] & (0x1Fu << 21)) | (f[6] & (0x1Fu << 16))) >> 16;
      f[5] += ((f[7] & (0x3Fu << 26)) | (f[6] & (0x1Fu << 21))) >> 21;
      break;
    }
    case 28: {
      // f[7] alone is spread over f[0..6] as fields of 5, 5, 4, 5, 4, 5 and 4 bits, 32 in all.
      f[0] += (f[7] >> 27) & 0x1F;
      f[1] += (f[7] >> 22) & 0x1F;
      f[2] += (f[7] >> 18) & 0x0F;
      f[3] += (f[7] >> 13) & 0x1F;
      f[4] += (f[7] >> 9) & 0x0F;
      f[5] += (f[7] >> 4) & 0x1F;
      f[6] += f[7] & 0x0F;
      break;
    }
    default:
      break;
  }
  // All eight words are stored back; the first DigestSize() bytes of m_digest are the result.
  store_le32(m_digest, f, 8);
}

}  // namespace rpc
