// The reply path of a call: a binary message as it comes off the network (plain or compressed
// body, a result, an error reply, an unknown type), read back the way the command service's
// proxy reads it.
#include "fuzz_support.h"
#include "messages/bin_message.h"

using namespace rpc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream request;
  TMemoryStream reply = fuzz::stream_of(data, size);
  TROBinMessage message;
  try {
    message.Initialize(nullptr, "DovranexCommandService", "ExecuteCommand");
    message.Write("Command", std::string("faderstart 1"));
    message.Finalize();
    message.WriteToStream(request);

    message.ReadFromStream(reply);
    bool result = false;
    message.Read("Result", result);
    // Whatever else a confused peer appended: a further Boolean and a text.
    message.Read("Result", result);
    std::string text;
    message.Read("Text", text);
  } catch (const Exception&) {
  }
  return 0;
}
