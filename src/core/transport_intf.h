// The interfaces through which messages and proxies reach a transport channel. Channels
// implement them; none of them counts references (a channel is freed by its owner).
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "runtime/ref_counted.h"

namespace rpc {

class Exception;
class TStream;
class TROServerLocator;
class TRODLLibrary;

class IROTransport : public virtual IInterface {
public:
  // The object that implements the transport (a concrete channel returns itself).
  virtual TObject* TransportInstance() = 0;
};

// A transport over a network: the address of the other end, as far as the transport knows it.
class IRONetworkTransport : public virtual IROTransport {
public:
  virtual std::string ClientAddress() = 0;
};

// A transport that speaks HTTP: messages tell it their content type and user agent.
class IROWebTransport : public virtual IRONetworkTransport {
public:
  virtual void SetHeader(std::string_view name, std::string_view value) = 0;
  virtual std::string GetHeader(std::string_view name) = 0;
  virtual std::string ContentType() = 0;
  virtual void SetContentType(std::string_view value) = 0;
  virtual std::string UserAgent() = 0;
  virtual void SetUserAgent(std::string_view value) = 0;
  virtual std::string TargetURL() = 0;
  virtual void SetTargetURL(std::string_view value) = 0;
  // What a request that arrived over this transport asked for, as far as the transport knows it.
  virtual std::string PathInfo() = 0;
  virtual std::string Location() = 0;
  virtual std::string QueryString() = 0;
};

// A transport that can fetch the server's own description of its services.
class IRODescriptionSource : public virtual IInterface {
public:
  // The server's service-description document; raises when the exchange fails.
  virtual std::unique_ptr<TStream> RetrieveServiceDescription() = 0;
  // The document read into a library; nothing when it cannot be read, and raises only when
  // the exchange fails.
  virtual std::unique_ptr<TRODLLibrary> RetrieveServiceLibrary() = 0;
};

class IROStreamChannel : public virtual IROTransport {
public:
  virtual void AssignServerLocator(TROServerLocator* aLocator, const Exception* aException) = 0;
  virtual bool ProbeServer(TROServerLocator* aLocator) = 0;
  virtual void ProbeAllServers() = 0;
  // Sends the whole request and fills the response, positioned at 0.
  virtual void Dispatch(TStream& aRequest, TStream& aResponse) = 0;
};

}  // namespace rpc
