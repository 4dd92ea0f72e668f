// Whole-stream ciphers for the envelope: the abstract TROBaseCipher and TROLibCipher, which
// codes with one cipher of the library in cmChainedXor, keyed from hexadecimal text.
#pragma once
#include <string_view>

#include "crypto/ciphers/cipher.h"
#include "runtime/class_info.h"
#include "runtime/stream.h"

namespace rpc {

class TROBaseCipher : public TObject {
  RPC_CLASS(TROBaseCipher)
public:
  // Code the bytes from the source's position to its end, written at the destination's
  // position.
  virtual void EncryptStream(TStream& Source, TStream& Dest) = 0;
  virtual void DecryptStream(TStream& Source, TStream& Dest) = 0;
};

class TROLibCipher : public TROBaseCipher {
  RPC_CLASS(TROLibCipher)
public:
  // Makes the cipher and keys it from `key_text`, hexadecimal as the string formats read it:
  // as many key bytes as half the text's length (at most the cipher's key size). Where the
  // text holds separators there are fewer decoded bytes than that; the missing bytes are zero.
  // Raises EROStringFormat for a character that hexadecimal text cannot hold.
  TROLibCipher(CipherFactory cipher_class, std::string_view key_text);

  void EncryptStream(TStream& Source, TStream& Dest) override;
  void DecryptStream(TStream& Source, TStream& Dest) override;

  TROCipher& Cipher() { return *m_cipher; }

private:
  RefPtr<TROCipher> m_cipher;
};

}  // namespace rpc
