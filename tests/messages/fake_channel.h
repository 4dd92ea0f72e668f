// A channel without a network: it records each request and answers with a canned reply.
#pragma once
#include <string>
#include <vector>

#include "core/ro_component.h"
#include "core/transport_intf.h"
#include "runtime/stream.h"

namespace rpc::test {

// Stands in for both a stream channel and a web transport without any network. Dispatch copies the
// whole request into requests, writes the canned reply into the response and rewinds it to 0 so
// the caller reads the reply from its start. SetHeader records each header as "name: value", and
// SetContentType goes through it, so a content type shows up in headers. The user agent is stored
// and returned; the other getters return empty strings and the server-locator methods do nothing.
class FakeChannel : public TROComponent, public IROStreamChannel, public IROWebTransport {
public:
  std::string reply;
  std::vector<std::string> requests;
  std::vector<std::string> headers;

  TObject* TransportInstance() override { return this; }
  void AssignServerLocator(TROServerLocator*, const Exception*) override {}
  bool ProbeServer(TROServerLocator*) override { return false; }
  void ProbeAllServers() override {}
  void Dispatch(TStream& aRequest, TStream& aResponse) override {
    TMemoryStream copy;
    // A count of 0 copies the whole request from its start, whatever its current position.
    copy.CopyFrom(aRequest, 0);
    requests.push_back(copy.ToString());
    aResponse.WriteBuffer(reply.data(), reply.size());
    aResponse.SetPosition(0);
  }

  void SetHeader(std::string_view name, std::string_view value) override {
    headers.push_back(std::string(name) + ": " + std::string(value));
  }
  std::string GetHeader(std::string_view) override { return {}; }
  std::string ContentType() override { return {}; }
  void SetContentType(std::string_view value) override { SetHeader("Content-Type", value); }
  std::string UserAgent() override { return m_agent; }
  void SetUserAgent(std::string_view value) override { m_agent = value; }
  std::string TargetURL() override { return {}; }
  void SetTargetURL(std::string_view) override {}
  std::string ClientAddress() override { return {}; }
  std::string PathInfo() override { return {}; }
  std::string Location() override { return {}; }
  std::string QueryString() override { return {}; }

private:
  std::string m_agent;
};

}  // namespace rpc::test
