// The service host on an HTTP port of 127.0.0.1, called through the framework's own HTTP channel:
// what the channel receives is byte for byte what the host answered, whatever the request.
#include "server/service_http_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "messages/bin_message.h"
#include "runtime/stream.h"
#include "support/expect_raises.h"
#include "transport/http_channel.h"

namespace rpc::test {

namespace {

// Echo(Text: string): string, and Fail, which raises a registered framework error.
void register_echo(ServiceHost& host) {
  host.Register("EchoService", "Echo", [](IROMessage& request, IROMessage& reply) {
    std::string text;
    request.Read("Text", text);
    reply.Write("Result", text);
  });
  host.Register("EchoService", "Fail", [](IROMessage&, IROMessage&) {
    throw EROSessionNotFound(std::string("no session"));
  });
}

// The proxy variables of the environment reach every session: the calls go to 127.0.0.1 directly.
void clear_proxy_environment() {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY"})
    unsetenv(name);
}

// The host on a free port for the life of a test.
class RunningHost {
public:
  explicit RunningHost(ServiceHost& host) : m_server(host) {
    clear_proxy_environment();
    m_port = m_server.Bind("127.0.0.1", 0);
    m_server.Start();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/BIN"; }
  int port() const { return m_port; }
  ServiceHttpServer& server() { return m_server; }

private:
  ServiceHttpServer m_server;
  int m_port = 0;
};

// Keeps the bytes that crossed the wire, sealed or not.
class RecordingChannel : public TROWinInetHTTPChannel {
public:
  std::string sent, received;

protected:
  void ExchangeStreams(TStream& aRequest, TStream& aResponse) override {
    const std::int64_t start = aResponse.Position();
    aRequest.SetPosition(0);
    TMemoryStream copy;
    copy.CopyFrom(aRequest, 0);
    sent = copy.ToString();
    TROWinInetHTTPChannel::ExchangeStreams(aRequest, aResponse);
    TMemoryStream reply;
    aResponse.SetPosition(start);
    reply.CopyFrom(aResponse, aResponse.Size() - start);
    received = reply.ToString();
  }
};

std::string call_echo(TROBinMessage& message, TROTransportChannel& channel, const std::string& text,
                      const std::string& operation = "Echo") {
  message.Initialize(&channel, "EchoService", operation);
  message.Write("Text", text);
  message.Finalize();
  TMemoryStream request, response;
  message.WriteToStream(request);
  channel.Dispatch(request, response);
  message.ReadFromStream(response);
  std::string result;
  message.Read("Result", result);
  return result;
}

}  // namespace

// Plain and compressed messages, plain and sealed transport, and an error reply of each: the
// channel receives exactly what the host makes of the bytes it was sent.
TEST(ServiceHttp, RepliesReachTheChannelByteForByte) {
  ServiceHost host;
  register_echo(host);
  host.Encryption().SetEncryptionMethod(tetBlowfish);
  host.Encryption().SetUseCompression(true);
  RunningHost running(host);
  for (const bool sealed : {false, true})
    for (const bool compress : {false, true}) {
      SCOPED_TRACE(std::string(sealed ? "sealed" : "plain") + (compress ? ", compressed" : ""));
      RecordingChannel channel;
      channel.SetTargetURL(running.url());
      if (sealed) channel.Encryption().SetEncryptionMethod(tetRijndael);
      TROBinMessage message;
      message.SetUseCompression(compress);
      EXPECT_EQ(call_echo(message, channel, "clip 7"), "clip 7");
      EXPECT_EQ(message.LastReplyCompressed(), compress);
      EXPECT_TRUE(channel.received.starts_with(sealed ? "radaruv" : "RO107"));
      EXPECT_EQ(channel.received, host.HandleRequest(channel.sent).body);

      expect_raises_exactly<EROSessionNotFound>([&] { call_echo(message, channel, "x", "Fail"); },
                                                "An exception was raised on the server: no session");
      EXPECT_EQ(channel.received, host.HandleRequest(channel.sent).body);
    }
}

TEST(ServiceHttp, ProbeAndServiceDescriptionThroughTheChannel) {
  ServiceHost host;
  register_echo(host);
  RunningHost running(host);
  TROWinInetHTTPChannel channel;
  TROServerLocator& locator = channel.ServerLocators().Add();
  locator.SetHost(running.url());
  locator.SetEnabled(false);
  EXPECT_TRUE(channel.ProbeServer(&locator));
  EXPECT_TRUE(locator.Enabled());

  channel.SetTargetURL(running.url());
  const std::unique_ptr<TStream> description = channel.RetrieveServiceDescription();
  ASSERT_TRUE(description);
  TMemoryStream text;
  description->SetPosition(0);
  text.CopyFrom(*description, 0);
  EXPECT_NE(text.ToString().find("<operation name=\"Echo\"/>"), std::string::npos) << text.ToString();
}

// Whatever arrives, the host answers and goes on serving.
TEST(ServiceHttp, BadRequestsNeitherStopNorHangTheHost) {
  ServiceHost host;
  register_echo(host);
  host.SetMaxRequestSize(1024);
  RunningHost running(host);
  httplib::Client raw("127.0.0.1", running.port());
  raw.set_read_timeout(10, 0);
  const std::string sealed_garbage = "radaruv" + std::string(40, '\xff');
  for (const std::string& body : {std::string(), std::string("RO107"), sealed_garbage, std::string(5000, 'x')}) {
    const auto reply = raw.Post("/BIN", body, "application/binary");
    ASSERT_TRUE(reply) << httplib::to_string(reply.error());
    EXPECT_EQ(reply->status, body.size() > 1024 ? 413 : 500);
  }
  TROWinInetHTTPChannel channel;
  channel.SetTargetURL(running.url());
  TROBinMessage message;
  EXPECT_EQ(call_echo(message, channel, "still here"), "still here");
}

// Handlers run on several threads at once; each call gets its own answer.
TEST(ServiceHttp, CallsFromSeveralClientsAtOnce) {
  ServiceHost host;
  register_echo(host);
  RunningHost running(host);
  std::vector<std::string> results(4);
  std::vector<std::thread> clients;
  for (std::size_t i = 0; i < results.size(); ++i)
    clients.emplace_back([&, i] {
      TROWinInetHTTPChannel channel;
      channel.SetTargetURL(running.url());
      channel.SetKeepConnection(true);
      TROBinMessage message;
      for (int call = 0; call < 20; ++call) results[i] = call_echo(message, channel, "client " + std::to_string(i));
    });
  for (std::thread& client : clients) client.join();
  for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], "client " + std::to_string(i));
}

// Stop returns although a client keeps its connection open; the port is then free again, and a
// server that bound it without serving frees it when it goes.
TEST(ServiceHttp, StopEndsServingWhileAClientKeepsItsConnection) {
  ServiceHost host;
  register_echo(host);
  RunningHost running(host);
  TROWinInetHTTPChannel channel;
  channel.SetTargetURL(running.url());
  channel.SetKeepConnection(true);
  TROBinMessage message;
  EXPECT_EQ(call_echo(message, channel, "before"), "before");
  running.server().Stop();
  EXPECT_THROW(call_echo(message, channel, "after"), Exception);
  {
    ServiceHttpServer again(host);
    EXPECT_EQ(again.Bind("127.0.0.1", running.port()), running.port());
    EXPECT_THROW(ServiceHttpServer(host).Bind("127.0.0.1", running.port()), EROException);
  }
  // Bound but never served on, it let go of the port when it went.
  EXPECT_EQ(ServiceHttpServer(host).Bind("127.0.0.1", running.port()), running.port());
}

}  // namespace rpc::test
