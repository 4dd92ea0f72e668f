// dovranex-server: the command service emulated on a local HTTP port, for demos and tests.
// Serves until SIGINT or SIGTERM, then stops cleanly with exit code 0.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/exception.h"
#include "server/command_service.h"
#include "server/emulator.h"
#include "server/server_options.h"
#include "server/service_http_server.h"

namespace {

// print_line takes this lock so that lines from the command callback and from OnReply never
// interleave within a line.
std::mutex output_lock;

// One request's line must stay one line, whatever the command holds.
std::string printable(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes and DEL become \xHH. For example, a newline (0x0A) gives digits[0] and
    // digits[10], which is "\x0A". Bytes from 0x80 up pass through unchanged.
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

void print_line(std::FILE* to, const std::string& line) {
  const std::lock_guard lock(output_lock);
  std::fputs(line.c_str(), to);
  std::fputc('\n', to);
  // Flushing makes each line appear at once, even when the output is a pipe or a file.
  std::fflush(to);
}

int serve(const rpc::ServerOptions& options) {
  rpc::ServiceHost host;
  rpc::RegisterCommandService(host, [](const std::string& command) { print_line(stdout, printable(command)); });
  rpc::ApplyEmulatorEnvelope(host, options.envelope);
  rpc::ServiceHttpServer server(host, options.path);
  // Only refused requests are reported; successful replies print nothing here.
  server.OnReply = [](const rpc::HostReply& reply) {
    if (reply.error) print_line(stderr, "request refused: " + printable(*reply.error));
  };
  int port = 0;
  try {
    // The port announced later is the one Bind returns, not options.port.
    port = server.Bind(options.host, options.port);
  } catch (const rpc::Exception&) {
    print_line(stderr, "dovranex-server: cannot listen on " + options.host + " port " + std::to_string(options.port));
    return 1;
  }
  const auto announce = [&] { print_line(stdout, "listening on " + rpc::listening_url(options.host, port, options.path)); };
  // False means the listener itself failed, which gives exit code 1. Stopping on a signal returns
  // true, which gives exit code 0.
  if (!server.ServeUntilStopSignal(announce)) {
    print_line(stderr, "dovranex-server: the listener failed");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0], the program name, is skipped.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  rpc::ServerOptions options;
  try {
    // Help and version exit with 0 and option errors with 2 after printing the usage text. Serving
    // exits with whatever serve returns.
    switch (rpc::parse_server_options(args, options)) {
      case rpc::ServerAction::help: std::fputs(rpc::server_usage_text().c_str(), stdout); return 0;
      case rpc::ServerAction::version: std::printf("dovranex-server %s\n", DOVRANEX_VERSION); return 0;
      case rpc::ServerAction::serve: break;
    }
  } catch (const rpc::OptionError& error) {
    std::fprintf(stderr, "dovranex-server: %s\n\n%s", error.what(), rpc::server_usage_text().c_str());
    return 2;
  }
  return serve(options);
}
