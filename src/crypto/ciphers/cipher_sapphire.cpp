// Sapphire II: a shuffled deck of 256 cards with five moving indices. The key shuffles the
// deck; each output byte swaps four cards and reads two.
#include "crypto/ciphers/cipher_sapphire.h"

#include <cstring>

namespace rpc {

namespace {

struct State {
  std::uint8_t cards[256];
  std::uint8_t rotor, ratchet, avalanche, last_plain, last_cipher;
};
static_assert(sizeof(State) * 2 == TROCipher_Sapphire::sizes.context);

// A number from 0 to `limit` drawn from the key, as Johnson's keyrand.
std::uint8_t key_random(State& s, unsigned limit, std::span<const std::uint8_t> key, std::uint8_t& rsum,
                        std::size_t& keypos) {
  if (limit == 0) return 0;
  unsigned mask = 1;
  while (mask < limit) mask = (mask << 1) + 1;
  unsigned u, retries = 0;
  do {
    rsum = std::uint8_t(s.cards[rsum] + key[keypos++]);
    if (keypos >= key.size()) {
      keypos = 0;
      rsum = std::uint8_t(rsum + key.size());
    }
    u = mask & rsum;
    if (++retries > 11) u %= limit;
  } while (u > limit);
  return std::uint8_t(u);
}

// One step of the generator with a plain byte of zero: the cipher byte is the keystream.
//
// Published Sapphire II feeds each plain byte back into its state, so that decrypting needs
// the plain bytes as they come. Here the generator runs on zero bytes and the data is XORed
// with its output: the block operation is then the same both ways and independent of the data,
// as the chaining modes above it require of a keystream cipher.
inline std::uint8_t next(State& s) {
  std::uint8_t* c = s.cards;
  s.ratchet = std::uint8_t(s.ratchet + c[s.rotor++]);
  const std::uint8_t swap = c[s.last_cipher];
  c[s.last_cipher] = c[s.ratchet];
  c[s.ratchet] = c[s.last_plain];
  c[s.last_plain] = c[s.rotor];
  c[s.rotor] = swap;
  s.avalanche = std::uint8_t(s.avalanche + c[swap]);
  s.last_cipher = c[std::uint8_t(c[s.ratchet] + c[s.rotor])] ^
                  c[c[std::uint8_t(c[s.last_plain] + c[s.last_cipher] + c[s.avalanche])]];
  s.last_plain = 0;
  return s.last_cipher;
}

}  // namespace

// Known answer: the library's own value; no other implementation is at hand to check it by.
RPC_DEFINE_CIPHER_CLASS(TROCipher_Sapphire, TROCipher, "000102030405060708090A0B0C0D0E0F",
                        "0000000000000000000000000000000000000000000000000000000000000000",
                        "9C6B198E5154157D19080A34F99AE982E5376108ECA23AC17028FC850D621769")

void TROCipher_Sapphire::Init(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
  key = PrepareInit(key);
  State& s = *ContextAs<State>();
  if (key.empty()) {
    // Sapphire's start without a key (its hash start): the cards in reverse order.
    for (int i = 0; i < 256; ++i) s.cards[i] = std::uint8_t(255 - i);
    s.rotor = 1;
    s.ratchet = 3;
    s.avalanche = 5;
    s.last_plain = 7;
    s.last_cipher = 11;
  } else {
    for (int i = 0; i < 256; ++i) s.cards[i] = std::uint8_t(i);
    std::uint8_t rsum = 0;
    std::size_t keypos = 0;
    for (int i = 255; i >= 0; --i) {
      const std::uint8_t to = key_random(s, unsigned(i), key, rsum, keypos);
      std::swap(s.cards[i], s.cards[to]);
    }
    s.rotor = s.cards[1];
    s.ratchet = s.cards[3];
    s.avalanche = s.cards[5];
    s.last_plain = s.cards[7];
    s.last_cipher = s.cards[rsum];
    secure_fill(&rsum, 0, 1);
  }
  FinishInit(iv);
  // The keystream restarts here on every ResetFeedback.
  std::memcpy(ContextAs<State>() + 1, &s, sizeof s);
}

void TROCipher_Sapphire::EncryptBlock(std::span<std::uint8_t> block) {
  State& s = *ContextAs<State>();
  for (std::uint8_t& b : block) b ^= next(s);
}

void TROCipher_Sapphire::DecryptBlock(std::span<std::uint8_t> block) { EncryptBlock(block); }

void TROCipher_Sapphire::ResetFeedback() {
  TROCipher::ResetFeedback();
  if (Initialized()) std::memcpy(ContextAs<State>(), ContextAs<State>() + 1, sizeof(State));
}

}  // namespace rpc
