// The one list of cipher classes. A new algorithm family adds its header and one line per
// class to initial_entries(), in catalogue order.
#include "crypto/ciphers/cipher_registry.h"

#include <algorithm>

#include "crypto/ciphers/cipher_3way.h"
#include "crypto/ciphers/cipher_blowfish.h"
#include "crypto/ciphers/cipher_cast.h"
#include "crypto/ciphers/cipher_des.h"
#include "crypto/ciphers/cipher_diamond2.h"
#include "crypto/ciphers/cipher_frog.h"
#include "crypto/ciphers/cipher_gost.h"
#include "crypto/ciphers/cipher_idea.h"
#include "crypto/ciphers/cipher_mars.h"
#include "crypto/ciphers/cipher_misty.h"
#include "crypto/ciphers/cipher_newdes.h"
#include "crypto/ciphers/cipher_q128.h"
#include "crypto/ciphers/cipher_rc.h"
#include "crypto/ciphers/cipher_rijndael.h"
#include "crypto/ciphers/cipher_safer.h"
#include "crypto/ciphers/cipher_sapphire.h"
#include "crypto/ciphers/cipher_scop.h"
#include "crypto/ciphers/cipher_shark.h"
#include "crypto/ciphers/cipher_skipjack.h"
#include "crypto/ciphers/cipher_square.h"
#include "crypto/ciphers/cipher_tea.h"
#include "crypto/ciphers/cipher_texts.h"
#include "crypto/ciphers/cipher_twofish.h"

namespace rpc {

namespace {

// The text after "=" in an entry's listed string; Note() returns it, and an entry given no note
// keeps an empty one.
constexpr std::string_view desx_note = "DESX is a registered trademark of RSA Data Security, Inc.";
constexpr std::string_view non_commercial_note = "free for non-commercial";
constexpr std::string_view key_scheduling_note = "Keyscheduling";
constexpr std::string_view patented_note = "Patented";
constexpr std::string_view rsa_patent_note = "Patented by RSA";

// The order here is the order CipherList returns and the order FindCipher searches, so if a name
// fits two entries the earlier one wins. An empty display name ({}) takes DefaultCipherName of the
// class name.
std::vector<CipherListEntry> initial_entries() {
  return {
      cipher_entry<TROCipher_Gost>(),
      cipher_entry<TROCipher_Blowfish>(),
      cipher_entry<TROCipher_IDEA>({}, non_commercial_note),
      cipher_entry<TROCipher_SAFER_K40>("SAFER-K40"),
      cipher_entry<TROCipher_SAFER_SK40>("SAFER-SK40", key_scheduling_note),
      cipher_entry<TROCipher_SAFER_K64>("SAFER-K64"),
      cipher_entry<TROCipher_SAFER_SK64>("SAFER-SK64", key_scheduling_note),
      cipher_entry<TROCipher_SAFER_K128>("SAFER-K128"),
      cipher_entry<TROCipher_SAFER_SK128>("SAFER-SK128", key_scheduling_note),
      cipher_entry<TROCipher_TEA>("TEA"),
      cipher_entry<TROCipher_TEAN>("TEA extended"),
      cipher_entry<TROCipher_SCOP>(),
      cipher_entry<TROCipher_Q128>(),
      cipher_entry<TROCipher_3Way>(),
      cipher_entry<TROCipher_Twofish>(),
      cipher_entry<TROCipher_Shark>(),
      cipher_entry<TROCipher_Square>(),
      cipher_entry<TROCipher_Cast128>("Cast 128"),
      cipher_entry<TROCipher_Cast256>("Cast 256", patented_note),
      cipher_entry<TROCipher_Mars>({}, patented_note),
      cipher_entry<TROCipher_Misty>("Misty 1", non_commercial_note),
      cipher_entry<TROCipher_RC2>(),
      cipher_entry<TROCipher_RC4>({}, rsa_patent_note),
      cipher_entry<TROCipher_RC5>({}, rsa_patent_note),
      cipher_entry<TROCipher_RC6>({}, rsa_patent_note),
      cipher_entry<TROCipher_FROG>(),
      cipher_entry<TROCipher_Rijndael>(),
      cipher_entry<TROCipher_Skipjack>(),
      cipher_entry<TROCipher_1DES>("DES Single 8byte"),
      cipher_entry<TROCipher_2DES>("DES Double 8byte"),
      cipher_entry<TROCipher_3DES>("DES Triple 8byte"),
      cipher_entry<TROCipher_2DDES>("DES Double 16byte"),
      cipher_entry<TROCipher_3DDES>("DES Triple 16byte"),
      cipher_entry<TROCipher_3TDES>("DES Triple 24byte"),
      cipher_entry<TROCipher_DESX>("DESX", desx_note),
      cipher_entry<TROCipher_NewDES>(),
      cipher_entry<TROCipher_Diamond2>("Diamond II"),
      cipher_entry<TROCipher_Diamond2Lite>("Diamond II Lite"),
      cipher_entry<TROCipher_Sapphire>("Sapphire II"),
  };
}

// Built on first use, so it needs no other static to be set up first; every function below reads
// and changes this one vector.
std::vector<CipherListEntry>& entries() {
  static std::vector<CipherListEntry> list = initial_entries();
  return list;
}

}  // namespace

// The text before the first "=", or all of it when there is none: "DESX=DESX is ..." gives "DESX".
// The view points into `listed` and lasts only as long as it.
std::string_view CipherListEntry::DisplayName() const {
  return std::string_view(listed).substr(0, listed.find('='));
}

// Everything after the first "=": "Cast 256=Patented" gives "Patented", "Blowfish=" gives an empty
// view.
std::string_view CipherListEntry::Note() const {
  const std::size_t eq = listed.find('=');
  return eq == std::string::npos ? std::string_view() : std::string_view(listed).substr(eq + 1);
}

// "TROCipher_SAFER_K40" loses the "T", then "ROCipher_" up to the first underscore, leaving
// "SAFER_K40"; later underscores stay, which is why such classes are listed under explicit names.
std::string DefaultCipherName(std::string_view class_name) {
  if (class_name.starts_with('T')) class_name.remove_prefix(1);
  const std::size_t underscore = class_name.find('_');
  if (underscore != std::string_view::npos) class_name.remove_prefix(underscore + 1);
  return std::string(class_name);
}

// A copy: later registrations do not change it, and changing it does not change the registry.
std::vector<CipherListEntry> CipherList() { return entries(); }

// Entries match by class pointer. A replacement keeps the old entry's place, so list order and
// FindCipher's choice stay as they were; a new class goes to the end.
void RegisterCipher(CipherListEntry entry) {
  auto& list = entries();
  auto same = std::find_if(list.begin(), list.end(),
                           [&](const CipherListEntry& e) { return e.cipher_class == entry.cipher_class; });
  if (same != list.end())
    *same = std::move(entry);
  else
    list.push_back(std::move(entry));
}

// Removes each entry for the class; nothing happens if it is not listed.
void UnregisterCipher(const TClass& cipher_class) {
  std::erase_if(entries(), [&](const CipherListEntry& e) { return e.cipher_class == &cipher_class; });
}

// A linear scan in list order. The returned pointer is into the vector and holds only until the
// next RegisterCipher or UnregisterCipher.
const CipherListEntry* FindCipher(std::string_view name) {
  for (const CipherListEntry& e : entries())
    if (SameTextAscii(e.cipher_class->ClassName(), name) || SameTextAscii(e.DisplayName(), name)) return &e;
  return nullptr;
}

// Each call builds a new object through the entry's factory.
RefPtr<TROCipher> MakeCipher(std::string_view name) {
  const CipherListEntry* entry = FindCipher(name);
  if (!entry) throw EROCipherException(0, format(cipher_texts::unknown_cipher, {name}));
  return entry->create();
}

}  // namespace rpc
