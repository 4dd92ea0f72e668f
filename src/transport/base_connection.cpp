/*
 * Registers the class's run-time info with TROComponent as its parent and creates the owned
 * encryption object with the connection. Both stream methods rewind the source to its start before
 * handing it to that object.
 */
#include "transport/base_connection.h"

#include "runtime/stream.h"

namespace rpc {

const TClass& TROBaseConnection::StaticClass() {
  static const TClass info{"TROBaseConnection", &TROComponent::StaticClass(), nullptr};
  return info;
}

TROBaseConnection::TROBaseConnection(TComponent* AOwner)
    : TROComponent(AOwner), m_encryption(std::make_unique<TROEncryption>()) {}

TROBaseConnection::~TROBaseConnection() = default;

void TROBaseConnection::EncryptOutgoing(TStream& Source, TStream& Dest) {
  Source.SetPosition(0);
  m_encryption->Encrypt(Source, Dest);
}

void TROBaseConnection::DecryptIncoming(TStream& Source, TStream& Dest) {
  Source.SetPosition(0);
  m_encryption->Decrypt(Source, Dest);
}

}  // namespace rpc
