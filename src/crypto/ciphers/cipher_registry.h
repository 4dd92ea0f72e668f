// The cipher list: one "display name=note" entry per algorithm class, with the class, its
// sizes and a factory, so that a cipher can be chosen by name.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "crypto/ciphers/cipher.h"

namespace rpc {

struct CipherListEntry {
  std::string listed;  // "DES Single 8byte=", "DESX=<note>"
  const TClass* cipher_class = nullptr;
  CipherSizes sizes;
  CipherFactory create = nullptr;

  std::string_view DisplayName() const;
  std::string_view Note() const;
};

// An entry for class C; an empty display name is derived from the class name ("TROCipher_X"
// is listed as "X").
template <class C>
CipherListEntry cipher_entry(std::string_view display_name = {}, std::string_view note = {});

// The entries in registration order.
std::vector<CipherListEntry> CipherList();
// Registering a class again replaces its entry.
void RegisterCipher(CipherListEntry entry);
void UnregisterCipher(const TClass& cipher_class);
// By class name or display name, without regard to ASCII case; none if unknown.
const CipherListEntry* FindCipher(std::string_view name);
// A new cipher of the class `name` finds; raises EROCipherException for an unknown name.
RefPtr<TROCipher> MakeCipher(std::string_view name);

// "TROCipher_Blowfish" -> "Blowfish": without the leading "T" and everything up to and
// including the first "_".
std::string DefaultCipherName(std::string_view class_name);

template <class C>
CipherListEntry cipher_entry(std::string_view display_name, std::string_view note) {
  CipherListEntry e;
  e.cipher_class = &C::StaticClass();
  const std::string name =
      display_name.empty() ? DefaultCipherName(e.cipher_class->ClassName()) : std::string(display_name);
  e.listed = name + "=" + std::string(note);
  e.sizes = C::sizes;
  e.create = &NewCipher<C>;
  return e;
}

}  // namespace rpc
