// The service host's request handler: a request body as it comes off the network (raw words,
// binary messages plain or compressed, sealed envelopes), answered by a host with the command
// service and an operation that takes a structure. Whatever arrives, the host must answer, and
// its answer must be what a client reads: "PROBEDOK", a description, a message or an error reply.
#include <memory>
#include <optional>

#include "core/errors.h"
#include "crypto/envelope/envelope.h"
#include "fuzz_support.h"
#include "messages/bin_message.h"
#include "serialization/fixtures.h"
#include "server/command_service.h"
#include "server/service_host.h"

using namespace rpc;

namespace {

ServiceHost& host() {
  static ServiceHost* made = [] {
    static const test::RegisteredFixtures registered;
    auto* h = new ServiceHost;
    RegisterCommandService(*h, [](const std::string&) {});
    h->Register("Fixtures", "Take", [](IROMessage& request, IROMessage& reply) {
      TObject* object = nullptr;
      request.Read("Everything", &test::TEverything::StaticClass().TypeInfo(), &object, 0);
      const std::unique_ptr<TObject> owned(object);
      reply.Write("Result", owned != nullptr);
    });
    h->Encryption().SetEncryptionMethod(tetRijndael);
    h->Encryption().SetUseCompression(true);
    return h;
  }();
  return *made;
}

// A client's reading of the reply; raises what a client would raise.
void read_as_client(const std::string& body) {
  TMemoryStream in(body);
  TROBinMessage client;
  client.ReadFromStream(in);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view request = fuzz::text_of(data, size);
  const HostReply reply = host().HandleRequest(request);

  std::string body = reply.body;
  if (body.starts_with(envelope_magic)) {
    TMemoryStream sealed(body), plain;
    try {
      host().Encryption().Decrypt(sealed, plain);
    } catch (const Exception&) {
      fuzz::broken("the host's sealed reply does not open with its own settings");
    }
    body = plain.ToString();
  }
  if (reply.status == 500) {
    fuzz::require(reply.error.has_value(), "an error reply without its log text");
    try {
      read_as_client(body);
      fuzz::broken("an error reply that a client does not read as an error");
    } catch (const EROServerException&) {
    } catch (const Exception&) {
      fuzz::broken("an error reply that a client cannot read");
    }
  } else {
    fuzz::require(reply.status == 200 && !reply.error, "a status other than 200 or 500");
    if (body != "PROBEDOK" && reply.content_type != "text/xml") {
      try {
        read_as_client(body);
      } catch (const Exception&) {
        fuzz::broken("a result that a client cannot read");
      }
    }
  }
  return 0;
}
