// The emulated command service: one HTTP request body in, the status and body to answer out.
// Kept free of sockets so that every answer can be checked byte by byte.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "crypto/envelope/encryption.h"

namespace rpc {

struct EmulatorReply {
  int status = 200;
  std::string content_type;
  std::string body;
  // The command of an ExecuteCommand that was answered with True.
  std::optional<std::string> command;
  // "Class: text" of the error a malformed or unknown request was answered with.
  std::optional<std::string> error;
};

// Requests larger than this are refused before they reach the handler; compressed bodies may
// inflate to no more than this either.
inline constexpr std::size_t emulator_max_request_size = 16u << 20;

// Answers a raw "PROBE" with "PROBEDOK", a raw "RODL" with the service description, an
// ExecuteCommand request of DovranexCommandService with True, and anything else with an error
// reply (status 500) whose text says what was wrong.
EmulatorReply handle_request(std::string_view request);

// How the emulator answers a request that came sealed in an encryption envelope.
struct EmulatorEnvelope {
  TROEncryptionMethod method = tetNone;
  std::string key;  // both directions; empty: the built-in key
  bool compress = false;
};

// Opens a sealed request (whatever method its header names) and seals the reply with the
// emulator's own settings; a plain request gets a plain reply.
EmulatorReply handle_request(std::string_view request, const EmulatorEnvelope& envelope);

// The service description the emulator hands out for "RODL".
std::string_view emulator_service_description();

}  // namespace rpc
