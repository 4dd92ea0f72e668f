// SAFER K and SK: rounds of key mixing, the exponential and logarithm boxes of 45 modulo 257
// and three layers of the pseudo-Hadamard transform, on bytes.
#include "crypto/ciphers/cipher_safer.h"

#include <algorithm>
#include <array>

namespace rpc {

namespace {

// exp[i] is 45^i mod 257 and log is its inverse; the one value 256 is held as 0.
struct Boxes {
  std::array<std::uint8_t, 256> exp{}, log{};
};

// v walks the powers of 45 modulo 257: i = 0 gives exp[0] = 1, log[1] = 0; i = 1 gives exp[1] =
// 45; at i = 128 v is 256, so exp[128] = 0 and log[0] = 128.
constexpr Boxes make_boxes() {
  Boxes b;
  unsigned v = 1;
  for (unsigned i = 0; i < 256; ++i) {
    b.exp[i] = std::uint8_t(v & 0xFF);  // 45^128 = 256 is stored as 0
    b.log[v & 0xFF] = std::uint8_t(i);
    v = v * 45 % 257;
  }
  return b;
}

constexpr Boxes boxes = make_boxes();

inline std::uint8_t ex(std::uint8_t x) { return boxes.exp[x]; }
inline std::uint8_t lg(std::uint8_t x) { return boxes.log[x]; }
inline std::uint8_t rotl8(std::uint8_t x, int n) { return std::uint8_t(x << n | x >> (8 - n)); }

// (x, y) becomes (2x + y, x + y) modulo 256: x = 1, y = 2 gives x = 4, y = 3.
inline void pht(std::uint8_t& x, std::uint8_t& y) {
  y = std::uint8_t(y + x);
  x = std::uint8_t(x + y);
}
// Undoes pht in reverse order: x = 4, y = 3 gives x = 1, y = 2.
inline void ipht(std::uint8_t& x, std::uint8_t& y) {
  x = std::uint8_t(x - y);
  y = std::uint8_t(y - x);
}

// Caps the round count read from context byte 0, so a larger stored byte cannot walk the key
// pointer further.
constexpr int max_rounds = 13;

// Massey's expansion: two 8-byte halves (equal for 64-bit keys), each with a parity byte,
// rotated by 6 bits per round and biased by exp(exp(.)); the SK schedule takes the bytes in a
// rotating order.
void expand(const std::uint8_t* key1, const std::uint8_t* key2, int rounds, bool strengthened,
            std::uint8_t* out) {
  // Nine bytes each: the eight key bytes (key1's rotated left by 5, key2's as given) and at index
  // 8 their XOR. Output is the round count, then key2 as the first 8-byte subkey, then 16 bytes
  // per round: 169 bytes for 10 rounds.
  std::uint8_t ka[9]{}, kb[9]{};
  *out++ = std::uint8_t(rounds);
  for (int j = 0; j < 8; ++j) {
    ka[8] ^= ka[j] = rotl8(key1[j], 5);
    kb[8] ^= kb[j] = *out++ = key2[j];
  }
  // Every round rotates all nine bytes, parity included, by 6 bits. SK starts ka at (2i - 1) mod 9
  // and kb at 2i mod 9 and wraps, so the parity byte enters the subkeys; i = 1 reads ka[1..8] and
  // kb[2..8], kb[0]. The bias for i = 1, j = 0 is exp(exp(19)).
  for (int i = 1; i <= rounds; ++i) {
    for (int j = 0; j < 9; ++j) {
      ka[j] = rotl8(ka[j], 6);
      kb[j] = rotl8(kb[j], 6);
    }
    for (int j = 0; j < 8; ++j)
      *out++ = std::uint8_t((strengthened ? ka[(j + 2 * i - 1) % 9] : ka[j]) + ex(ex(std::uint8_t(18 * i + j + 1))));
    for (int j = 0; j < 8; ++j)
      *out++ = std::uint8_t((strengthened ? kb[(j + 2 * i) % 9] : kb[j]) + ex(ex(std::uint8_t(18 * i + j + 10))));
  }
  secure_fill(ka, 0, sizeof ka);
  secure_fill(kb, 0, sizeof kb);
}

}  // namespace

RPC_DEFINE_CIPHER_CLASS(TROCipher_SAFER, TROCipher, "01020304050607080000000000000000",
                        "A0A1A2A3A4A5A6A7", "41246B65F1DC6AFA")
RPC_DEFINE_CIPHER_CLASS(TROCipher_SAFER_K40, TROCipher_SAFER, "C2DE94CF89", "9A53FA3AA1BD1990", "D81BC64223744AEF")
RPC_DEFINE_CIPHER_CLASS(TROCipher_SAFER_SK40, TROCipher_SAFER_K40, "C2DE94CF89", "9A53FA3AA1BD1990", "21B46B5040DC1467")
RPC_DEFINE_CIPHER_CLASS(TROCipher_SAFER_K64, TROCipher_SAFER, "0000000000000000",
                        "0000000000000000", "032808C90EE7AB7F")
RPC_DEFINE_CIPHER_CLASS(TROCipher_SAFER_SK64, TROCipher_SAFER_K64, "0000000000000001",
                        "7071727374757677", "9ABE2C85BE2D7614")
RPC_DEFINE_CIPHER_CLASS(TROCipher_SAFER_K128, TROCipher_SAFER, "08070605040302010807060504030201",
                        "5051525354555657", "5640E694A32BBAA0")
RPC_DEFINE_CIPHER_CLASS(TROCipher_SAFER_SK128, TROCipher_SAFER_K128, "00000000000000010000000000000001",
                        "9091929394959697", "9EAA4DF1E0EFF445")

int TROCipher_SAFER::Rounds() const { return const_cast<TROCipher_SAFER*>(this)->Context()[0]; }

// Writes the whole schedule, round count first, into the context; EncryptBlock and DecryptBlock
// read only that.
void TROCipher_SAFER::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  key = PrepareInit(key);
  Version version = m_version;
  // A 5-byte key gives SK-40, 6 to 8 bytes SK-64, 9 bytes and more SK-128.
  if (version == Version::automatic)
    version = key.size() <= 5 ? Version::sk40 : key.size() <= 8 ? Version::sk64 : Version::sk128;
  // Short keys are zero-padded, the 40-bit versions included: they run the 64-bit schedule on
  // the key followed by three zero bytes. Massey's SK-40 derives those three bytes from the
  // key instead; the padding is what the 64-bit versions do with a short key anyway.
  KeyBuffer<16> k(key);
  const bool strengthened = version == Version::sk40 || version == Version::sk64 || version == Version::sk128;
  const bool wide = version == Version::k128 || version == Version::sk128;
  const int rounds = wide ? 10 : (version == Version::k64 || version == Version::sk64) ? 6 : 5;
  // Only the 128-bit versions give the second half its own 8 bytes; the others use the same 8
  // bytes twice.
  expand(k.data(), wide ? k.data() + 8 : k.data(), rounds, strengthened, Context());
  FinishInit(iv);
}

// Each round takes 16 schedule bytes: eight mixed in by XOR or addition, the exp/log step, eight
// more by the opposite operation. After the loop `key + 1` is the final 8-byte subkey.
void TROCipher_SAFER::EncryptBlock(std::span<std::uint8_t> block) {
  std::uint8_t* p = block.data();
  const std::uint8_t* key = Context();
  int round = std::min<int>(*key, max_rounds);
  std::uint8_t a = p[0], b = p[1], c = p[2], d = p[3], e = p[4], f = p[5], g = p[6], h = p[7], t;
  while (round--) {
    a ^= key[1]; b += key[2]; c += key[3]; d ^= key[4];
    e ^= key[5]; f += key[6]; g += key[7]; h ^= key[8];
    a = std::uint8_t(ex(a) + key[9]); b = std::uint8_t(lg(b) ^ key[10]);
    c = std::uint8_t(lg(c) ^ key[11]); d = std::uint8_t(ex(d) + key[12]);
    e = std::uint8_t(ex(e) + key[13]); f = std::uint8_t(lg(f) ^ key[14]);
    g = std::uint8_t(lg(g) ^ key[15]); h = std::uint8_t(ex(h) + key[16]);
    key += 16;
    pht(a, b); pht(c, d); pht(e, f); pht(g, h);
    pht(a, c); pht(e, g); pht(b, d); pht(f, h);
    pht(a, e); pht(b, f); pht(c, g); pht(d, h);
    // One shuffle after all three PHT layers: the new a..h are the old a, e, b, f, c, g, d, h.
    t = b; b = e; e = c; c = t; t = d; d = f; f = g; g = t;
  }
  // The output transform with the last subkey, in the first subkey's XOR/add pattern.
  a ^= key[1]; b += key[2]; c += key[3]; d ^= key[4];
  e ^= key[5]; f += key[6]; g += key[7]; h ^= key[8];
  p[0] = a; p[1] = b; p[2] = c; p[3] = d; p[4] = e; p[5] = f; p[6] = g; p[7] = h;
}

// Walks the schedule backwards with negative offsets.
void TROCipher_SAFER::DecryptBlock(std::span<std::uint8_t> block) {
  std::uint8_t* p = block.data();
  const std::uint8_t* key = Context();
  int round = std::min<int>(*key, max_rounds);
  // Points at the schedule's last byte: 8 * (1 + 2 * 10) = 168 for 10 rounds.
  key += 8 * (1 + 2 * round);
  std::uint8_t a = p[0], b = p[1], c = p[2], d = p[3], e = p[4], f = p[5], g = p[6], h = p[7], t;
  // Undoes the output transform: XOR again where it XORed, subtract where it added.
  h ^= key[0]; g -= key[-1]; f -= key[-2]; e ^= key[-3];
  d ^= key[-4]; c -= key[-5]; b -= key[-6]; a ^= key[-7];
  key -= 8;
  while (round--) {
    // The inverse shuffle before the inverse PHT layers, which run in reverse.
    t = e; e = b; b = c; c = t; t = f; f = d; d = g; g = t;
    ipht(a, e); ipht(b, f); ipht(c, g); ipht(d, h);
    ipht(a, c); ipht(e, g); ipht(b, d); ipht(f, h);
    ipht(a, b); ipht(c, d); ipht(e, f); ipht(g, h);
    // Undoes the second subkey, then the box step: a byte that went through exp has its subkey
    // subtracted and log taken, one through log has it XORed and exp taken, before the first
    // subkey is removed.
    h -= key[0]; g ^= key[-1]; f ^= key[-2]; e -= key[-3];
    d -= key[-4]; c ^= key[-5]; b ^= key[-6]; a -= key[-7];
    h = std::uint8_t(lg(h) ^ key[-8]); g = std::uint8_t(ex(g) - key[-9]);
    f = std::uint8_t(ex(f) - key[-10]); e = std::uint8_t(lg(e) ^ key[-11]);
    d = std::uint8_t(lg(d) ^ key[-12]); c = std::uint8_t(ex(c) - key[-13]);
    b = std::uint8_t(ex(b) - key[-14]); a = std::uint8_t(lg(a) ^ key[-15]);
    key -= 16;
  }
  p[0] = a; p[1] = b; p[2] = c; p[3] = d; p[4] = e; p[5] = f; p[6] = g; p[7] = h;
}

}  // namespace rpc
