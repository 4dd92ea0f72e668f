// FROG: eight rounds, each walking the block byte by byte: XOR with a key mask, substitute,
// and XOR the result into the next byte and into one other byte the round's permutation
// names. The round keys are made by encrypting under a first key made directly from the key.
#include "crypto/ciphers/cipher_frog.h"

#include <algorithm>
#include <cstring>

#include "crypto/ciphers/cipher_texts.h"

namespace rpc {

namespace {

constexpr std::size_t block_size = TROCipher_FROG::sizes.block;

// The first 251 five-digit groups of RAND's table of a million random digits, each modulo 256.
constexpr std::uint8_t random_seed[251] = {
    113, 21,  232, 18,  113, 92,  63,  157, 124, 193, 166, 197, 126, 56,  229, 229, 156, 162, 54,  17,  230, 89,
    189, 87,  169, 0,   81,  204, 8,   70,  203, 225, 160, 59,  167, 189, 100, 157, 84,  11,  7,   130, 29,  51,
    32,  45,  135, 237, 139, 33,  17,  221, 24,  50,  89,  74,  21,  205, 191, 242, 84,  53,  3,   230, 231, 118,
    15,  15,  107, 4,   21,  34,  3,   156, 57,  66,  93,  255, 191, 3,   85,  135, 205, 200, 185, 204, 52,  37,
    35,  24,  68,  185, 201, 10,  224, 234, 7,   120, 201, 115, 216, 103, 57,  255, 93,  110, 42,  249, 68,  14,
    29,  55,  128, 84,  37,  152, 221, 137, 39,  11,  252, 50,  144, 35,  178, 190, 43,  162, 103, 249, 109, 8,
    235, 33,  158, 111, 252, 205, 169, 54,  10,  20,  221, 201, 178, 224, 89,  184, 182, 65,  201, 10,  60,  6,
    191, 174, 79,  98,  26,  160, 252, 51,  63,  79,  6,   102, 123, 173, 49,  3,   110, 233, 90,  158, 228, 210,
    209, 237, 30,  95,  28,  179, 204, 220, 72,  163, 77,  166, 192, 98,  165, 25,  145, 162, 91,  212, 41,  230,
    110, 6,   107, 187, 127, 38,  82,  98,  30,  67,  225, 80,  208, 134, 60,  250, 153, 87,  148, 60,  66,  165,
    72,  29,  165, 82,  211, 207, 0,   177, 206, 13,  6,   14,  92,  248, 60,  201, 132, 95,  35,  215, 118, 177,
    121, 180, 27,  83,  131, 26,  39,  46,  12,
};

// One round's key, as the key schedule lays out its bytes.
struct RoundKey {
  std::uint8_t xor_mask[block_size];
  std::uint8_t subst[256];
  std::uint8_t bomb[block_size];
};
constexpr int rounds = 8;
using InternalKey = RoundKey[rounds];
static_assert(sizeof(InternalKey) * 2 == TROCipher_FROG::sizes.context);

// Turns the n bytes of `a` into a permutation of 0..n-1: each byte says how far to move on in
// the list of the values not yet taken.
void make_permutation(std::uint8_t* a, std::size_t n) {
  std::uint8_t left[256];
  for (std::size_t k = 0; k < n; ++k) left[k] = std::uint8_t(k);
  std::size_t count = n, p = 0;
  for (std::size_t m = 0; m + 1 < n; ++m) {
    p = (p + a[m]) % count;
    a[m] = left[p];
    std::memmove(left + p, left + p + 1, count - p - 1);
    if (p >= --count) p = 0;
  }
  a[n - 1] = left[0];
}

// Makes the permutation one cycle through every byte, then keeps any byte from pointing at
// its successor (which may break the cycle again; the cipher is defined so).
void validate_bomb(std::uint8_t* bomb) {
  bool used[block_size] = {};
  std::size_t q = 0;
  for (std::size_t step = 0; step + 1 < block_size; ++step) {
    if (bomb[q] == 0) {
      // The walk is back at 0 before it has seen every byte: join the next cycle in.
      std::size_t s = (q + 1) % block_size;
      while (used[s]) s = (s + 1) % block_size;
      bomb[q] = std::uint8_t(s);
      std::size_t t = s;
      while (bomb[t] != s) t = bomb[t];
      bomb[t] = 0;
    }
    used[q] = true;
    q = bomb[q];
  }
  for (std::size_t k = 0; k < block_size; ++k)
    if (bomb[k] == (k + 1) % block_size) bomb[k] = std::uint8_t((k + 2) % block_size);
}

// Bytes of arbitrary value in `key`'s layout become a usable round key.
void make_internal_key(InternalKey& key) {
  for (RoundKey& r : key) {
    make_permutation(r.subst, 256);
    make_permutation(r.bomb, block_size);
    validate_bomb(r.bomb);
  }
}

void invert_substitutions(InternalKey& key) {
  std::uint8_t inverse[256];
  for (RoundKey& r : key) {
    for (int v = 0; v < 256; ++v) inverse[r.subst[v]] = std::uint8_t(v);
    std::memcpy(r.subst, inverse, 256);
  }
  secure_fill(inverse, 0, sizeof inverse);
}

void encrypt(const InternalKey& key, std::uint8_t* x) {
  for (const RoundKey& r : key) {
    for (std::size_t k = 0; k < block_size; ++k) {
      x[k] = r.subst[x[k] ^ r.xor_mask[k]];
      x[k + 1 < block_size ? k + 1 : 0] ^= x[k];
      x[r.bomb[k]] ^= x[k];
    }
  }
}

void decrypt(const InternalKey& key, std::uint8_t* x) {
  for (int round = rounds - 1; round >= 0; --round) {
    const RoundKey& r = key[round];
    for (std::size_t k = block_size; k-- > 0;) {
      x[r.bomb[k]] ^= x[k];
      x[k + 1 < block_size ? k + 1 : 0] ^= x[k];
      x[k] = r.subst[x[k]] ^ r.xor_mask[k];
    }
  }
}

// A first internal key, made from the key repeated over the seed, for the key schedule to
// encrypt with; it wipes itself when it goes.
class SimpleKey {
public:
  explicit SimpleKey(std::span<const std::uint8_t> key) {
    std::uint8_t* bytes = &m_key[0].xor_mask[0];
    for (std::size_t m = 0; m < sizeof m_key; ++m) bytes[m] = random_seed[m % 251] ^ key[m % key.size()];
    make_internal_key(m_key);
  }
  SimpleKey(const SimpleKey&) = delete;
  SimpleKey& operator=(const SimpleKey&) = delete;
  ~SimpleKey() { secure_fill(m_key, 0, sizeof m_key); }
  const InternalKey& get() const { return m_key; }

private:
  InternalKey m_key;
};

}  // namespace

RPC_DEFINE_CIPHER_CLASS(TROCipher_FROG, TROCipher, "000102030405060708090A0B0C0D0E0F",
                        "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F",
                        "FEDDCD8EBBCAB0E5E4151EC8991AB9DE738BC7FCC63FF58CE082CC8CF0CE3239")

void TROCipher_FROG::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  key = PrepareInit(key);
  if (key.empty()) RaiseCipherError(cipher_error_key_size, format(cipher_texts::empty_key, {ClassName()}));
  const SimpleKey simple(key);
  // The round keys' bytes: zeros encrypted in a chain under the first key, starting from the
  // key's first bytes with its length mixed in (all of a short key, unlike the C reference).
  KeyBuffer<block_size> chain(key);
  chain[0] ^= std::uint8_t(key.size());
  InternalKey* keys = ContextAs<InternalKey>();
  std::uint8_t* out = Context();
  for (std::size_t at = 0; at < sizeof(InternalKey); at += block_size) {
    encrypt(simple.get(), chain.data());
    std::memcpy(out + at, chain.data(), block_size);
  }
  make_internal_key(keys[0]);
  std::memcpy(keys[1], keys[0], sizeof(InternalKey));
  invert_substitutions(keys[1]);
  FinishInit(iv);
}

void TROCipher_FROG::EncryptBlock(std::span<std::uint8_t> block) { encrypt(ContextAs<InternalKey>()[0], block.data()); }

void TROCipher_FROG::DecryptBlock(std::span<std::uint8_t> block) { decrypt(ContextAs<InternalKey>()[1], block.data()); }

}  // namespace rpc
