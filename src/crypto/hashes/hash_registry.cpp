// The hash registry, filled on first use from the one list below in catalogue order. Each entry
// is listed as "display name=note": "RO_Hash" for digests, "Checksum" for checksums.
#include <mutex>

#include "crypto/hashes/hash.h"
#include "crypto/hashes/hash_checksum.h"
#include "crypto/hashes/hash_haval.h"
#include "crypto/hashes/hash_md.h"
#include "crypto/hashes/hash_ripemd.h"
#include "crypto/hashes/hash_sapphire.h"
#include "crypto/hashes/hash_sha.h"
#include "crypto/hashes/hash_snefru.h"
#include "crypto/hashes/hash_square.h"
#include "crypto/hashes/hash_tiger.h"

namespace rpc {

namespace {

// One catalogue row: the class plus the two strings that add joins as "display name=note".
struct Listing {
  const TClass& hash_class;
  std::string_view display_name;
  std::string_view note;
};

// Keeps the entries behind a mutex. Lookups work on copies, so callers iterate without holding the
// lock.
class HashRegistry {
public:
  HashRegistry() {
    const Listing catalogue[] = {
        {TROHash_MD4::StaticClass(), "Message Digest 4", "RO_Hash"},
        {TROHash_MD5::StaticClass(), "Message Digest 5", "RO_Hash"},
        {TROHash_SHA::StaticClass(), "Secure RO_Hash Algorithm", "RO_Hash"},
        {TROHash_SHA1::StaticClass(), "Secure RO_Hash Algorithm 1", "RO_Hash"},
        {TROHash_RipeMD128::StaticClass(), "Ripe Message Digest 128", "RO_Hash"},
        {TROHash_RipeMD160::StaticClass(), "Ripe Message Digest 160", "RO_Hash"},
        {TROHash_RipeMD256::StaticClass(), "Ripe Message Digest 256", "RO_Hash"},
        {TROHash_RipeMD320::StaticClass(), "Ripe Message Digest 320", "RO_Hash"},
        {TROHash_Haval128::StaticClass(), "Haval-128", "RO_Hash"},
        {TROHash_Haval160::StaticClass(), "Haval-160", "RO_Hash"},
        {TROHash_Haval192::StaticClass(), "Haval-192", "RO_Hash"},
        {TROHash_Haval224::StaticClass(), "Haval-224", "RO_Hash"},
        {TROHash_Haval256::StaticClass(), "Haval-256", "RO_Hash"},
        {TROHash_Sapphire128::StaticClass(), "Sapphire II-128", "RO_Hash"},
        {TROHash_Sapphire160::StaticClass(), "Sapphire II-160", "RO_Hash"},
        {TROHash_Sapphire192::StaticClass(), "Sapphire II-192", "RO_Hash"},
        {TROHash_Sapphire224::StaticClass(), "Sapphire II-224", "RO_Hash"},
        {TROHash_Sapphire256::StaticClass(), "Sapphire II-256", "RO_Hash"},
        {TROHash_Sapphire288::StaticClass(), "Sapphire II-288", "RO_Hash"},
        {TROHash_Sapphire320::StaticClass(), "Sapphire II-320", "RO_Hash"},
        {TROHash_Snefru::StaticClass(), "Snefru-256", "RO_Hash"},
        {TROHash_Square::StaticClass(), "Square", "RO_Hash"},
        {TROHash_Tiger::StaticClass(), "Tiger", "RO_Hash"},
        {TROHash_XOR16::StaticClass(), "XOR-16", "Checksum"},
        {TROHash_XOR32::StaticClass(), "XOR-32", "Checksum"},
        {TROHash_CRC16_CCITT::StaticClass(), "CRC-16 CCITT", "Checksum"},
        {TROhash_CRC16_Standard::StaticClass(), "CRC-16 Standard", "Checksum"},
        {TROHash_CRC32::StaticClass(), "CRC-32", "Checksum"},
    };
    // The built-in rows go through add, so they follow the same duplicate rule as later
    // registrations and keep catalogue order.
    for (const Listing& entry : catalogue) add(entry.hash_class, entry.display_name, entry.note);
  }

  void add(const TClass& hash_class, std::string_view display_name, std::string_view note) {
    std::lock_guard lock(m_mutex);
    // For example, "CRC-32" and "Checksum" give "CRC-32=Checksum".
    std::string listed = std::string(display_name) + "=" + std::string(note);
    // Classes are matched by address. Registering a class again replaces its text but keeps its
    // place in the order.
    for (HashListEntry& entry : m_entries)
      if (entry.hash_class == &hash_class) {
        entry.listed = std::move(listed);
        return;
      }
    // A class not yet listed goes to the end.
    m_entries.push_back({std::move(listed), &hash_class});
  }

  void remove(const TClass& hash_class) {
    std::lock_guard lock(m_mutex);
    // Removing a class that is not listed changes nothing.
    std::erase_if(m_entries, [&](const HashListEntry& e) { return e.hash_class == &hash_class; });
  }

  std::vector<HashListEntry> entries() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock.
    return m_entries;
  }

private:
  mutable std::mutex m_mutex;
  std::vector<HashListEntry> m_entries;
};

HashRegistry& registry() {
  // Built on the first call. Function-local static initialization runs once, even when the first
  // calls come at the same time.
  static HashRegistry instance;
  return instance;
}

}  // namespace

std::string_view HashListEntry::DisplayName() const {
  // Takes the text before the first '=': "CRC-32=Checksum" gives "CRC-32". With no '=', find
  // returns npos and the whole string is kept.
  return std::string_view(listed).substr(0, listed.find('='));
}

std::vector<HashListEntry> HashList() { return registry().entries(); }

// A later call for the same class replaces its text.
void RegisterHash(const TClass& hash_class, std::string_view display_name, std::string_view note) {
  registry().add(hash_class, display_name, note);
}

void UnregisterHash(const TClass& hash_class) { registry().remove(hash_class); }

const TClass* FindHashClass(std::string_view name) {
  // Scans a copy in registration order and returns the first entry whose class name or display
  // name matches under SameTextAscii. Returns nullptr when none matches.
  for (const HashListEntry& entry : registry().entries())
    if (SameTextAscii(entry.hash_class->ClassName(), name) || SameTextAscii(entry.DisplayName(), name))
      return entry.hash_class;
  return nullptr;
}

}  // namespace rpc
