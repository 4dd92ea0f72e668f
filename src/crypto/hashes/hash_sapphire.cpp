#include "crypto/hashes/hash_sapphire.h"

#include <algorithm>

#include "crypto/formats/wipe.h"

namespace rpc {

// Known answers: the library's own values (each digest the start of the longest one); no
// other implementation is at hand to check them by.
RPC_DEFINE_HASH_CLASS(TROHash_Sapphire320, TROHash, "abc",
                      "4ACF17D911781571F053CE82E2F70CCE5470F410B717B9A699063814B6DF1F327C766773FC59830B")
RPC_DEFINE_HASH_CLASS(TROHash_Sapphire128, TROHash_Sapphire320, "abc", "4ACF17D911781571F053CE82E2F70CCE")
RPC_DEFINE_HASH_CLASS(TROHash_Sapphire160, TROHash_Sapphire320, "abc", "4ACF17D911781571F053CE82E2F70CCE5470F410")
RPC_DEFINE_HASH_CLASS(TROHash_Sapphire192, TROHash_Sapphire320, "abc",
                      "4ACF17D911781571F053CE82E2F70CCE5470F410B717B9A6")
RPC_DEFINE_HASH_CLASS(TROHash_Sapphire224, TROHash_Sapphire320, "abc",
                      "4ACF17D911781571F053CE82E2F70CCE5470F410B717B9A699063814")
RPC_DEFINE_HASH_CLASS(TROHash_Sapphire256, TROHash_Sapphire320, "abc",
                      "4ACF17D911781571F053CE82E2F70CCE5470F410B717B9A699063814B6DF1F32")
RPC_DEFINE_HASH_CLASS(TROHash_Sapphire288, TROHash_Sapphire320, "abc",
                      "4ACF17D911781571F053CE82E2F70CCE5470F410B717B9A699063814B6DF1F327C766773")

TROHash_Sapphire320::~TROHash_Sapphire320() {
  secure_fill(m_digest, 0);
  secure_fill(m_cards, 0);
}

void TROHash_Sapphire320::Init() {
  // The cipher's hash start: the cards in reverse order and fixed odd indices.
  for (int i = 0; i < 256; ++i) m_cards[i] = static_cast<std::uint8_t>(255 - i);
  m_rotor = 1;
  m_ratchet = 3;
  m_avalanche = 5;
  m_last_plain = 7;
  m_last_cipher = 11;
  secure_fill(m_digest, 0);
  TROHash::Init();
  // The digest is no chaining state here, so a keyed hash's key digest, mixed into the digest
  // bytes by Init, is fed through the cards instead: otherwise the key would be overwritten by
  // Finish and the keyed digest would equal the plain one.
  if (std::any_of(std::begin(m_digest), std::end(m_digest), [](std::uint8_t b) { return b != 0; })) {
    std::uint8_t key[40];
    std::copy(std::begin(m_digest), std::end(m_digest), key);
    secure_fill(m_digest, 0);
    Update(key, sizeof key);
    secure_fill(key, 0);
  }
}

std::uint8_t TROHash_Sapphire320::encrypt(std::uint8_t b) {
  std::uint8_t* cards = m_cards;
  m_ratchet = static_cast<std::uint8_t>(m_ratchet + cards[m_rotor++]);
  const std::uint8_t swap = cards[m_last_cipher];
  cards[m_last_cipher] = cards[m_ratchet];
  cards[m_ratchet] = cards[m_last_plain];
  cards[m_last_plain] = cards[m_rotor];
  cards[m_rotor] = swap;
  m_avalanche = static_cast<std::uint8_t>(m_avalanche + cards[swap]);
  m_last_cipher = static_cast<std::uint8_t>(
      b ^ cards[static_cast<std::uint8_t>(cards[m_ratchet] + cards[m_rotor])] ^
      cards[cards[static_cast<std::uint8_t>(cards[m_last_plain] + cards[m_last_cipher] + cards[m_avalanche])]]);
  m_last_plain = b;
  return m_last_cipher;
}

void TROHash_Sapphire320::Update(const void* data, std::int64_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  for (std::int64_t i = 0; i < size; ++i) encrypt(p[i]);
}

void TROHash_Sapphire320::Finish() {
  for (int i = 255; i >= 0; --i) encrypt(static_cast<std::uint8_t>(i));
  const std::size_t n = DigestSize();
  for (std::size_t i = 0; i < n; ++i) m_digest[i] = encrypt(0);
  TROHash::Finish();
}

}  // namespace rpc
