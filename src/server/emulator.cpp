#include "server/emulator.h"

#include <algorithm>
#include <exception>

#include "core/errors.h"
#include "crypto/envelope/envelope.h"
#include "messages/bin_message.h"
#include "runtime/format.h"
#include "runtime/stream.h"

namespace rpc {

namespace {

constexpr std::string_view service_name = "DovranexCommandService";
constexpr std::string_view operation_name = "ExecuteCommand";
constexpr std::string_view binary_content_type = "application/binary";

// The emulator's own texts for requests it cannot serve.
constexpr std::string_view not_a_request = "Message type %d is not a request";
constexpr std::string_view unknown_service = "Unknown service \"%s\"";
constexpr std::string_view unknown_operation = "Service \"%s\" has no operation \"%s\"";
constexpr std::string_view trailing_bytes = "%d unexpected bytes after the parameters of \"%s\"";

constexpr std::string_view service_description =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<service-description library=\"Dovranex\">\n"
    "  <service name=\"DovranexCommandService\" id=\"{01F41480-94AA-4862-AF1B-4EB948F31D81}\">\n"
    "    <operation name=\"ExecuteCommand\" result=\"Boolean\">\n"
    "      <parameter name=\"Command\" type=\"AnsiString\" direction=\"in\"/>\n"
    "    </operation>\n"
    "  </service>\n"
    "</service-description>\n";

// A message of another type would be taken for a reply by the reader (type 1 even raises the
// error it carries as if it came from a server), so only type 0 gets that far.
void check_message_type(std::string_view request) {
  const bool has_magic = request.size() > 6 &&
                         std::equal(TBinHeader::magic.begin(), TBinHeader::magic.end(), request.begin());
  if (has_magic && request[6] != bmtMessage)
    RaiseError(not_a_request, {static_cast<std::uint8_t>(request[6])});
}

EmulatorReply error_reply(TROBinMessage& message, const Exception& error) {
  TMemoryStream out;
  message.WriteException(out, error);
  return {500, std::string(binary_content_type), out.ToString(), std::nullopt,
          std::string(error.ClassName()) + ": " + error.Message()};
}

}  // namespace

std::string_view emulator_service_description() { return service_description; }

EmulatorReply handle_request(std::string_view request) {
  if (request == "PROBE") return {200, std::string(binary_content_type), "PROBEDOK"};
  if (request == "RODL") return {200, "text/xml", std::string(service_description)};

  TROBinMessage message;
  message.SetMaxDecompressedSize(emulator_max_request_size);
  TMemoryStream in(request);
  try {
    check_message_type(request);
    message.ReadFromStream(in);
    // Answer in the form that was asked in.
    message.SetUseCompression(message.LastReplyCompressed());
    if (message.GetInterfaceName() != service_name) RaiseError(unknown_service, {message.GetInterfaceName()});
    if (message.GetMessageName() != operation_name)
      RaiseError(unknown_operation, {service_name, message.GetMessageName()});
    std::string command;
    message.Read("Command", command);
    // A client that writes more than the operation takes is out of step with it.
    if (const std::int64_t extra = message.Stream()->Remaining(); extra > 0)
      RaiseError(trailing_bytes, {extra, operation_name});

    message.Initialize(nullptr, std::string(service_name), std::string(operation_name));
    message.Write("Result", true);
    message.Finalize();
    TMemoryStream out;
    message.WriteToStream(out);
    return {200, std::string(binary_content_type), out.ToString(), std::move(command)};
  } catch (const Exception& error) {
    return error_reply(message, error);
  } catch (const std::exception& error) {
    return error_reply(message, EROException(error.what()));
  }
}

EmulatorReply handle_request(std::string_view request, const EmulatorEnvelope& envelope) {
  if (!request.starts_with(envelope_magic)) return handle_request(request);
  TROEncryption settings;
  settings.SetEncryptionMethod(envelope.method);
  settings.SetEncryptionSendKey(envelope.key);
  settings.SetEncryptionRecvKey(envelope.key);
  settings.SetUseCompression(envelope.compress);
  TMemoryStream plain;
  try {
    TMemoryStream sealed(request);
    settings.Decrypt(sealed, plain);
  } catch (const Exception& error) {
    // Nothing to answer in: the envelope could not be opened, so the error goes back plain.
    TROBinMessage message;
    return error_reply(message, error);
  }
  EmulatorReply reply = handle_request(plain.ToString());
  TMemoryStream body(reply.body);
  TMemoryStream sealed_reply;
  settings.Encrypt(body, sealed_reply);
  reply.body = sealed_reply.ToString();
  return reply;
}

}  // namespace rpc
