// The server side of the command service: DovranexCommandService with its one operation,
// ExecuteCommand(Command: string): Boolean, registered on a service host. Installed beside the
// client's proxy as the model of a service of one's own.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "server/service_host.h"

namespace rpc {

// Registers DovranexCommandService on `host`: ExecuteCommand hands each well-formed command to
// `on_command` and answers True; "RODL" answers the service's description.
void RegisterCommandService(ServiceHost& host, std::function<void(const std::string& Command)> on_command);

// The service description handed out for "RODL".
std::string_view command_service_description();

}  // namespace rpc
