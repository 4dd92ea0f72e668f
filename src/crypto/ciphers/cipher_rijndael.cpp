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
__attribute__((target("aes,sse2"))) void aesni_encrypt(const std::uint32_t* rk, int rounds, std::uint8_t* p) {
  auto key = [rk](int r) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rk + 4 * r)); };
  __m128i s = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), key(0));
  for (int r = 1; r < rounds; ++r) s = _mm_aesenc_si128(s, key(r));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_aesenclast_si128(s, key(rounds)));
}

__attribute__((target("aes,sse2"))) void aesni_decrypt(const std::uint32_t* dk, int rounds, std::uint8_t* p) {
  auto key = [dk](int r) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(dk + 4 * r)); };
  __m128i s = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), key(0));
  for (int r = 1; r < rounds; ++r) s = _mm_aesdec_si128(s, key(r));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_aesdeclast_si128(s, key(rounds)));
}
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

void TROCipher_Rijndael::EncryptBlock(std::span<std::uint8_t> block) {
  std::uint8_t* const p = block.data();
  const std::uint32_t* rk = ContextAs<std::uint32_t>();
#ifdef RPC_PROCESSOR_AES
  if (m_processor_aes) return aesni_encrypt(rk, m_rounds, p);
#endif
  const auto& te = tables.te;
  std::uint32_t s0 = load_le32(p) ^ rk[0], s1 = load_le32(p + 4) ^ rk[1];
  std::uint32_t s2 = load_le32(p + 8) ^ rk[2], s3 = load_le32(p + 12) ^ rk[3];
  for (int r = 1; r < m_rounds; ++r) {
    rk += 4;
    const std::uint32_t t0 = te[0][byte0(s0)] ^ te[1][byte1(s1)] ^ te[2][byte2(s2)] ^ te[3][byte3(s3)] ^ rk[0];
    const std::uint32_t t1 = te[0][byte0(s1)] ^ te[1][byte1(s2)] ^ te[2][byte2(s3)] ^ te[3][byte3(s0)] ^ rk[1];
    const std::uint32_t t2 = te[0][byte0(s2)] ^ te[1][byte1(s3)] ^ te[2][byte2(s0)] ^ te[3][byte3(s1)] ^ rk[2];
    const std::uint32_t t3 = te[0][byte0(s3)] ^ te[1][byte1(s0)] ^ te[2][byte2(s1)] ^ te[3][byte3(s2)] ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  const auto& sb = tables.sbox;
  auto last = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t k) {
    return (std::uint32_t(sb[byte0(a)]) | std::uint32_t(sb[byte1(b)]) << 8 | std::uint32_t(sb[byte2(c)]) << 16 |
            std::uint32_t(sb[byte3(d)]) << 24) ^ k;
  };
  store_le32(p, last(s0, s1, s2, s3, rk[0]));
  store_le32(p + 4, last(s1, s2, s3, s0, rk[1]));
  store_le32(p + 8, last(s2, s3, s0, s1, rk[2]));
  store_le32(p + 12, last(s3, s0, s1, s2, rk[3]));
}

void TROCipher_Rijndael::DecryptBlock(std::span<std::uint8_t> block) {
  std::uint8_t* const p = block.data();
  const std::uint32_t* dk = ContextAs<std::uint32_t>() + max_round_key_words;
#ifdef RPC_PROCESSOR_AES
  if (m_processor_aes) return aesni_decrypt(dk, m_rounds, p);
#endif
  const auto& td = tables.td;
  std::uint32_t s0 = load_le32(p) ^ dk[0], s1 = load_le32(p + 4) ^ dk[1];
  std::uint32_t s2 = load_le32(p + 8) ^ dk[2], s3 = load_le32(p + 12) ^ dk[3];
  for (int r = 1; r < m_rounds; ++r) {
    dk += 4;
    const std::uint32_t t0 = td[0][byte0(s0)] ^ td[1][byte1(s3)] ^ td[2][byte2(s2)] ^ td[3][byte3(s1)] ^ dk[0];
    const std::uint32_t t1 = td[0][byte0(s1)] ^ td[1][byte1(s0)] ^ td[2][byte2(s3)] ^ td[3][byte3(s2)] ^ dk[1];
    const std::uint32_t t2 = td[0][byte0(s2)] ^ td[1][byte1(s1)] ^ td[2][byte2(s0)] ^ td[3][byte3(s3)] ^ dk[2];
    const std::uint32_t t3 = td[0][byte0(s3)] ^ td[1][byte1(s2)] ^ td[2][byte2(s1)] ^ td[3][byte3(s0)] ^ dk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  dk += 4;
  const auto& ib = tables.inv_sbox;
  auto last = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t k) {
    return (std::uint32_t(ib[byte0(a)]) | std::uint32_t(ib[byte1(b)]) << 8 | std::uint32_t(ib[byte2(c)]) << 16 |
            std::uint32_t(ib[byte3(d)]) << 24) ^ k;
  };
  store_le32(p, last(s0, s3, s2, s1, dk[0]));
  store_le32(p + 4, last(s1, s0, s3, s2, dk[1]));
  store_le32(p + 8, last(s2, s1, s0, s3, dk[2]));
  store_le32(p + 12, last(s3, s2, s1, s0, dk[3]));
}

}  // namespace rpc
