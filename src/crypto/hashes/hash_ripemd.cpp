/*
 * Implements the RIPEMD-128, -160, -256 and -320 compression functions on top of TROHash_MD4,
 * which keeps the buffering, the padding and the little-endian state in m_digest. Each Transform
 * loads the block and its 4, 5, 8 or 10 state words, then runs lines4 or lines5. These alternate
 * the left and right lines through round4 or round5, one round at a time, using the word, shift
 * and constant tables. After each round a swap hook runs. For 128 and 160 it is empty, and both
 * lines are mixed into the state at the end. For 256 and 320 it exchanges one word between the
 * lines, and each line is added to its own half. The 160, 256 and 320 variants override Init to
 * seed more words; 128 keeps MD4's.
 */
#include "crypto/hashes/hash_ripemd.h"

#include <utility>

#include "crypto/hashes/hash_words.h"

namespace rpc {

using namespace hash_words;

RPC_DEFINE_HASH_CLASS(TROHash_RipeMD128, TROHash_MD4, "abc", "C14A12199C66E4BA84636B0F69144C77")
RPC_DEFINE_HASH_CLASS(TROHash_RipeMD160, TROHash_MD4, "abc", "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC")
RPC_DEFINE_HASH_CLASS(TROHash_RipeMD256, TROHash_MD4, "abc",
                      "AFBD6E228B9D8CBBCEF5CA2D03E6DBA10AC0BC7DCBE4680E1E42D2E975459B65")
RPC_DEFINE_HASH_CLASS(TROHash_RipeMD320, TROHash_MD4, "abc",
                      "DE4C01B3054F8930A79D09AE738E92301E5A17085BEFFDC1B8D116713E74F82FA942D64CDBC4682D")

namespace {

// Message word and rotation of each step, left and right line.
constexpr std::uint8_t word_left[80] = {
    0, 1, 2,  3,  4,  5,  6,  7,  8, 9, 10, 11, 12, 13, 14, 15, 7,  4,  13, 1,  10, 6,  15, 3,  12, 0, 9,
    5, 2, 14, 11, 8,  3,  10, 14, 4, 9, 15, 8,  1,  2,  7,  0,  6,  13, 11, 5,  12, 1,  9,  11, 10, 0, 8,
    12, 4, 13, 3, 7,  15, 14, 5,  6, 2, 4,  0,  5,  9,  7,  12, 2,  10, 14, 1,  3,  8,  11, 6,  15, 13};
constexpr std::uint8_t word_right[80] = {
    5,  14, 7,  0, 9, 2,  11, 4,  13, 6, 15, 8,  1,  10, 3,  12, 6,  11, 3, 7, 0,  13, 5,  10, 14, 15, 8,
    12, 4,  9,  1, 2, 15, 5,  1,  3,  7, 14, 6,  9,  11, 8,  12, 2,  10, 0, 4, 13, 8,  6,  4,  1,  3,  11,
    15, 0,  5,  12, 2, 13, 9,  7,  10, 14, 12, 15, 10, 4,  1,  5,  8,  7,  6, 2, 13, 14, 0,  3,  9,  11};
// Round r uses entries 16r to 16r + 15, the same slice that lines4 and lines5 take from the word
// tables.
constexpr std::uint8_t shift_left[80] = {
    11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,  7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15,
    9,  11, 7,  13, 12, 11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,  11, 12, 14, 15, 14, 15,
    9,  8,  9,  14, 5,  6,  8,  6,  5,  12, 9,  15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
constexpr std::uint8_t shift_right[80] = {
    8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,  9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12,
    7,  6,  15, 13, 11, 9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,  15, 5,  8,  11, 14, 14,
    6,  14, 6,  9,  12, 9,  12, 5,  15, 8,  8,  5,  12, 9,  12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};

// The left line's constant for each round, indexed by round number.
constexpr std::uint32_t k_left[5] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xA953FD4E};
// The right line's constants; the four-round variants end with 0 after the third.
constexpr std::uint32_t k_right5[5] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x7A6D76E9, 0x00000000};
constexpr std::uint32_t k_right4[4] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x00000000};

// f1 to f5, by number.
template <int F>
inline std::uint32_t f(std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  // f2 takes y where x is set and z elsewhere; f4 takes x where z is set and y elsewhere. The
  // right line uses the functions in reverse order.
  if constexpr (F == 1) return x ^ y ^ z;
  if constexpr (F == 2) return z ^ (x & (y ^ z));
  if constexpr (F == 3) return (x | ~y) ^ z;
  if constexpr (F == 4) return y ^ (z & (x ^ y));
  if constexpr (F == 5) return x ^ (y | ~z);
}

// One line of five words through one round of 16 steps; the words rotate their roles as
// they go, so after 16 steps the word of role A is the one that was at E.
template <int F>
inline void round5(std::uint32_t (&v)[5], const std::uint32_t* x, const std::uint8_t* words,
                   const std::uint8_t* shifts, std::uint32_t k) {
#pragma GCC unroll 16
  for (int j = 0; j < 16; ++j) {
    // Rotates A plus f(B, C, D), the message word and the constant, then adds E. The moves below
    // make old E the new A, rotate C by 10 into D, and put the result in B.
    const std::uint32_t t = rotl(v[0] + f<F>(v[1], v[2], v[3]) + x[words[j]] + k, shifts[j]) + v[4];
    v[0] = v[4];
    v[4] = v[3];
    v[3] = rotl(v[2], 10);
    v[2] = v[1];
    v[1] = t;
  }
}

// Four-word step with no E: nothing is added after the rotation, and C moves to D unrotated. 16
// steps are four full turns of the roles.
template <int F>
inline void round4(std::uint32_t (&v)[4], const std::uint32_t* x, const std::uint8_t* words,
                   const std::uint8_t* shifts, std::uint32_t k) {
#pragma GCC unroll 16
  for (int j = 0; j < 16; ++j) {
    const std::uint32_t t = rotl(v[0] + f<F>(v[1], v[2], v[3]) + x[words[j]] + k, shifts[j]);
    v[0] = v[3];
    v[3] = v[2];
    v[2] = v[1];
    v[1] = t;
  }
}

// The four rounds of the 128/256 variants. `swap` exchanges a word of the two lines after
// each round (256) or does nothing (128).
template <class Swap>
inline void lines4(std::uint32_t (&l)[4], std::uint32_t (&r)[4], const std::uint32_t* x, Swap&& swap) {
  // The left line runs f1 to f4 and the right line f4 to f1. Each round moves both tables on by 16
  // entries.
  round4<1>(l, x, word_left, shift_left, k_left[0]);
  round4<4>(r, x, word_right, shift_right, k_right4[0]);
  // The hook runs after both lines finish a round, so an exchange affects the next round of both
  // lines.
  swap(0);
  round4<2>(l, x, word_left + 16, shift_left + 16, k_left[1]);
  round4<3>(r, x, word_right + 16, shift_right + 16, k_right4[1]);
  swap(1);
  round4<3>(l, x, word_left + 32, shift_left + 32, k_left[2]);
  round4<2>(r, x, word_right + 32, shift_right + 32, k_right4[2]);
  swap(2);
  round4<4>(l, x, word_left + 48, shift_left + 48, k_left[3]);
  round4<1>(r, x, word_right + 48, shift_right + 48, k_right4[3]);
  swap(3);
}

// The five-round version used by 160 and 320. The left line runs f1 to f5 and the right line f5 to
// f1, and the right line's last constant is 0.
template <class Swap>
inline void lines5(std::uint32_t (&l)[5], std::uint32_t (&r)[5], const std::uint32_t* x, Swap&& swap) {
  round5<1>(l, x, word_left, shift_left, k_left[0]);
  round5<5>(r, x, word_right, shift_right, k_right5[0]);
  swap(0);
  round5<2>(l, x, word_left + 16, shift_left + 16, k_left[1]);
  round5<4>(r, x, word_right + 16, shift_right + 16, k_right5[1]);
  swap(1);
  round5<3>(l, x, word_left + 32, shift_left + 32, k_left[2]);
  round5<3>(r, x, word_right + 32, shift_right + 32, k_right5[2]);
  swap(2);
  round5<4>(l, x, word_left + 48, shift_left + 48, k_left[3]);
  round5<2>(r, x, word_right + 48, shift_right + 48, k_right5[3]);
  swap(3);
  round5<5>(l, x, word_left + 64, shift_left + 64, k_left[4]);
  round5<1>(r, x, word_right + 64, shift_right + 64, k_right5[4]);
  swap(4);
}

}  // namespace

// Both lines start from the same four words, and the hook exchanges nothing.
void TROHash_RipeMD128::Transform(const std::uint8_t* block) {
  std::uint32_t x[16], h[4];
  load_le32(x, block, 16);
  load_le32(h, m_digest, 4);
  std::uint32_t l[4] = {h[0], h[1], h[2], h[3]};
  std::uint32_t r[4] = {h[0], h[1], h[2], h[3]};
  lines4(l, r, x, [](int) {});
  // t holds the new h[0] because it reads h[1], which the next line overwrites. Each later line
  // reads an h not yet replaced, and h[3] needs the old h[0], so h[0] is assigned last.
  const std::uint32_t t = h[1] + l[2] + r[3];
  h[1] = h[2] + l[3] + r[0];
  h[2] = h[3] + l[0] + r[1];
  h[3] = h[0] + l[1] + r[2];
  h[0] = t;
  store_le32(m_digest, h, 4);
}

// Adds a fifth word to the MD4 initial words.
void TROHash_RipeMD160::Init() {
  start({0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0});
  TROHash::Init();
}

void TROHash_RipeMD160::Transform(const std::uint8_t* block) {
  std::uint32_t x[16], h[5];
  load_le32(x, block, 16);
  load_le32(h, m_digest, 5);
  std::uint32_t l[5] = {h[0], h[1], h[2], h[3], h[4]};
  std::uint32_t r[5] = {h[0], h[1], h[2], h[3], h[4]};
  lines5(l, r, x, [](int) {});
  // The same combination over five words: h[4] takes the old h[0], so h[0] is assigned last.
  const std::uint32_t t = h[1] + l[2] + r[3];
  h[1] = h[2] + l[3] + r[4];
  h[2] = h[3] + l[4] + r[0];
  h[3] = h[4] + l[0] + r[1];
  h[4] = h[0] + l[1] + r[2];
  h[0] = t;
  store_le32(m_digest, h, 5);
}

void TROHash_RipeMD256::Init() {
  // Words 4 to 7 seed the right line, separate from the left.
  start({0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567});
  TROHash::Init();
}

void TROHash_RipeMD256::Transform(const std::uint8_t* block) {
  std::uint32_t x[16], h[8];
  load_le32(x, block, 16);
  load_le32(h, m_digest, 8);
  // Unlike 128, the two lines start from different halves of the state.
  std::uint32_t l[4] = {h[0], h[1], h[2], h[3]};
  std::uint32_t r[4] = {h[4], h[5], h[6], h[7]};
  // After round i the lines exchange word i (A, B, C, D).
  lines4(l, r, x, [&](int i) { std::swap(l[i], r[i]); });
  // Each line is added only to its own half; the lines mix only through the swaps.
  for (int i = 0; i < 4; ++i) {
    h[i] += l[i];
    h[i + 4] += r[i];
  }
  store_le32(m_digest, h, 8);
}

void TROHash_RipeMD320::Init() {
  // Ten words fill all 40 bytes of m_digest.
  start({0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0, 0x76543210, 0xFEDCBA98, 0x89ABCDEF,
         0x01234567, 0x3C2D1E0F});
  TROHash::Init();
}

void TROHash_RipeMD320::Transform(const std::uint8_t* block) {
  std::uint32_t x[16], h[10];
  load_le32(x, block, 16);
  load_le32(h, m_digest, 10);
  std::uint32_t l[5] = {h[0], h[1], h[2], h[3], h[4]};
  // The left line takes words 0 to 4 and the right line words 5 to 9.
  std::uint32_t r[5] = {h[5], h[6], h[7], h[8], h[9]};
  // After each round the lines exchange the word in role B, D, A, C, E in turn.
  constexpr int role[5] = {1, 3, 0, 2, 4};
  lines5(l, r, x, [&](int i) { std::swap(l[role[i]], r[role[i]]); });
  // After 80 steps every word is back in its own role.
  for (int i = 0; i < 5; ++i) {
    h[i] += l[i];
    h[i + 5] += r[i];
  }
  store_le32(m_digest, h, 10);
}

}  // namespace rpc
