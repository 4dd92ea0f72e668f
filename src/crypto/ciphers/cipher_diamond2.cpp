// Diamond2: each round substitutes every byte through a substitution of its own, chosen by
// the key, then spreads the bits: bit b of output byte i is bit b of input byte i + b (modulo
// the block size). The last round substitutes only. The substitutions are drawn as in
// Johnson's definition: a CRC-32 accumulator over the key bytes, cycled with the key length
// mixed in at each turn, picks the remaining values one by one; from the second substitution
// on, each key byte enters the accumulator through the substitution drawn just before.
#include "crypto/ciphers/cipher_diamond2.h"

#include <array>

#include "crypto/ciphers/cipher_texts.h"

namespace rpc {

namespace {

constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}

constexpr auto crc_table = make_crc_table();

inline std::uint32_t crc32(std::uint32_t crc, std::uint8_t c) { return crc_table[(crc ^ c) & 0xFF] ^ (crc >> 8); }

class KeyRandom {
public:
  explicit KeyRandom(std::span<const std::uint8_t> key) : m_key(key) {}
  ~KeyRandom() { secure_fill(&m_accum, 0, sizeof m_accum); }

  // From now on each key byte is fed through `box` (the substitution just completed): this
  // chains every substitution to all that were drawn before it.
  void chain_through(const std::uint8_t* box) { m_previous_box = box; }

  // A number from 0 to max_value.
  unsigned next(unsigned max_value) {
    if (max_value == 0) return 0;
    std::uint32_t mask = 0;
    for (unsigned i = max_value; i > 0; i >>= 1) mask = mask << 1 | 1;
    unsigned value, tries = 0;
    do {
      const std::uint8_t k = m_key[m_index++];
      m_accum = crc32(m_accum, m_previous_box ? m_previous_box[k] : k);
      if (m_index >= m_key.size()) {
        m_index = 0;
        m_accum = crc32(m_accum, std::uint8_t(m_key.size()));
        m_accum = crc32(m_accum, std::uint8_t(m_key.size() >> 8));
      }
      value = m_accum & mask;
      if (++tries > 97 && value > max_value) value -= max_value;
    } while (value > max_value);
    return value;
  }

private:
  std::span<const std::uint8_t> m_key;
  const std::uint8_t* m_previous_box = nullptr;
  std::size_t m_index = 0;
  std::uint32_t m_accum = 0xFFFFFFFF;
};

// A substitution and its inverse: the values are placed from 255 down, each into the slot
// drawn among the slots still free; the slot is the byte substituted, the value its result.
void make_box(KeyRandom& random, std::uint8_t* box, std::uint8_t* inverse) {
  bool used[256]{};
  for (int n = 255; n >= 0; --n) {
    unsigned pos = random.next(unsigned(n));
    unsigned p = 0;
    while (used[p]) ++p;
    while (pos--) {
      ++p;
      while (used[p]) ++p;
    }
    box[p] = std::uint8_t(n);
    inverse[n] = std::uint8_t(p);
    used[p] = true;
  }
}

void permute(const std::uint8_t* x, std::uint8_t* y, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t v = 0;
    for (std::size_t b = 0; b < 8; ++b) v |= std::uint8_t(x[(i + b) % n] & (1u << b));
    y[i] = v;
  }
}

void permute_inverse(const std::uint8_t* y, std::uint8_t* x, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) x[i] = 0;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t b = 0; b < 8; ++b) x[(i + b) % n] |= std::uint8_t(y[i] & (1u << b));
}

}  // namespace

RPC_DEFINE_CIPHER_CLASS(TROCipher_Diamond2, TROCipher, "9E786E7613DDEB65C4198055370E87ACA311D8516CBBDC",
                        "89C2D70C333F565ADD4F00861CD9AAD3", "218E81B4516473DECD28338295CE2D07")
RPC_DEFINE_CIPHER_CLASS(TROCipher_Diamond2Lite, TROCipher_Diamond2, "000102030405060708090A0B0C0D0E0F",
                        "0001020304050607", "3F02D351AFF66FBD")

void TROCipher_Diamond2::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  key = PrepareInit(key);
  if (key.empty()) RaiseCipherError(cipher_error_key_size, format(cipher_texts::empty_key, {ClassName()}));
  const std::size_t n = BlockSize();
  std::uint8_t* boxes = Context();
  std::uint8_t* inverses = boxes + std::size_t(m_rounds) * n * 256;
  KeyRandom random(key);
  // Built in order: round 0 box 0, round 0 box 1, ..., the last round's last box.
  for (std::size_t i = 0; i < std::size_t(m_rounds) * n; ++i) {
    make_box(random, boxes + 256 * i, inverses + 256 * i);
    random.chain_through(boxes + 256 * i);
  }
  FinishInit(iv);
}

void TROCipher_Diamond2::EncryptBlock(std::span<std::uint8_t> block) {
  const std::size_t n = BlockSize();
  const std::uint8_t* box = Context();
  std::uint8_t t[16];
  for (int r = 0; r < m_rounds; ++r, box += 256 * n) {
    for (std::size_t i = 0; i < n; ++i) t[i] = box[256 * i + block[i]];
    if (r + 1 < m_rounds)
      permute(t, block.data(), n);
    else
      for (std::size_t i = 0; i < n; ++i) block[i] = t[i];
  }
}

void TROCipher_Diamond2::DecryptBlock(std::span<std::uint8_t> block) {
  const std::size_t n = BlockSize();
  const std::uint8_t* inverses = Context() + std::size_t(m_rounds) * n * 256;
  std::uint8_t t[16];
  for (int r = m_rounds - 1; r >= 0; --r) {
    const std::uint8_t* box = inverses + std::size_t(r) * n * 256;
    if (r + 1 < m_rounds)
      permute_inverse(block.data(), t, n);
    else
      for (std::size_t i = 0; i < n; ++i) t[i] = block[i];
    for (std::size_t i = 0; i < n; ++i) block[i] = box[256 * i + t[i]];
  }
}

}  // namespace rpc
