// Key set-up from a pass phrase, and the key-hash class it uses.
#include <algorithm>

#include "crypto/ciphers/cipher.h"
#include "crypto/hashes/hash.h"
#include "crypto/hashes/hash_ripemd.h"

namespace rpc {

const TClass& TROCipher::HashClass() const {
  return m_hash_class ? *m_hash_class : TROHash_RipeMD256::StaticClass();
}

void TROCipher::SetHashClass(const TClass& hash_class) {
  if (&hash_class == &HashClass()) return;
  m_hash_class = &hash_class;
  m_hash.reset();
}

RefPtr<TROHash> TROCipher::Hash() {
  if (!m_hash) m_hash = CreateHash(HashClass());
  return RefPtr<TROHash>(static_cast<TROHash*>(m_hash.get()));
}

void TROCipher::InitKey(std::string_view pass_phrase, std::span<const std::uint8_t> iv) {
  RefPtr<TROHash> hash = Hash();
  hash->Init();
  hash->Update(pass_phrase.data(), std::int64_t(pass_phrase.size()));
  hash->Finish();
  std::uint8_t* const digest = hash->DigestData();
  const std::size_t size = hash->DigestSize();
  Init({digest, std::min(KeySize(), size)}, iv);
  // The key must not stay behind in the hash object: code the digest over with the new key.
  // ECB codes whole blocks only; a digest tail it cannot take is cleared instead.
  const std::size_t coded = Mode() == cmECB ? size - size % BlockSize() : size;
  EncryptBuffer(digest, digest, coded);
  secure_fill(digest + coded, 0, size - coded);
  ResetFeedback();
  SetFlag(flag_keyed_from_pass_phrase, true);
}

}  // namespace rpc
