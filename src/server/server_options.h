// The command line of dovranex-server. Options live in one table (name, value, help, effect), so
// a new option is one more row there and shows up in the usage text by itself.
#pragma once
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "server/emulator.h"

namespace rpc {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 9300;  // 0: any free port
  std::string path = "/BIN";
  EmulatorEnvelope envelope;
};

enum class ServerAction { serve, help, version };

// A command line that cannot be used; what() says why.
class OptionError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// `args` are the arguments after the program name; "--name value" and "--name=value" both work.
ServerAction parse_server_options(std::span<const std::string_view> args, ServerOptions& options);

std::string server_usage_text();

// "http://HOST:PORT/PATH", with an IPv6 host in brackets.
std::string listening_url(const std::string& host, int port, const std::string& path);

}  // namespace rpc
