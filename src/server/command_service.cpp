/*
 * Builds the command service's description and registers its single operation on a service host.
 * The ExecuteCommand handler reads the Command parameter and insists that nothing in the request
 * went unread. Only then does it pass the string to the caller's callback and write True as
 * Result.
 */
#include "server/command_service.h"

#include <utility>

namespace rpc {

namespace {

constexpr std::string_view service_description =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<service-description library=\"Dovranex\">\n"
    "  <service name=\"DovranexCommandService\" id=\"{01F41480-94AA-4862-AF1B-4EB948F31D81}\">\n"
    "    <operation name=\"ExecuteCommand\" result=\"Boolean\">\n"
    "      <parameter name=\"Command\" type=\"AnsiString\" direction=\"in\"/>\n"
    "    </operation>\n"
    "  </service>\n"
    "</service-description>\n";

}  // namespace

std::string_view command_service_description() { return service_description; }

void RegisterCommandService(ServiceHost& host, std::function<void(const std::string& Command)> on_command) {
  // The host keeps its own copy of this text and answers "RODL" with it.
  host.SetServiceDescription(std::string(service_description));
  host.Register("DovranexCommandService", "ExecuteCommand",
                [on_command = std::move(on_command)](IROMessage& request, IROMessage& reply) {
                  std::string command;
                  request.Read("Command", command);
                  RequireAllParametersRead(request);  // a malformed request executes nothing
                  on_command(command);
                  // Result is written only after on_command has returned normally.
                  reply.Write("Result", true);
                });
}

}  // namespace rpc
