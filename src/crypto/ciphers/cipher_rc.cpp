// RC2, RC4, RC5 and RC6.
#include "crypto/ciphers/cipher_rc.h"

#include <algorithm>
#include <cstring>

#include "crypto/ciphers/cipher_texts.h"
#include "crypto/ciphers/cipher_words.h"

namespace rpc {

using namespace cipher_words;

namespace {

// Substitution table that RC2's key expansion looks up.
constexpr std::uint8_t pitable[256] = {
#include "crypto/ciphers/rc2_pitable.inc"
};

// Callers pass only the counts 1, 2, 3 and 5, so neither shift reaches 16.
inline std::uint16_t rol16(std::uint16_t v, int n) { return std::uint16_t(v << n | v >> (16 - n)); }
inline std::uint16_t ror16(std::uint16_t v, int n) { return std::uint16_t(v >> n | v << (16 - n)); }
inline std::uint16_t load_le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
inline void store_le16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}

// The 32-bit RC5 constants P and Q that seed the expanded key table.
constexpr std::uint32_t rc_p32 = 0xB7E15163, rc_q32 = 0x9E3779B9;

// The RC5 and RC6 key expansion into `t` words of `s`.
void expand_rc_key(std::span<const std::uint8_t> key, std::uint32_t* s, int t) {
  std::uint32_t l[64]{};
  // This is the key length in words, at least one: a 10-byte key gives c = 3, and an empty key
  // gives one zero word.
  const int c = std::max<int>(1, int((key.size() + 3) / 4));
  // Byte i lands in word i / 4 at bit 8 * (i % 4), so the words are little-endian.
  for (std::size_t i = 0; i < key.size(); ++i) l[i / 4] |= std::uint32_t(key[i]) << (8 * (i % 4));
  s[0] = rc_p32;
  // s starts as P, P + Q, P + 2Q and so on.
  for (int i = 1; i < t; ++i) s[i] = s[i - 1] + rc_q32;
  std::uint32_t a = 0, b = 0;
  // The mix runs three times over the longer of the two arrays. With 12 RC5 rounds t = 26, so a
  // 16-byte key (c = 4) takes 78 steps.
  for (int n = 3 * std::max(t, c), i = 0, j = 0; n > 0; --n) {
    a = s[i] = rotl(s[i] + a + b, 3);
    // Only the low five bits of a + b set the rotation.
    b = l[j] = rotl(l[j] + a + b, int((a + b) & 31));
    i = (i + 1) % t;
    j = (j + 1) % c;
  }
  // Clears the key words off the stack.
  secure_fill(l, 0, sizeof l);
}

}  // namespace

RPC_DEFINE_CIPHER_CLASS(TROCipher_RC2, TROCipher, "88BCA90E90875A7F0F79C384627BAFB2",
                        "0000000000000000", "DB66015B97954A43")
RPC_DEFINE_CIPHER_CLASS(TROCipher_RC4, TROCipher, "0123456789ABCDEF",
                        "0123456789ABCDEF0000000000000000", "75B7878099E0C5960D4BD553328F1EFC")
RPC_DEFINE_CIPHER_CLASS(TROCipher_RC5, TROCipher, "00000000000000000000000000000000",
                        "0000000000000000", "21A5DBEE154B8F6D")
RPC_DEFINE_CIPHER_CLASS(TROCipher_RC6, TROCipher, "00000000000000000000000000000000",
                        "00000000000000000000000000000000", "8FC3A53656B1F778C129DF4E9848A41E")

// ---- RC2 -------------------------------------------------------------------------------------

void TROCipher_RC2::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  key = PrepareInit(key);
  // An empty key has to stop here, because the expansion below reads l[i - t] with t = 0, which is
  // l[i] itself.
  if (key.empty()) RaiseCipherError(cipher_error_key_size, format(cipher_texts::empty_key, {ClassName()}));
  KeyBuffer<128> l(key);
  const std::size_t t = key.size();
  // Each byte is looked up from the sum, modulo 256, of the byte before it and the byte t places
  // back. With t = 5, l[5] comes from l[4] + l[0].
  for (std::size_t i = t; i < 128; ++i) l[i] = pitable[std::uint8_t(l[i - 1] + l[i - t])];
  // 1024 effective bits: T8 = 128 and TM = 255, so the reduction step touches only L[0].
  l[0] = pitable[l[0]];
  std::uint16_t* k = ContextAs<std::uint16_t>();
  // The 128 bytes become 64 little-endian 16-bit subkeys.
  for (int i = 0; i < 64; ++i) k[i] = std::uint16_t(l[2 * i] | l[2 * i + 1] << 8);
  FinishInit(iv);
}

void TROCipher_RC2::EncryptBlock(std::span<std::uint8_t> block) {
  const std::uint16_t* k = ContextAs<std::uint16_t>();
  std::uint16_t r0 = load_le16(block.data()), r1 = load_le16(block.data() + 2), r2 = load_le16(block.data() + 4),
                r3 = load_le16(block.data() + 6);
  // There are sixteen mixing rounds of four subkeys each, so j takes 0, 4, ..., 60.
  for (int j = 0; j < 64; j += 4) {
    r0 = rol16(std::uint16_t(r0 + k[j] + (r3 & r2) + (~r3 & r1)), 1);
    r1 = rol16(std::uint16_t(r1 + k[j + 1] + (r0 & r3) + (~r0 & r2)), 2);
    r2 = rol16(std::uint16_t(r2 + k[j + 2] + (r1 & r0) + (~r1 & r3)), 3);
    r3 = rol16(std::uint16_t(r3 + k[j + 3] + (r2 & r1) + (~r2 & r0)), 5);
    if (j == 16 || j == 40) {  // mashing after the 5th and the 11th mixing round
      // Mashing adds the subkey picked by the low six bits of the word changed last.
      r0 = std::uint16_t(r0 + k[r3 & 63]);
      r1 = std::uint16_t(r1 + k[r0 & 63]);
      r2 = std::uint16_t(r2 + k[r1 & 63]);
      r3 = std::uint16_t(r3 + k[r2 & 63]);
    }
  }
  store_le16(block.data(), r0);
  store_le16(block.data() + 2, r1);
  store_le16(block.data() + 4, r2);
  store_le16(block.data() + 6, r3);
}

void TROCipher_RC2::DecryptBlock(std::span<std::uint8_t> block) {
  const std::uint16_t* k = ContextAs<std::uint16_t>();
  std::uint16_t r0 = load_le16(block.data()), r1 = load_le16(block.data() + 2), r2 = load_le16(block.data() + 4),
                r3 = load_le16(block.data() + 6);
  // Rounds are undone last first: each word is rotated right, then its sums are subtracted.
  for (int j = 60; j >= 0; j -= 4) {
    r3 = std::uint16_t(ror16(r3, 5) - k[j + 3] - (r2 & r1) - (~r2 & r0));
    r2 = std::uint16_t(ror16(r2, 3) - k[j + 2] - (r1 & r0) - (~r1 & r3));
    r1 = std::uint16_t(ror16(r1, 2) - k[j + 1] - (r0 & r3) - (~r0 & r2));
    r0 = std::uint16_t(ror16(r0, 1) - k[j] - (r3 & r2) - (~r3 & r1));
    // The mashes followed the rounds at j = 16 and j = 40, so they are undone right after the
    // rounds at j = 20 and j = 44.
    if (j == 44 || j == 20) {
      // The mash is undone in reverse order, starting with r3.
      r3 = std::uint16_t(r3 - k[r2 & 63]);
      r2 = std::uint16_t(r2 - k[r1 & 63]);
      r1 = std::uint16_t(r1 - k[r0 & 63]);
      r0 = std::uint16_t(r0 - k[r3 & 63]);
    }
  }
  store_le16(block.data(), r0);
  store_le16(block.data() + 2, r1);
  store_le16(block.data() + 4, r2);
  store_le16(block.data() + 6, r3);
}

// ---- RC4 -------------------------------------------------------------------------------------

void TROCipher_RC4::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  key = PrepareInit(key);
  // An empty key is refused, because key[i % key.size()] would divide by zero.
  if (key.empty()) RaiseCipherError(cipher_error_key_size, format(cipher_texts::empty_key, {ClassName()}));
  // Context bytes 0 to 255 hold the state, and bytes 256 to 511 keep its keyed copy.
  std::uint8_t* s = Context();
  for (int i = 0; i < 256; ++i) s[i] = std::uint8_t(i);
  std::uint8_t j = 0;
  for (std::size_t i = 0; i < 256; ++i) {
    // A shorter key repeats, and bytes past the 256th of a longer key are never read.
    j = std::uint8_t(j + s[i] + key[i % key.size()]);
    std::swap(s[i], s[j]);
  }
  m_i = m_j = 0;
  FinishInit(iv);
  // The keystream restarts here on every ResetFeedback.
  std::memcpy(s + 256, s, 256);
  // The copy and the saved indices are taken after FinishInit, so the restart point is the state
  // FinishInit leaves.
  m_i_saved = m_i;
  m_j_saved = m_j;
}

void TROCipher_RC4::EncryptBlock(std::span<std::uint8_t> block) {
  std::uint8_t* s = Context();
  std::uint8_t i = m_i, j = m_j;
  // Any block length works, since one keystream byte is used per data byte.
  for (std::uint8_t& b : block) {
    i = std::uint8_t(i + 1);
    j = std::uint8_t(j + s[i]);
    std::swap(s[i], s[j]);
    b ^= s[std::uint8_t(s[i] + s[j])];
  }
  m_i = i;
  m_j = j;
}

// XOR with the same keystream undoes itself.
void TROCipher_RC4::DecryptBlock(std::span<std::uint8_t> block) { EncryptBlock(block); }

void TROCipher_RC4::ResetFeedback() {
  TROCipher::ResetFeedback();
  // Before Init the saved copy holds no keyed state, so nothing is restored.
  if (!Initialized()) return;
  std::memcpy(Context(), Context() + 256, 256);
  m_i = m_i_saved;
  m_j = m_j_saved;
}

void TROCipher_RC4::Wipe() {
  TROCipher::Wipe();
  m_i = m_j = m_i_saved = m_j_saved = 0;
}

// ---- RC5 -------------------------------------------------------------------------------------

void TROCipher_RC5::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  key = PrepareInit(key);
  // The round count is fixed at Init, so a later change to m_rounds has no effect on blocks until
  // the next Init.
  m_key_rounds = m_rounds;
  // For example, 12 rounds need 2 * 12 + 2 = 26 words.
  expand_rc_key(key, ContextAs<std::uint32_t>(), 2 * m_key_rounds + 2);
  FinishInit(iv);
}

void TROCipher_RC5::EncryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* s = ContextAs<std::uint32_t>();
  std::uint32_t a = load_le32(block.data()) + s[0], b = load_le32(block.data() + 4) + s[1];
  for (int i = 1; i <= m_key_rounds; ++i) {
    a = rotl(a ^ b, int(b & 31)) + s[2 * i];
    b = rotl(b ^ a, int(a & 31)) + s[2 * i + 1];
  }
  store_le32(block.data(), a);
  store_le32(block.data() + 4, b);
}

void TROCipher_RC5::DecryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* s = ContextAs<std::uint32_t>();
  std::uint32_t a = load_le32(block.data()), b = load_le32(block.data() + 4);
  for (int i = m_key_rounds; i >= 1; --i) {
    b = rotr(b - s[2 * i + 1], int(a & 31)) ^ a;
    a = rotr(a - s[2 * i], int(b & 31)) ^ b;
  }
  store_le32(block.data(), a - s[0]);
  store_le32(block.data() + 4, b - s[1]);
}

// ---- RC6 -------------------------------------------------------------------------------------

void TROCipher_RC6::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  key = PrepareInit(key);
  m_key_rounds = m_rounds;
  // For example, 20 rounds need 2 * 20 + 4 = 44 words.
  expand_rc_key(key, ContextAs<std::uint32_t>(), 2 * m_key_rounds + 4);
  FinishInit(iv);
}

void TROCipher_RC6::EncryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* s = ContextAs<std::uint32_t>();
  std::uint8_t* p = block.data();
  std::uint32_t a = load_le32(p), b = load_le32(p + 4) + s[0], c = load_le32(p + 8), d = load_le32(p + 12) + s[1];
  for (int i = 1; i <= m_key_rounds; ++i) {
    // t and u are b(2b + 1) and d(2d + 1) modulo 2^32, each rotated left by 5.
    const std::uint32_t t = rotl(b * (2 * b + 1), 5), u = rotl(d * (2 * d + 1), 5);
    a = rotl(a ^ t, int(u & 31)) + s[2 * i];
    c = rotl(c ^ u, int(t & 31)) + s[2 * i + 1];
    const std::uint32_t x = a;
    a = b;
    b = c;
    c = d;
    // The words rotate one place, so (a, b, c, d) becomes (b, c, d, a).
    d = x;
  }
  a += s[2 * m_key_rounds + 2];
  c += s[2 * m_key_rounds + 3];
  store_le32(p, a);
  store_le32(p + 4, b);
  store_le32(p + 8, c);
  store_le32(p + 12, d);
}

void TROCipher_RC6::DecryptBlock(std::span<std::uint8_t> block) {
  const std::uint32_t* s = ContextAs<std::uint32_t>();
  std::uint8_t* p = block.data();
  std::uint32_t a = load_le32(p) - s[2 * m_key_rounds + 2], b = load_le32(p + 4), c = load_le32(p + 8) - s[2 * m_key_rounds + 3],
                d = load_le32(p + 12);
  for (int i = m_key_rounds; i >= 1; --i) {
    // The word rotation is undone first, so t and u see the same b and d that encryption used.
    const std::uint32_t x = d;
    d = c;
    c = b;
    b = a;
    a = x;
    const std::uint32_t u = rotl(d * (2 * d + 1), 5), t = rotl(b * (2 * b + 1), 5);
    c = rotr(c - s[2 * i + 1], int(t & 31)) ^ u;
    a = rotr(a - s[2 * i], int(u & 31)) ^ t;
  }
  store_le32(p, a);
  store_le32(p + 4, b - s[0]);
  store_le32(p + 8, c);
  store_le32(p + 12, d - s[1]);
}

}  // namespace rpc
