// SCOP: a table of 384 words filled by a polynomial generator from the key; each keystream word
// reads two words of the table's upper part through a moving index j and rewrites one of them.
#include "crypto/ciphers/cipher_scop.h"

#include <cstring>

#include "crypto/ciphers/cipher_texts.h"
#include "crypto/ciphers/cipher_words.h"

namespace rpc {

using namespace cipher_words;

namespace {

struct State {
  std::uint32_t v[384];  // v[0..255] read through i, v[128..383] read and rewritten through j
  std::uint32_t i, j, t3;  // i and j are bytes; only t3's low byte moves j
  std::uint32_t unused;
};
static_assert(sizeof(State) * 2 == TROCipher_SCOP::sizes.context);

// The key's generator: eight polynomials of degree four with byte coefficients, evaluated on
// the 16-bit halves of four state words; it wipes itself when it goes.
class Generator {
public:
  explicit Generator(const KeyBuffer<48>& p) {
    for (int m = 0; m < 8; ++m)
      for (int n = 0; n < 4; ++n) m_coef[m][n] = p[std::size_t(4 * m + n)];
    for (int q = 0; q < 4; ++q) m_x[q] = load_le32(p.data() + 32 + 4 * q);
  }
  Generator(const Generator&) = delete;
  Generator& operator=(const Generator&) = delete;
  ~Generator() {
    secure_fill(m_coef, 0, sizeof m_coef);
    secure_fill(m_x, 0, sizeof m_x);
  }

  // One step: four output words, and the state moves on.
  void step(std::uint32_t out[4]) {
    std::uint32_t nx[4];
    for (int q = 0; q < 4; ++q) {
      const std::uint32_t y1 = poly(m_coef[2 * q], m_x[q] >> 16), y2 = poly(m_coef[2 * q + 1], m_x[q] & 0xFFFF);
      out[q] = y1 << 16 | (y2 & 0xFFFF);
      nx[q] = (y1 & 0xFFFF0000) | y2 >> 16;
    }
    m_x[0] = nx[0] >> 16 | nx[3] << 16;
    m_x[1] = nx[0] << 16 | nx[1] >> 16;
    m_x[2] = nx[1] << 16 | nx[2] >> 16;
    m_x[3] = nx[2] << 16 | nx[3] >> 16;
    secure_fill(nx, 0, sizeof nx);
  }

private:
  static std::uint32_t poly(const std::uint8_t c[4], std::uint32_t x) {
    const std::uint32_t x2 = x * x, x3 = x2 * x, x4 = x3 * x;
    return c[0] * x4 + c[1] * x3 + c[2] * x2 + c[3] * x + 1;
  }

  std::uint8_t m_coef[8][4];
  std::uint32_t m_x[4];
};

inline std::uint32_t next_word(State& s) {
  std::uint32_t* dyn = s.v + 128;
  const std::uint32_t t1 = dyn[s.j];
  s.j = (s.j + s.t3) & 0xFF;
  const std::uint32_t t = s.v[s.i];
  const std::uint32_t t2 = dyn[s.j];
  s.i = (s.i + 1) & 0xFF;
  s.t3 = t2 + t;
  dyn[s.j] = s.t3;
  s.j = (s.j + t2) & 0xFF;
  return t1 + t2;
}

}  // namespace

RPC_DEFINE_CIPHER_CLASS(TROCipher_SCOP, TROCipher, "000102030405060708090A0B0C0D0E0F",
                        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                        "0000000000000000000000000000000000000000000000000000000000000000",
                        "CE5D5F193D3B9D41F06C6135C3A3F66DBE0D798D58200D5D21A2727BA6B998AFE04BB0DE8A3CBB7D54CC3D99FFD538C6"
                        "300B4F9782D71C5AA0E19F619E542B0238BAE656872CEFA08450DA950EFA5FD34EA68CD2A62DD345727056E749B6B589"
                        "642C5EFB58B2AA7B9ADD7EA75E32BC88BE5839C362BB366AA099F523B0D32925")

void TROCipher_SCOP::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  key = PrepareInit(key);
  if (key.size() < min_key_size)
    RaiseCipherError(cipher_error_key_size, format(cipher_texts::short_key, {ClassName(), min_key_size}));
  // The key stretched to 48 bytes: each new byte the sum of the one n places back and its
  // successor; the first 32, the polynomials' coefficients, get no zeros.
  KeyBuffer<48> p(key);
  const std::size_t n = key.size();
  for (std::size_t k = n; k < 48; ++k) p[k] = std::uint8_t(p[k - n] + p[k - n + 1]);
  for (std::size_t k = 0, c = 1; k < 32; ++k)
    if (p[k] == 0) p[k] = std::uint8_t(c++);

  Generator gen(p);
  std::uint32_t out[4];
  for (int k = 0; k < 8; ++k) gen.step(out);
  State& s = *ContextAs<State>();
  for (int r = 0; r < 12; ++r) {
    for (int k = 0; k < 8; ++k) {
      gen.step(out);
      std::memcpy(s.v + 32 * r + 4 * k, out, sizeof out);
    }
    gen.step(out);
  }
  gen.step(out);
  const std::uint32_t t = out[3];
  s.i = t >> 24;
  s.j = (t >> 16) & 0xFF;
  s.t3 = (t >> 8) & 0xFF;
  s.v[t & 0x7F] |= 1;
  secure_fill(out, 0, sizeof out);
  FinishInit(iv);
  // The keystream restarts here on every ResetFeedback.
  std::memcpy(ContextAs<State>() + 1, &s, sizeof s);
}

void TROCipher_SCOP::EncryptBlock(std::span<std::uint8_t> block) {
  State& s = *ContextAs<State>();
  for (std::uint8_t* w = block.data(); w < block.data() + sizes.block; w += 4) store_le32(w, load_le32(w) ^ next_word(s));
}

void TROCipher_SCOP::DecryptBlock(std::span<std::uint8_t> block) { EncryptBlock(block); }

void TROCipher_SCOP::ResetFeedback() {
  TROCipher::ResetFeedback();
  if (Initialized()) std::memcpy(ContextAs<State>(), ContextAs<State>() + 1, sizeof(State));
}

}  // namespace rpc
