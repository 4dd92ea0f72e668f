/*
 * Implements the encryption settings object. Each setter changes its field only when the value
 * differs, and key texts are wiped before they are replaced or destroyed. Encrypt runs the
 * before-hook and then seals the chosen stream with the send key through WriteEnvelope. Decrypt
 * opens the envelope into memory with the receive key, runs the after-hook, and appends the result
 * to Plain.
 */
#include "crypto/envelope/encryption.h"

#include "crypto/envelope/envelope.h"
#include "crypto/formats/wipe.h"

namespace rpc {

const TClass& TROEncryption::StaticClass() {
  static const TClass info{"TROEncryption", &TPersistent::StaticClass(), &make_instance<TROEncryption>, {}};
  return info;
}

namespace {

void wipe_key(TROCryptoKey& key) {
  wipe_text({reinterpret_cast<std::uint8_t*>(key.data()), key.size()});
}

// Replaces a key text, wiping the old one first.
void replace_key(TROCryptoKey& key, const TROCryptoKey& value) {
  // The wipe comes before the assignment because assigning may reuse or free the old buffer, which
  // would leave the old key bytes in memory.
  wipe_key(key);
  key = value;
}

}  // namespace

TROEncryption::~TROEncryption() {
  wipe_key(m_send_key);
  wipe_key(m_recv_key);
}

void TROEncryption::SetEncryptionMethod(TROEncryptionMethod value) {
  if (value != m_method) m_method = value;
}

void TROEncryption::SetEncryptionSendKey(const TROCryptoKey& value) {
  // Equal keys skip both the wipe and the copy.
  if (value != m_send_key) replace_key(m_send_key, value);
}

void TROEncryption::SetEncryptionRecvKey(const TROCryptoKey& value) {
  if (value != m_recv_key) replace_key(m_recv_key, value);
}

void TROEncryption::SetUseCompression(bool value) {
  if (value != m_compress) m_compress = value;
}

void TROEncryption::DoBeforeEncryption(TStream& OriginalStream, std::unique_ptr<TStream>& ProcessedStream) {
  if (OnBeforeEncryption) OnBeforeEncryption(this, OriginalStream, ProcessedStream);
}

void TROEncryption::DoAfterDecryption(TStream& OriginalStream, std::unique_ptr<TStream>& ProcessedStream) {
  if (OnAfterDecryption) OnAfterDecryption(this, OriginalStream, ProcessedStream);
}

void TROEncryption::Encrypt(TStream& Plain, TStream& Cipher) {
  std::unique_ptr<TStream> processed;
  DoBeforeEncryption(Plain, processed);
  // A stream filled by the hook replaces Plain and is freed when Encrypt returns.
  TStream& source = processed ? *processed : Plain;
  // This rewinds whichever stream is used, so all of it is sealed wherever the caller or hook left
  // its position.
  source.SetPosition(0);
  WriteEnvelope(source, Cipher, EncryptionMethod(), UseCompression(), EncryptionSendKey());
}

void TROEncryption::Decrypt(TStream& Cipher, TStream& Plain) {
  TMemoryStream opened;
  ReadEnvelope(Cipher, opened, EncryptionRecvKey());
  std::unique_ptr<TStream> processed;
  DoAfterDecryption(opened, processed);
  TStream& result = processed ? *processed : opened;
  // ReadEnvelope rewinds dest only on its compressed path, so the stream is rewound here before
  // its whole size is copied.
  result.SetPosition(0);
  Plain.CopyFrom(result, result.Size());
}

void TROEncryption::AssignTo(TPersistent* dest) const {
  // Targets that are not a TROEncryption fall through to the base class.
  if (auto* target = dynamic_cast<TROEncryption*>(dest)) {
    target->SetEncryptionMethod(EncryptionMethod());
    target->SetEncryptionSendKey(EncryptionSendKey());
    target->SetEncryptionRecvKey(EncryptionRecvKey());
    target->SetUseCompression(UseCompression());
    target->OnBeforeEncryption = OnBeforeEncryption;
    target->OnAfterDecryption = OnAfterDecryption;
  } else {
    TPersistent::AssignTo(dest);
  }
}

}  // namespace rpc
