// The encryption settings every connection owns: which cipher seals the envelope, the key text
// of each direction, compression inside the envelope, and the two hooks that may replace the
// stream before sealing and after opening. Encrypt and Decrypt are the channel's way in.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "runtime/component.h"
#include "runtime/stream.h"

namespace rpc {

// One byte in memory; the envelope stores the ordinal as a 32-bit integer.
enum TROEncryptionMethod : std::uint8_t { tetNone, tetDES, tetBlowfish, tetTwoFish, tetRijndael };

// A key as hexadecimal text; empty stands for the built-in default key.
using TROCryptoKey = std::string;

// `ProcessedStream` enters empty; a handler that fills it hands the new stream over to the
// settings object, which uses it in place of `OriginalStream` and frees it.
using TROEncryptionEvent = std::function<void(TObject* Sender, TStream& OriginalStream,
                                              std::unique_ptr<TStream>& ProcessedStream)>;

class TROEncryption : public TPersistent {
  RPC_CLASS(TROEncryption)
public:
  TROEncryption() = default;
  // The key texts are key material: overwritten before their memory goes.
  ~TROEncryption() override;

  virtual TROEncryptionMethod EncryptionMethod() const { return m_method; }
  virtual void SetEncryptionMethod(TROEncryptionMethod value);
  virtual const TROCryptoKey& EncryptionSendKey() const { return m_send_key; }
  virtual void SetEncryptionSendKey(const TROCryptoKey& value);
  virtual const TROCryptoKey& EncryptionRecvKey() const { return m_recv_key; }
  virtual void SetEncryptionRecvKey(const TROCryptoKey& value);
  virtual bool UseCompression() const { return m_compress; }
  virtual void SetUseCompression(bool value);

  TROEncryptionEvent OnBeforeEncryption;
  TROEncryptionEvent OnAfterDecryption;

  // Seals the whole of `Plain` (from position 0) into `Cipher` at its position, with the
  // current method, compression flag and send key.
  virtual void Encrypt(TStream& Plain, TStream& Cipher);
  // Opens the envelope in `Cipher` (from its position) with the receive key and appends the
  // plain bytes to `Plain`. The envelope's own header picks method and compression; a stream
  // that is no envelope is passed through as it is.
  virtual void Decrypt(TStream& Cipher, TStream& Plain);

protected:
  virtual void DoBeforeEncryption(TStream& OriginalStream, std::unique_ptr<TStream>& ProcessedStream);
  virtual void DoAfterDecryption(TStream& OriginalStream, std::unique_ptr<TStream>& ProcessedStream);
  void AssignTo(TPersistent* dest) const override;

private:
  TROEncryptionMethod m_method = tetNone;
  TROCryptoKey m_send_key;
  TROCryptoKey m_recv_key;
  bool m_compress = false;
};

}  // namespace rpc
