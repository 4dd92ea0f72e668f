// CAST-128 and CAST-256: Feistel networks whose three round functions combine a masking and a
// rotation subkey with four of the eight fixed S-boxes of RFC 2144 (CAST-256 uses S1 to S4).
#include "crypto/ciphers/cipher_cast.h"

#include <array>

#include "crypto/ciphers/cipher_words.h"

namespace rpc {

using namespace cipher_words;

namespace {

constexpr std::uint32_t s[8][256] = {
#include "crypto/ciphers/cast_sboxes.inc"
};

inline std::uint32_t f1(std::uint32_t d, std::uint32_t km, std::uint32_t kr) {
  const std::uint32_t i = rotl(km + d, int(kr & 31));
  return ((s[0][byte3(i)] ^ s[1][byte2(i)]) - s[2][byte1(i)]) + s[3][byte0(i)];
}
inline std::uint32_t f2(std::uint32_t d, std::uint32_t km, std::uint32_t kr) {
  const std::uint32_t i = rotl(km ^ d, int(kr & 31));
  return ((s[0][byte3(i)] - s[1][byte2(i)]) + s[2][byte1(i)]) ^ s[3][byte0(i)];
}
inline std::uint32_t f3(std::uint32_t d, std::uint32_t km, std::uint32_t kr) {
  const std::uint32_t i = rotl(km - d, int(kr & 31));
  return ((s[0][byte3(i)] + s[1][byte2(i)]) ^ s[2][byte1(i)]) - s[3][byte0(i)];
}

// The round function of CAST-128 round r (0-based): types 1, 2, 3 in turn.
inline std::uint32_t cast128_f(int r, std::uint32_t d, std::uint32_t km, std::uint32_t kr) {
  switch (r % 3) {
    case 0: return f1(d, km, kr);
    case 1: return f2(d, km, kr);
    default: return f3(d, km, kr);
  }
}

// One half-step of the CAST-128 key schedule, RFC 2144 2.4: four words of `to` from `from`
// and the words already made, each XORed with five S-box outputs (S5 to S8, then one more
// chosen by the step). Bytes are numbered 0-15 in `from` and 16-31 in `to`.
struct MixStep {
  std::uint8_t target_word, source_word, index[5];
};
// x -> z, then z -> x; the fifth index picks S5, S6, S7, S8 for words 0, 1, 2, 3... as listed.
constexpr MixStep to_z[4] = {{0, 0, {13, 15, 12, 14, 8}},
                             {1, 2, {16, 18, 17, 19, 10}},
                             {2, 3, {23, 22, 21, 20, 9}},
                             {3, 1, {26, 25, 27, 24, 11}}};
constexpr std::uint8_t to_z_extra_box[4] = {6, 7, 4, 5};  // S7, S8, S5, S6
constexpr MixStep to_x[4] = {{0, 2, {5, 7, 4, 6, 0}},
                             {1, 0, {16, 18, 17, 19, 2}},
                             {2, 1, {23, 22, 21, 20, 1}},
                             {3, 3, {26, 25, 27, 24, 3}}};
constexpr std::uint8_t to_x_extra_box[4] = {6, 7, 4, 5};
// The four subkey patterns, RFC 2144 K1-K4, K5-K8, K9-K12, K13-K16: indexes into the 16
// bytes just made, the fifth into the same bytes for S5, S6, S7, S8 in turn.
constexpr std::uint8_t key_picks[4][4][5] = {
    {{8, 9, 7, 6, 2}, {10, 11, 5, 4, 6}, {12, 13, 3, 2, 9}, {14, 15, 1, 0, 12}},
    {{3, 2, 12, 13, 8}, {1, 0, 14, 15, 13}, {7, 6, 8, 9, 3}, {5, 4, 10, 11, 7}},
    {{3, 2, 12, 13, 9}, {1, 0, 14, 15, 12}, {7, 6, 8, 9, 2}, {5, 4, 10, 11, 6}},
    {{8, 9, 7, 6, 3}, {10, 11, 5, 4, 7}, {12, 13, 3, 2, 8}, {14, 15, 1, 0, 13}},
};

void mix(std::uint8_t* from, std::uint8_t* to, const MixStep* steps, const std::uint8_t* extra_box) {
  // Indexes 0-15 are `from`, 16-31 are `to` (only words already made are read).
  auto at = [&](int i) { return i < 16 ? from[i] : to[i - 16]; };
  for (int w = 0; w < 4; ++w) {
    const MixStep& st = steps[w];
    std::uint32_t v = load_be32(from + 4 * st.source_word) ^ s[4][at(st.index[0])] ^ s[5][at(st.index[1])] ^
                      s[6][at(st.index[2])] ^ s[7][at(st.index[3])] ^ s[extra_box[w]][from[st.index[4]]];
    store_be32(to + 4 * st.target_word, v);
  }
}

void cast128_subkeys(std::uint8_t* x, std::uint32_t* k) {
  std::uint8_t z[16];
  for (int half = 0; half < 2; ++half)
    for (int group = 0; group < 4; ++group) {
      const bool from_x = group % 2 == 0;
      if (from_x)
        mix(x, z, to_z, to_z_extra_box);
      else
        mix(z, x, to_x, to_x_extra_box);
      const std::uint8_t* made = from_x ? z : x;
      for (int i = 0; i < 4; ++i) {
        const std::uint8_t* p = key_picks[group][i];
        *k++ = s[4][made[p[0]]] ^ s[5][made[p[1]]] ^ s[6][made[p[2]]] ^ s[7][made[p[3]]] ^ s[4 + i][made[p[4]]];
      }
    }
  secure_fill(z, 0, sizeof z);
}

// CAST-256's tables of masking and rotation constants, 24 x 8 of each.
struct TypeConstants {
  std::array<std::uint32_t, 192> m{};
  std::array<std::uint8_t, 192> r{};
};

constexpr TypeConstants make_type_constants() {
  TypeConstants t;
  std::uint32_t cm = 0x5A827999;
  std::uint32_t cr = 19;
  for (int i = 0; i < 192; ++i) {
    t.m[i] = cm;
    cm += 0x6ED9EBA1;
    t.r[i] = std::uint8_t(cr);
    cr = (cr + 17) & 31;
  }
  return t;
}

constexpr TypeConstants type_constants = make_type_constants();

}  // namespace

RPC_DEFINE_CIPHER_CLASS(TROCipher_Cast128, TROCipher, "0123456712345678234567893456789A",
                        "0123456789ABCDEF", "238B4FE5847E44B2")
RPC_DEFINE_CIPHER_CLASS(TROCipher_Cast256, TROCipher, "2342BB9EFA38542C0AF75647F29F615D",
                        "00000000000000000000000000000000", "C842A08972B43D20836C91D1B7530F6B")

// ---- CAST-128 --------------------------------------------------------------------------------

void TROCipher_Cast128::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  key = PrepareInit(key);
  m_rounds = key.size() <= 10 ? 12 : 16;
  KeyBuffer<16> x(key);
  cast128_subkeys(x.data(), ContextAs<std::uint32_t>());
  FinishInit(iv);
}

void TROCipher_Cast128::EncryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* km = ContextAs<std::uint32_t>();
  const std::uint32_t* kr = km + 16;
  std::uint32_t l = load_be32(block.data()), r = load_be32(block.data() + 4);
  for (int i = 0; i < m_rounds; ++i) {
    const std::uint32_t t = l ^ cast128_f(i, r, km[i], kr[i]);
    l = r;
    r = t;
  }
  store_be32(block.data(), r);
  store_be32(block.data() + 4, l);
}

void TROCipher_Cast128::DecryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* km = ContextAs<std::uint32_t>();
  const std::uint32_t* kr = km + 16;
  std::uint32_t l = load_be32(block.data()), r = load_be32(block.data() + 4);
  for (int i = m_rounds - 1; i >= 0; --i) {
    const std::uint32_t t = l ^ cast128_f(i, r, km[i], kr[i]);
    l = r;
    r = t;
  }
  store_be32(block.data(), r);
  store_be32(block.data() + 4, l);
}

// ---- CAST-256 --------------------------------------------------------------------------------

void TROCipher_Cast256::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  KeyBuffer<32> k(PrepareInit(key));
  std::uint32_t kappa[8];
  for (int i = 0; i < 8; ++i) kappa[i] = load_be32(k.data() + 4 * i);
  std::uint32_t* km = ContextAs<std::uint32_t>();
  std::uint32_t* kr = km + 48;
  auto& [a, b, c, d, e, f, g, h] = kappa;
  for (int i = 0; i < 24; ++i) {
    const std::uint32_t* tm = type_constants.m.data() + 8 * i;
    const std::uint8_t* tr = type_constants.r.data() + 8 * i;
    g ^= f1(h, tm[0], tr[0]);
    f ^= f2(g, tm[1], tr[1]);
    e ^= f3(f, tm[2], tr[2]);
    d ^= f1(e, tm[3], tr[3]);
    c ^= f2(d, tm[4], tr[4]);
    b ^= f3(c, tm[5], tr[5]);
    a ^= f1(b, tm[6], tr[6]);
    h ^= f2(a, tm[7], tr[7]);
    if (i % 2 == 1) {
      const int q = i / 2;
      kr[4 * q] = a & 31;
      kr[4 * q + 1] = c & 31;
      kr[4 * q + 2] = e & 31;
      kr[4 * q + 3] = g & 31;
      km[4 * q] = h;
      km[4 * q + 1] = f;
      km[4 * q + 2] = d;
      km[4 * q + 3] = b;
    }
  }
  secure_fill(kappa, 0, sizeof kappa);
  FinishInit(iv);
}

namespace {

inline void quad_round(std::uint32_t* x, const std::uint32_t* km, const std::uint32_t* kr) {
  x[2] ^= f1(x[3], km[0], kr[0]);
  x[1] ^= f2(x[2], km[1], kr[1]);
  x[0] ^= f3(x[1], km[2], kr[2]);
  x[3] ^= f1(x[0], km[3], kr[3]);
}

inline void inverse_quad_round(std::uint32_t* x, const std::uint32_t* km, const std::uint32_t* kr) {
  x[3] ^= f1(x[0], km[3], kr[3]);
  x[0] ^= f3(x[1], km[2], kr[2]);
  x[1] ^= f2(x[2], km[1], kr[1]);
  x[2] ^= f1(x[3], km[0], kr[0]);
}

}  // namespace

void TROCipher_Cast256::EncryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* km = ContextAs<std::uint32_t>();
  const std::uint32_t* kr = km + 48;
  std::uint32_t x[4];
  for (int i = 0; i < 4; ++i) x[i] = load_be32(block.data() + 4 * i);
  for (int i = 0; i < 6; ++i) quad_round(x, km + 4 * i, kr + 4 * i);
  for (int i = 6; i < 12; ++i) inverse_quad_round(x, km + 4 * i, kr + 4 * i);
  for (int i = 0; i < 4; ++i) store_be32(block.data() + 4 * i, x[i]);
}

void TROCipher_Cast256::DecryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* km = ContextAs<std::uint32_t>();
  const std::uint32_t* kr = km + 48;
  std::uint32_t x[4];
  for (int i = 0; i < 4; ++i) x[i] = load_be32(block.data() + 4 * i);
  for (int i = 11; i >= 6; --i) quad_round(x, km + 4 * i, kr + 4 * i);
  for (int i = 5; i >= 0; --i) inverse_quad_round(x, km + 4 * i, kr + 4 * i);
  for (int i = 0; i < 4; ++i) store_be32(block.data() + 4 * i, x[i]);
}

}  // namespace rpc
