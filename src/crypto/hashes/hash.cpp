/*
 * Implements the base hash, its work as a protection, and the keyed hash that hooks into it. Init
 * and Finish call into a chained TROMAC, which mixes its key into the fresh digest and passes the
 * finished one to its own chained protection. Any other chained protection gets the finished
 * digest to scramble. As a protection, every action starts with Init and ProcessChunk runs the
 * data through the digest.
 */
#include "crypto/hashes/hash.h"

#include <algorithm>
#include <cstring>

#include "crypto/formats/string_format.h"
#include "crypto/formats/wipe.h"
#include "crypto/hashes/mac.h"

namespace rpc {

const TClass& TROHash::StaticClass() {
  static const TClass info{"TROHash", &TROProtection::StaticClass(), &make_instance<TROHash>, {}, false};
  return info;
}

const TClass& TROChecksum::StaticClass() {
  static const TClass info{"TROChecksum", &TROHash::StaticClass(), &make_instance<TROChecksum>, {}, false};
  return info;
}

const HashSelfTest& TROHash::SelfTestData() const {
  static constexpr HashSelfTest none{};
  return none;
}

void TROHash::Init() {
  const RefPtr<TROProtection> chained = Protection();
  if (auto* mac = dynamic_cast<TROMAC*>(chained.get())) mac->OnHashInit(*this);
}

void TROHash::Update(const void*, std::int64_t) {}

void TROHash::Finish() {
  const RefPtr<TROProtection> chained = Protection();
  if (!chained) return;
  if (auto* mac = dynamic_cast<TROMAC*>(chained.get()))
    mac->OnHashFinish(*this);
  else
    chained->ProcessBuffer(DigestData(), DigestSize(), actScramble);
}

std::uint8_t* TROHash::DigestData() { return nullptr; }

std::size_t TROHash::DigestSize() const { return 0; }

std::vector<std::uint8_t> TROHash::Calculate(std::string_view data) {
  Init();
  Update(data.data(), static_cast<std::int64_t>(data.size()));
  Finish();
  // For the bare base class, which has no digest, this gives an empty vector.
  return {DigestData(), DigestData() + DigestSize()};
}

void TROHash::StartAction(TROProtectionAction action) {
  Init();
  // For actWipe the freshly initialized digest is replaced by random bytes, so the digests written
  // over the data, which chain on from it, do not depend on the data alone.
  if (action == actWipe) fill_wipe_random({DigestData(), DigestSize()});
  TROProtection::StartAction(action);
}

void TROHash::FinishAction(TROProtectionAction action) {
  TROProtection::FinishAction(action);
  // Actions other than actCalculate end with a fresh Init rather than a finished digest.
  if (action == actCalculate)
    Finish();
  else
    Init();
}

void TROHash::ProcessChunk(std::uint8_t* data, std::size_t size, TROProtectionAction action) {
  // The base protection's step runs before the hash's own step for every action except actDecode,
  // where it runs after, so decoding applies the two steps in the reverse of encoding's order.
  if (action != actDecode) TROProtection::ProcessChunk(data, size, action);
  const std::size_t d = DigestSize();
  // A hash without a digest (the bare base class) has nothing to code with.
  if (Actions().Contains(action) && d > 0) {
    switch (action) {
      case actCalculate:
        Update(data, static_cast<std::int64_t>(size));
        break;
      case actScramble:
      case actWipe:
        // Each piece is replaced by the digest of everything up to it.
        for (std::size_t at = 0; at < size; at += d) {
          const std::size_t n = std::min(d, size - at);
          Update(data + at, static_cast<std::int64_t>(n));
          Finish();
          std::memcpy(data + at, DigestData(), n);
        }
        break;
      case actEncode:
      case actDecode: {
        // The hash as a keystream: each digest is fed back to make the next. A copy of the
        // digest is fed, since Update may change the digest bytes while it reads them.
        std::uint8_t previous[64];
        // Digests longer than 64 bytes feed back only their first 64, which is the size of the
        // copy buffer.
        const std::size_t fed = std::min(d, sizeof previous);
        // Encode and decode XOR the same keystream whenever they start from the same state, which
        // StartAction's Init sets.
        for (std::size_t at = 0; at < size; at += d) {
          const std::size_t n = std::min(d, size - at);
          std::memcpy(previous, DigestData(), fed);
          Update(previous, static_cast<std::int64_t>(fed));
          Finish();
          const std::uint8_t* key = DigestData();
          for (std::size_t i = 0; i < n; ++i) data[at + i] ^= key[i];
        }
        secure_fill(previous, 0);
        break;
      }
    }
  }
  if (action == actDecode) TROProtection::ProcessChunk(data, size, action);
}

RefPtr<TROHash> CreateHash(const TClass& hash_class, RefPtr<TROProtection> chained) {
  if (!hash_class.InheritsFrom(TROHash::StaticClass()))
    throw Exception("%s is not a hash class", {hash_class.ClassName()});
  // The static_cast rests on the InheritsFrom check above; ownership of the new object passes to
  // the RefPtr.
  RefPtr<TROHash> hash(static_cast<TROHash*>(hash_class.Create().release()));
  if (chained) hash->SetProtection(std::move(chained));
  return hash;
}

std::size_t HashDigestSize(const TClass& hash_class) { return CreateHash(hash_class)->DigestSize(); }

std::string HashText(const TClass& hash_class, RefPtr<TROProtection> chained, std::string_view text,
                     std::int32_t format_id) {
  const RefPtr<TROHash> hash = CreateHash(hash_class, std::move(chained));
  hash->Init();
  hash->Update(text.data(), static_cast<std::int64_t>(text.size()));
  hash->Finish();
  const std::uint8_t* digest = hash->DigestData();
  return BytesToFormat(std::string_view(reinterpret_cast<const char*>(digest), hash->DigestSize()), format_id);
}

const TClass& TROMAC::StaticClass() {
  static const TClass info{"TROMAC", &TROProtection::StaticClass(), &make_instance<TROMAC>, {}, false};
  return info;
}

TROMAC::TROMAC(std::string mac_key, RefPtr<TROProtection> chained_protection)
    : TROProtection(std::move(chained_protection)), m_mac_key(std::move(mac_key)) {}

TROMAC::~TROMAC() {
  // The key's bytes are overwritten in place before the string frees them.
  wipe_text({reinterpret_cast<std::uint8_t*>(m_mac_key.data()), m_mac_key.size()});
}

void TROMAC::SetMacKey(std::string value) {
  wipe_text({reinterpret_cast<std::uint8_t*>(m_mac_key.data()), m_mac_key.size()});
  m_mac_key = std::move(value);
}

void TROMAC::OnHashInit(TROHash& hash) {
  if (m_mac_key.empty()) return;
  // Format id 1 is the base format, which copies, so key_digest holds the raw digest of the key.
  // It is made by a new hash of the same class, chained to this MAC's own chained protection.
  std::string key_digest = HashText(hash.ClassType(), Protection(), m_mac_key, TROStringFormat::id);
  std::uint8_t* digest = hash.DigestData();
  const std::size_t n = std::min(hash.DigestSize(), key_digest.size());
  for (std::size_t i = 0; i < n; ++i) digest[i] ^= static_cast<std::uint8_t>(key_digest[i]);
  wipe_text({reinterpret_cast<std::uint8_t*>(key_digest.data()), key_digest.size()});
}

void TROMAC::OnHashFinish(TROHash& hash) {
  // Only the MAC's chained protection scrambles the digest; without one, the digest stays as
  // finished.
  if (const RefPtr<TROProtection> chained = Protection())
    chained->ProcessBuffer(hash.DigestData(), hash.DigestSize(), actScramble);
}

}  // namespace rpc
