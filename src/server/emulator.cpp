/*
 * Answers each request on a fresh host that carries the command service and the given envelope
 * settings. It returns the host's reply together with whatever command the callback captured.
 */
#include "server/emulator.h"

#include <utility>

#include "server/command_service.h"

namespace rpc {

std::string_view emulator_service_description() { return command_service_description(); }

void ApplyEmulatorEnvelope(ServiceHost& host, const EmulatorEnvelope& envelope) {
  // One key serves both directions, so a reply is sealed with the same key that opens the request.
  host.Encryption().SetEncryptionMethod(envelope.method);
  host.Encryption().SetEncryptionSendKey(envelope.key);
  host.Encryption().SetEncryptionRecvKey(envelope.key);
  host.Encryption().SetUseCompression(envelope.compress);
}

// A default envelope means no encryption, the built-in key and no compression.
EmulatorReply handle_request(std::string_view request) { return handle_request(request, EmulatorEnvelope{}); }

EmulatorReply handle_request(std::string_view request, const EmulatorEnvelope& envelope) {
  ServiceHost host;
  std::optional<std::string> command;
  // command stays empty unless the handler accepted a well-formed request.
  RegisterCommandService(host, [&command](const std::string& received) { command = received; });
  ApplyEmulatorEnvelope(host, envelope);
  return {host.HandleRequest(request), std::move(command)};
}

}  // namespace rpc
