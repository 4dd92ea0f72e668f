/*
 * Implements the envelope's whole-stream cipher. It registers class info for TROBaseCipher and
 * TROLibCipher. A TROLibCipher makes one cipher through the factory, sets chained-XOR mode, and
 * keys it from hexadecimal text decoded into temporary buffers that wipe themselves. Encryption
 * and decryption each give the cipher the source's bytes from its position to its end, so callers
 * position both streams first.
 */
#include "crypto/envelope/lib_cipher.h"

#include <algorithm>
#include <vector>

#include "crypto/formats/format_hex.h"
#include "crypto/formats/string_format.h"

namespace rpc {

const TClass& TROBaseCipher::StaticClass() {
  static const TClass info{"TROBaseCipher", &TObject::StaticClass(), nullptr, {}, false};
  return info;
}

const TClass& TROLibCipher::StaticClass() {
  static const TClass info{"TROLibCipher", &TROBaseCipher::StaticClass(), nullptr, {}, false};
  return info;
}

namespace {

// Key bytes that wipe themselves.
struct KeyBytes {
  std::vector<std::uint8_t> bytes;
  explicit KeyBytes(std::size_t n) : bytes(n, 0) {}
  ~KeyBytes() { secure_fill(bytes.data(), 0, bytes.size()); }
};

struct KeyText {
  std::string text;
  ~KeyText() { secure_fill(text.data(), 0, text.size()); }
};

}  // namespace

TROLibCipher::TROLibCipher(CipherFactory cipher_class, std::string_view key_text) : m_cipher(cipher_class()) {
  m_cipher->SetMode(cmChainedXor);
  // The count comes from the text's length, not from the decoded bytes: peers agree on it.
  const std::size_t n = std::min(m_cipher->KeySize(), key_text.size() / 2);
  KeyText decoded{FormatToBytes(key_text, TROStringFormat_HEX::id)};
  KeyBytes key(n);
  // With a large enough key size, "12-34-56" is eight characters, so n is 4, but it decodes to
  // three bytes, so the fourth key byte keeps its zero.
  std::copy_n(decoded.text.begin(), std::min(n, decoded.text.size()), key.bytes.begin());
  m_cipher->Init(key.bytes, {});
}

void TROLibCipher::EncryptStream(TStream& Source, TStream& Dest) {
  m_cipher->ProcessStream(&Source, &Dest, Source.Remaining(), actEncode);
}

void TROLibCipher::DecryptStream(TStream& Source, TStream& Dest) {
  m_cipher->ProcessStream(&Source, &Dest, Source.Remaining(), actDecode);
}

}  // namespace rpc
