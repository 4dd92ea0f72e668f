// The base of every service proxy: it drives a message and a channel, which it holds without
// counting references (whoever created them frees them), and frees itself with its last
// reference. Also the registry of proxy classes by interface identifier.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/transport_intf.h"
#include "messages/message_intf.h"
#include "runtime/ref_counted.h"

namespace rpc {

class TROProxy : public TInterfacedObject {
public:
  TROProxy(IROMessage* aMessage, IROStreamChannel* aTransportChannel);
  // Sends `anInterfaceName` instead of the service name when it is not empty.
  TROProxy(std::string anInterfaceName, IROMessage* aMessage, IROStreamChannel* aTransportChannel);

  virtual std::string GetServiceName() const = 0;
  std::string GetInterfaceName() const;
  RefPtr<IROMessage> GetMessage() const { return RefPtr<IROMessage>(m_message); }
  RefPtr<IROStreamChannel> GetTransportChannel() const { return RefPtr<IROStreamChannel>(m_channel); }

protected:
  IROMessage* Message() const { return m_message; }
  IROStreamChannel* TransportChannel() const { return m_channel; }

private:
  IROMessage* m_message;           // not counted, not owned
  IROStreamChannel* m_channel;     // not counted, not owned
  std::string m_interface_name;
};

// Keeps the first registration of an identifier; the list is sorted by identifier text.
void RegisterProxyClass(std::string_view anInterfaceID, const TClass& aProxyClass);
void UnregisterProxyClass(std::string_view anInterfaceID);
const TClass* FindProxyClass(std::string_view anInterfaceID);

}  // namespace rpc
