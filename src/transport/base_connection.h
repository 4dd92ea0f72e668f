// The base of every connection: it owns the encryption settings and applies the envelope to
// whole streams.
#pragma once
#include <memory>

#include "core/ro_component.h"
#include "crypto/envelope/encryption.h"

namespace rpc {

class TStream;

class TROBaseConnection : public TROComponent {
  RPC_CLASS(TROBaseConnection)
public:
  explicit TROBaseConnection(TComponent* AOwner = nullptr);
  ~TROBaseConnection() override;

  // Owned, created with the connection and never replaced; the setter copies settings into it.
  TROEncryption& Encryption() const { return *m_encryption; }
  void SetEncryption(const TROEncryption& aValue) { m_encryption->Assign(&aValue); }

  // Seal `Source` (from its start) into `Dest`, and open a sealed reply.
  virtual void EncryptOutgoing(TStream& Source, TStream& Dest);
  virtual void DecryptIncoming(TStream& Source, TStream& Dest);

private:
  std::unique_ptr<TROEncryption> m_encryption;
};

}  // namespace rpc
