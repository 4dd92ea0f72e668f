// dovranex-server's answer to one HTTP request body: the command service on a service host with
// the envelope settings of its command line, kept free of sockets so that every answer can be
// checked byte by byte.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "crypto/envelope/encryption.h"
#include "server/service_host.h"

namespace rpc {

// The host's answer, and the command of an ExecuteCommand that was answered with True.
struct EmulatorReply : HostReply {
  std::optional<std::string> command;
};

// Requests larger than this are refused before they reach the handler; compressed bodies may
// inflate to no more than this either.
inline constexpr std::size_t emulator_max_request_size = ServiceHost::default_max_request_size;

// How the emulator answers a request that came sealed in an encryption envelope.
struct EmulatorEnvelope {
  TROEncryptionMethod method = tetNone;
  std::string key;  // both directions; empty: the built-in key
  bool compress = false;
};

// Seals the host's replies to sealed requests as `envelope` says.
void ApplyEmulatorEnvelope(ServiceHost& host, const EmulatorEnvelope& envelope);

// Answers a raw "PROBE" with "PROBEDOK", a raw "RODL" with the service description, an
// ExecuteCommand request of DovranexCommandService with True, and anything else with an error
// reply (status 500) whose text says what was wrong.
EmulatorReply handle_request(std::string_view request);

// Opens a sealed request (whatever method its header names) and seals the reply with the
// emulator's own settings; a plain request gets a plain reply.
EmulatorReply handle_request(std::string_view request, const EmulatorEnvelope& envelope);

// The service description the emulator hands out for "RODL".
std::string_view emulator_service_description();

}  // namespace rpc
