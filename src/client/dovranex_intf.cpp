/*
 * Implements the client stub: the proxy's class information, a static object that registers the
 * proxy class under the interface id for the program's lifetime, the one remote method, and the
 * factory. ExecuteCommand runs one exchange through a single message object: initialize, write the
 * argument, finalize, serialize, dispatch over the channel, then read the reply back into that
 * message.
 */
#include "client/dovranex_intf.h"

#include "runtime/stream.h"

namespace rpc {

const TClass& TDovranexCommandService_Proxy::StaticClass() {
  static const TClass info{"TDovranexCommandService_Proxy", &TInterfacedObject::StaticClass(), nullptr, {}, false};
  return info;
}

namespace {

// Lives in the file that holds the factory, so it is linked wherever the stub is used.
struct ProxyRegistration {
  ProxyRegistration() {
    RegisterProxyClass(IDovranexCommandService::IID, TDovranexCommandService_Proxy::StaticClass());
  }
  ~ProxyRegistration() { UnregisterProxyClass(IDovranexCommandService::IID); }
} const proxy_registration;

}  // namespace

bool TDovranexCommandService_Proxy::ExecuteCommand(const std::string& Command) {
  TMemoryStream request;
  TMemoryStream response;
  IROMessage& message = *Message();
  // Initialize comes first, because the argument is written into the message it sets up.
  message.Initialize(TransportChannel(), "Dovranex", GetInterfaceName(), "ExecuteCommand");
  message.Write("Command", Command);
  message.Finalize();
  message.WriteToStream(request);
  TransportChannel()->Dispatch(request, response);
  message.ReadFromStream(response);
  bool result = false;
  message.Read("Result", result);
  return result;
}

RefPtr<IDovranexCommandService> CoDovranexCommandService::Create(IROMessage* aMessage,
                                                                   IROStreamChannel* aTransportChannel) {
  return make_ref<TDovranexCommandService_Proxy>(aMessage, aTransportChannel);
}

}  // namespace rpc
