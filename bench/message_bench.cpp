// Framing and parsing one ExecuteCommand request and its reply with the binary message,
// in process, as the client and a server do it.
#include <benchmark/benchmark.h>

#include "messages/bin_message.h"
#include "runtime/stream.h"

namespace {

using namespace rpc;

// The whole request is rebuilt on every pass, from Initialize to WriteToStream; Clear empties the
// stream so each pass writes one message at the start of an empty stream.
void FrameRequest(benchmark::State& state) {
  TROBinMessage message;
  TMemoryStream request;
  const std::string command = "faderstart 1";
  for (auto _ : state) {
    request.Clear();
    message.Initialize(nullptr, "DovranexCommandService", "ExecuteCommand");
    message.Write("Command", command);
    message.Finalize();
    message.WriteToStream(request);
    benchmark::DoNotOptimize(request.Memory());
  }
}

// The reply is built and written once, outside the loop, so only the client's ReadFromStream and
// Read are timed.
void ParseReply(benchmark::State& state) {
  TROBinMessage server;
  server.Initialize(nullptr, "DovranexCommandService", "ExecuteCommand");
  server.Write("Result", true);
  TMemoryStream reply;
  server.WriteToStream(reply);
  TROBinMessage client;
  for (auto _ : state) {
    client.ReadFromStream(reply);
    bool result = false;
    client.Read("Result", result);
    benchmark::DoNotOptimize(result);
  }
}

// Times one full server turn: parse the request, read its argument, build the reply and write it
// out.
void ServeRequest(benchmark::State& state) {
  TROBinMessage client;
  client.Initialize(nullptr, "DovranexCommandService", "ExecuteCommand");
  client.Write("Command", std::string("faderstart 1"));
  TMemoryStream request;
  client.WriteToStream(request);
  TROBinMessage server;
  TMemoryStream reply;
  for (auto _ : state) {
    server.ReadFromStream(request);
    std::string command;
    server.Read("Command", command);
    // Re-initializes the parsed message with the interface and method names just read, turning it
    // into the reply for the same call.
    server.Initialize(nullptr, server.GetInterfaceName(), server.GetMessageName());
    server.Write("Result", true);
    reply.Clear();
    server.WriteToStream(reply);
    benchmark::DoNotOptimize(reply.Memory());
  }
}

}  // namespace

BENCHMARK(FrameRequest);
BENCHMARK(ParseReply);
BENCHMARK(ServeRequest);
