// The client stub of the remote command service: its interface, the proxy that turns one call
// into one request/reply exchange, and the factory that binds a proxy to a message and a channel.
#pragma once
#include <string>
#include <string_view>

#include "messages/proxy.h"

namespace rpc {

class IDovranexCommandService : public virtual IInterface {
public:
  static constexpr std::string_view IID = "{01F41480-94AA-4862-AF1B-4EB948F31D81}";
  virtual bool ExecuteCommand(const std::string& Command) = 0;
};

class TDovranexCommandService_Proxy : public TROProxy, public IDovranexCommandService {
  RPC_CLASS(TDovranexCommandService_Proxy)
public:
  using TROProxy::TROProxy;
  std::string GetServiceName() const override { return "DovranexCommandService"; }
  bool ExecuteCommand(const std::string& Command) override;
};

class CoDovranexCommandService {
public:
  // The caller's reference is the only one.
  static RefPtr<IDovranexCommandService> Create(IROMessage* aMessage, IROStreamChannel* aTransportChannel);
};

}  // namespace rpc
