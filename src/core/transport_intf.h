// The interfaces through which messages and proxies reach a transport channel. Channels
// implement them; none of them counts references (a channel is freed by its owner).
#pragma once
#include <string>
#include <string_view>

#include "runtime/ref_counted.h"

namespace rpc {

class Exception;
class TStream;
class TROServerLocator;

class IROTransport : public virtual IInterface {
public:
  // The object that implements the transport (a concrete channel returns itself).
  virtual TObject* TransportInstance() = 0;
};

// A transport that speaks HTTP: messages tell it their content type and user agent.
class IROWebTransport : public virtual IROTransport {
public:
  virtual void SetHeader(std::string_view name, std::string_view value) = 0;
  virtual std::string GetHeader(std::string_view name) = 0;
  virtual std::string ContentType() = 0;
  virtual void SetContentType(std::string_view value) = 0;
  virtual std::string UserAgent() = 0;
  virtual void SetUserAgent(std::string_view value) = 0;
  virtual std::string TargetURL() = 0;
  virtual void SetTargetURL(std::string_view value) = 0;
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
