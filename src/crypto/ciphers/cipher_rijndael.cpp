// Rijndael: table-driven rounds on little-endian column words (FIPS 197 byte order), and the
// key expansion with the library's variant for 25- to 32-byte keys.
#include "crypto/ciphers/cipher_rijndael.h"

#include <array>
#include <atomic>

#include "crypto/ciphers/cipher_words.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define RPC_PROCESSOR_AES 1
#endif

namespace rpc {

using namespace cipher_words;

namespace {

constexpr std::uint8_t xtime(std::uint8_t x) { return std::uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

constexpr std::uint8_t gmul(std::uint8_t a, std::uint8_t b) {
  std::uint8_t p = 0;
  for (int i = 0; i < 8; ++i) {
    if (b & 1) p ^= a;
    a = xtime(a);
    b >>= 1;
  }
  return p;
}

struct Tables {
  std::array<std::uint8_t, 256> sbox{};
  std::array<std::uint8_t, 256> inv_sbox{};
  std::array<std::array<std::uint32_t, 256>, 4> te{};
  std::array<std::array<std::uint32_t, 256>, 4> td{};
};

constexpr std::uint32_t rotl_c(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

constexpr Tables make_tables() {
  Tables t;
  for (int x = 0; x < 256; ++x) {
    // Multiplicative inverse (0 for 0), then the affine map.
    std::uint8_t inv = 0;
    for (int y = 1; y < 256 && x != 0; ++y)
      if (gmul(std::uint8_t(x), std::uint8_t(y)) == 1) {
        inv = std::uint8_t(y);
        break;
      }
    std::uint8_t s = inv;
    for (int i = 1; i <= 4; ++i) s ^= std::uint8_t((inv << i) | (inv >> (8 - i)));
    s ^= 0x63;
    t.sbox[x] = s;
    t.inv_sbox[s] = std::uint8_t(x);
  }
  for (int x = 0; x < 256; ++x) {
    const std::uint8_t s = t.sbox[x];
    // Column words hold row 0 in the low byte.
    const std::uint32_t e = std::uint32_t(gmul(s, 2)) | std::uint32_t(s) << 8 | std::uint32_t(s) << 16 |
                            std::uint32_t(gmul(s, 3)) << 24;
    const std::uint8_t is = t.inv_sbox[x];
    const std::uint32_t d = std::uint32_t(gmul(is, 14)) | std::uint32_t(gmul(is, 9)) << 8 |
                            std::uint32_t(gmul(is, 13)) << 16 | std::uint32_t(gmul(is, 11)) << 24;
    for (int r = 0; r < 4; ++r) {
      t.te[r][x] = r ? rotl_c(e, 8 * r) : e;
      t.td[r][x] = r ? rotl_c(d, 8 * r) : d;
    }
  }
  return t;
}

constexpr Tables tables = make_tables();

std::uint32_t sub_word(std::uint32_t w) {
  return std::uint32_t(tables.sbox[byte0(w)]) | std::uint32_t(tables.sbox[byte1(w)]) << 8 |
         std::uint32_t(tables.sbox[byte2(w)]) << 16 | std::uint32_t(tables.sbox[byte3(w)]) << 24;
}

std::uint32_t inv_mix_column(std::uint32_t w) {
  // The decryption tables include the inverse S-box; the S-box in front cancels it.
  return tables.td[0][tables.sbox[byte0(w)]] ^ tables.td[1][tables.sbox[byte1(w)]] ^
         tables.td[2][tables.sbox[byte2(w)]] ^ tables.td[3][tables.sbox[byte3(w)]];
}

constexpr int max_round_key_words = 60;

std::atomic<bool> processor_aes_allowed{true};

#ifdef RPC_PROCESSOR_AES
// The AES instructions take the round keys as they are in memory: little-endian column words
// hold the state bytes in FIPS order. Decryption uses the same inverse-cipher keys as the
// tables (InvMixColumns applied to the inner ones), which is what AESDEC expects.
//
// Each routine is instantiated per round count, so that the rounds unroll and the round keys
// are loaded into registers once per call rather than once per block.
using BlockChaining = TROCipher::BlockChaining;

template <int Rounds>
struct RoundKeys {
  __m128i k[Rounds + 1];
  __attribute__((target("aes,sse2"), always_inline)) explicit RoundKeys(const std::uint32_t* words) {
    for (int r = 0; r <= Rounds; ++r) k[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + 4 * r));
  }
};

__attribute__((target("aes,sse2"), always_inline)) inline __m128i load_block(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
__attribute__((target("aes,sse2"), always_inline)) inline void store_block(std::uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Encryption of one block whose first round key has already been added.
template <int Rounds>
__attribute__((target("aes,sse2"), always_inline)) inline __m128i encrypt_rounds(const RoundKeys<Rounds>& rk,
                                                                                __m128i s) {
#pragma GCC unroll 14
  for (int r = 1; r < Rounds; ++r) s = _mm_aesenc_si128(s, rk.k[r]);
  return _mm_aesenclast_si128(s, rk.k[Rounds]);
}

// Encryption is serial where it is chained: the next block's input needs this block's output.
// Everything else of the next input (its plain text, the first round key and, for chained xor,
// the feedback before this block) is summed while this block runs, so that only one addition
// stands between one block's output and the next block's rounds.
template <int Rounds>
__attribute__((target("aes,sse2"))) void aesni_encrypt_chained(const std::uint32_t* words, const std::uint8_t* in,
                                                              std::uint8_t* out, std::size_t count,
                                                              BlockChaining chaining, std::uint8_t* feedback) {
  if (count == 0) return;
  const RoundKeys<Rounds> rk(words);
  const bool cbc = chaining == BlockChaining::cbc;
  __m128i f = load_block(feedback);  // the feedback before the previous block
  __m128i x = encrypt_rounds(rk, _mm_xor_si128(_mm_xor_si128(load_block(in), rk.k[0]), f));
  store_block(out, x);
  for (std::size_t i = 1; i < count; ++i) {
    const __m128i plain = _mm_xor_si128(load_block(in + 16 * i), rk.k[0]);
    __m128i ahead = cbc ? plain : _mm_xor_si128(plain, f);
    // Keeps the compiler from folding the sum back into the wait for `x`.
    asm("" : "+x"(ahead));
    if (!cbc) f = _mm_xor_si128(f, x);
    x = encrypt_rounds(rk, _mm_xor_si128(ahead, x));
    store_block(out + 16 * i, x);
  }
  store_block(feedback, cbc ? x : _mm_xor_si128(f, x));
}

template <bool Encrypt>
__attribute__((target("aes,sse2"), always_inline)) inline __m128i aes_round(__m128i s, __m128i k) {
  return Encrypt ? _mm_aesenc_si128(s, k) : _mm_aesdec_si128(s, k);
}
template <bool Encrypt>
__attribute__((target("aes,sse2"), always_inline)) inline __m128i aes_last(__m128i s, __m128i k) {
  return Encrypt ? _mm_aesenclast_si128(s, k) : _mm_aesdeclast_si128(s, k);
}

// Each block's plain text is its decryption plus the feedback before it, which is known from
// the ciphertext alone: the previous block (cbc) or the sum of all before it (chained xor).
__attribute__((target("sse2"), always_inline)) inline __m128i unchain(__m128i plain, __m128i cipher, __m128i& f,
                                                                     BlockChaining chaining) {
  if (chaining == BlockChaining::none) return plain;
  plain = _mm_xor_si128(plain, f);
  f = chaining == BlockChaining::cbc ? cipher : _mm_xor_si128(f, cipher);
  return plain;
}

// Blocks that do not depend on each other: eight in flight, then the rest one by one.
template <int Rounds, bool Encrypt>
__attribute__((target("aes,sse2"))) void aesni_code_parallel(const std::uint32_t* words, const std::uint8_t* in,
                                                            std::uint8_t* out, std::size_t count,
                                                            BlockChaining chaining, std::uint8_t* feedback) {
  constexpr int lanes = 8;
  const RoundKeys<Rounds> rk(words);
  __m128i f = chaining == BlockChaining::none ? _mm_setzero_si128() : load_block(feedback);
  std::size_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    __m128i c[lanes], s[lanes];
#pragma GCC unroll 8
    for (int j = 0; j < lanes; ++j) {
      c[j] = load_block(in + 16 * (i + j));
      s[j] = _mm_xor_si128(c[j], rk.k[0]);
    }
#pragma GCC unroll 14
    for (int r = 1; r < Rounds; ++r) {
#pragma GCC unroll 8
      for (int j = 0; j < lanes; ++j) s[j] = aes_round<Encrypt>(s[j], rk.k[r]);
    }
#pragma GCC unroll 8
    for (int j = 0; j < lanes; ++j)
      store_block(out + 16 * (i + j), unchain(aes_last<Encrypt>(s[j], rk.k[Rounds]), c[j], f, chaining));
  }
  for (; i < count; ++i) {
    const __m128i c = load_block(in + 16 * i);
    __m128i s = _mm_xor_si128(c, rk.k[0]);
#pragma GCC unroll 14
    for (int r = 1; r < Rounds; ++r) s = aes_round<Encrypt>(s, rk.k[r]);
    store_block(out + 16 * i, unchain(aes_last<Encrypt>(s, rk.k[Rounds]), c, f, chaining));
  }
  if (chaining != BlockChaining::none) store_block(feedback, f);
}

// Instantiates `Routine<rounds>` for the key's round count (10, 12 or 14).
template <template <int> class Routine, class... Args>
void with_rounds(int rounds, Args&&... args) {
  switch (rounds) {
    case 10: return Routine<10>::run(args...);
    case 12: return Routine<12>::run(args...);
    default: return Routine<14>::run(args...);
  }
}

template <int Rounds>
struct EncryptRun {
  static void run(const std::uint32_t* words, const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                  BlockChaining chaining, std::uint8_t* feedback) {
    if (chaining == BlockChaining::none)
      aesni_code_parallel<Rounds, true>(words, in, out, count, chaining, feedback);
    else
      aesni_encrypt_chained<Rounds>(words, in, out, count, chaining, feedback);
  }
};

template <int Rounds>
struct DecryptRun {
  static void run(const std::uint32_t* words, const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                  BlockChaining chaining, std::uint8_t* feedback) {
    aesni_code_parallel<Rounds, false>(words, in, out, count, chaining, feedback);
  }
};
#endif

}  // namespace

bool TROCipher_Rijndael::ProcessorAesAvailable() {
#ifdef RPC_PROCESSOR_AES
  static const bool available = __builtin_cpu_supports("aes");
  return available;
#else
  return false;
#endif
}

void TROCipher_Rijndael::SetProcessorAesAllowed(bool allowed) { processor_aes_allowed = allowed; }

RPC_DEFINE_CIPHER_CLASS(TROCipher_Rijndael, TROCipher, "000102030405060708090A0B0C0D0E0F",
                        "00112233445566778899AABBCCDDEEFF", "69C4E0D86A7B0430D8CDB78070B4C55A")

void TROCipher_Rijndael::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  key = PrepareInit(key);
  const int kc = key.size() <= 16 ? 4 : key.size() <= 24 ? 6 : 8;
  m_rounds = kc + 6;
  const int total = 4 * (m_rounds + 1);

  KeyBuffer<32> padded(key);
  std::uint32_t tk[8];
  for (int i = 0; i < kc; ++i) tk[i] = load_le32(padded.data() + 4 * i);

  std::uint32_t* rk = ContextAs<std::uint32_t>();
  std::uint32_t* dk = rk + max_round_key_words;
  int t = 0;
  for (int j = 0; j < kc && t < total; ++j) rk[t++] = tk[j];
  std::uint8_t rcon = 1;
  while (t < total) {
    tk[0] ^= sub_word(rotr(tk[kc - 1], 8)) ^ rcon;
    rcon = xtime(rcon);
    if (kc != 8) {
      for (int j = 1; j < kc; ++j) tk[j] ^= tk[j - 1];
    } else if (m_schedule == LongKeySchedule::published) {
      for (int j = 1; j < 4; ++j) tk[j] ^= tk[j - 1];
      tk[4] ^= sub_word(tk[3]);
      for (int j = 5; j < 8; ++j) tk[j] ^= tk[j - 1];
    } else {
      // Departure from FIPS 197, kept on purpose: every envelope peer expands 32-byte keys
      // (the default key among them) this way. The chaining runs over all eight words first,
      // where the standard chains only words 1 to 3 before the S-box step, and words 5 to 7
      // are then chained a second time.
      for (int j = 1; j < 8; ++j) tk[j] ^= tk[j - 1];
      tk[4] ^= sub_word(tk[3]);
      for (int j = 5; j < 8; ++j) tk[j] ^= tk[j - 1];
    }
    for (int j = 0; j < kc && t < total; ++j) rk[t++] = tk[j];
  }
  secure_fill(tk, 0, sizeof tk);

  // Decryption keys for the equivalent inverse cipher: the same round keys in reverse order,
  // the inner ones run through InvMixColumns.
  for (int r = 0; r <= m_rounds; ++r)
    for (int j = 0; j < 4; ++j) {
      const std::uint32_t w = rk[4 * (m_rounds - r) + j];
      dk[4 * r + j] = (r == 0 || r == m_rounds) ? w : inv_mix_column(w);
    }
  m_processor_aes = processor_aes_allowed && ProcessorAesAvailable();
  FinishInit(iv);
}

namespace {

// The table rounds on N blocks at once, their steps interleaved so that the lookups of one block
// fill the wait on those of another. Encryption takes column c's bytes from columns c, c+1, c+2
// and c+3; decryption from c, c+3, c+2 and c+1 (ShiftRows and its inverse).
template <bool Encrypt, int N>
void table_rounds(const std::uint32_t* k, int rounds, std::uint32_t (&s)[N][4]) {
  const auto& t = Encrypt ? tables.te : tables.td;
  const auto& last_box = Encrypt ? tables.sbox : tables.inv_sbox;
  constexpr int d = Encrypt ? 1 : 3;
#pragma GCC unroll 4
  for (int j = 0; j < N; ++j)
    for (int c = 0; c < 4; ++c) s[j][c] ^= k[c];
  for (int r = 1; r < rounds; ++r) {
    k += 4;
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) {
      // Each column's four bytes go to four different columns: taking them off one register
      // by shifting costs fewer instructions than picking each out of its column.
      std::uint32_t n[4] = {k[0], k[1], k[2], k[3]};
#pragma GCC unroll 4
      for (int c = 0; c < 4; ++c) {
        std::uint32_t w = s[j][c];
        n[c] ^= t[0][w & 0xFF];
        w >>= 8;
        n[(c - d) & 3] ^= t[1][w & 0xFF];
        w >>= 8;
        n[(c - 2 * d) & 3] ^= t[2][w & 0xFF];
        n[(c - 3 * d) & 3] ^= t[3][w >> 8];
      }
      for (int c = 0; c < 4; ++c) s[j][c] = n[c];
    }
  }
  k += 4;
#pragma GCC unroll 4
  for (int j = 0; j < N; ++j) {
    std::uint32_t n[4];
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c)
      n[c] = (std::uint32_t(last_box[byte0(s[j][c])]) | std::uint32_t(last_box[byte1(s[j][(c + d) & 3])]) << 8 |
              std::uint32_t(last_box[byte2(s[j][(c + 2) & 3])]) << 16 |
              std::uint32_t(last_box[byte3(s[j][(c + 3 * d) & 3])]) << 24) ^
             k[c];
    for (int c = 0; c < 4; ++c) s[j][c] = n[c];
  }
}

// A run of blocks on the tables, two at a time. Decryption adds the chaining on the way out
// (each block's feedback is known from the ciphertext alone); encryption is never chained here.
template <bool Encrypt, int N>
void table_pass(const std::uint32_t* k, int rounds, const std::uint8_t* in, std::uint8_t* out,
                TROCipher::BlockChaining chaining, std::uint32_t (&f)[4]) {
  std::uint32_t c[N][4], s[N][4];
  for (int j = 0; j < N; ++j)
    for (int w = 0; w < 4; ++w) s[j][w] = c[j][w] = load_le32(in + 16 * j + 4 * w);
  table_rounds<Encrypt>(k, rounds, s);
  for (int j = 0; j < N; ++j)
    for (int w = 0; w < 4; ++w) {
      if (chaining != TROCipher::BlockChaining::none) {
        s[j][w] ^= f[w];
        f[w] = chaining == TROCipher::BlockChaining::cbc ? c[j][w] : f[w] ^ c[j][w];
      }
      store_le32(out + 16 * j + 4 * w, s[j][w]);
    }
}

template <bool Encrypt>
void table_run(const std::uint32_t* k, int rounds, const std::uint8_t* in, std::uint8_t* out, std::size_t count,
               TROCipher::BlockChaining chaining, std::uint8_t* feedback) {
  const bool chained = chaining != TROCipher::BlockChaining::none;
  std::uint32_t f[4] = {};
  if (chained)
    for (int w = 0; w < 4; ++w) f[w] = load_le32(feedback + 4 * w);
  std::size_t i = 0;
  for (; i + 2 <= count; i += 2) table_pass<Encrypt, 2>(k, rounds, in + 16 * i, out + 16 * i, chaining, f);
  if (i < count) table_pass<Encrypt, 1>(k, rounds, in + 16 * i, out + 16 * i, chaining, f);
  if (chained)
    for (int w = 0; w < 4; ++w) store_le32(feedback + 4 * w, f[w]);
  secure_fill(f, 0, sizeof f);
}

}  // namespace

void TROCipher_Rijndael::EncryptBlock(std::span<std::uint8_t> block) {
  std::uint8_t* const p = block.data();
  const std::uint32_t* rk = ContextAs<std::uint32_t>();
#ifdef RPC_PROCESSOR_AES
  if (m_processor_aes) return with_rounds<EncryptRun>(m_rounds, rk, p, p, 1, BlockChaining::none, nullptr);
#endif
  std::uint32_t unused[4];
  table_pass<true, 1>(rk, m_rounds, p, p, BlockChaining::none, unused);
}

void TROCipher_Rijndael::DecryptBlock(std::span<std::uint8_t> block) {
  std::uint8_t* const p = block.data();
  const std::uint32_t* dk = ContextAs<std::uint32_t>() + max_round_key_words;
#ifdef RPC_PROCESSOR_AES
  if (m_processor_aes) return with_rounds<DecryptRun>(m_rounds, dk, p, p, 1, BlockChaining::none, nullptr);
#endif
  std::uint32_t unused[4];
  table_pass<false, 1>(dk, m_rounds, p, p, BlockChaining::none, unused);
}

void TROCipher_Rijndael::EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                                       BlockChaining chaining, std::uint8_t* feedback) {
#ifdef RPC_PROCESSOR_AES
  if (m_processor_aes)
    return with_rounds<EncryptRun>(m_rounds, ContextAs<std::uint32_t>(), in, out, count, chaining, feedback);
#endif
  if (chaining != BlockChaining::none) return TROCipher::EncryptBlocks(in, out, count, chaining, feedback);
  table_run<true>(ContextAs<std::uint32_t>(), m_rounds, in, out, count, chaining, feedback);
}

void TROCipher_Rijndael::DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                                       BlockChaining chaining, std::uint8_t* feedback) {
  const std::uint32_t* dk = ContextAs<std::uint32_t>() + max_round_key_words;
#ifdef RPC_PROCESSOR_AES
  if (m_processor_aes) return with_rounds<DecryptRun>(m_rounds, dk, in, out, count, chaining, feedback);
#endif
  table_run<false>(dk, m_rounds, in, out, count, chaining, feedback);
}

}  // namespace rpc
