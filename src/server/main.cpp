// dovranex-server: the command service emulated on a local HTTP port, for demos and tests.
// Serves until SIGINT or SIGTERM, then stops cleanly with exit code 0.
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "server/emulator.h"
#include "server/server_options.h"

namespace {

std::mutex output_lock;

// One request's line must stay one line, whatever the command holds.
std::string printable(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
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
  std::fflush(to);
}

// The path is matched as a regular expression by the HTTP library: keep every character literal.
std::string literal_pattern(std::string_view path) {
  std::string pattern;
  for (const char c : path) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

int serve(const rpc::ServerOptions& options) {
  // Signals are taken by sigwait below; every thread started from here on inherits the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the server

  httplib::Server server;
  server.set_payload_max_length(rpc::emulator_max_request_size);
  // Address reuse for a quick restart, but no shared port: a second server must fail to bind
  // rather than take over half of the first one's connections.
  server.set_socket_options([](int socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server.Post(literal_pattern(options.path), [&options](const httplib::Request& request, httplib::Response& response) {
    rpc::EmulatorReply reply = rpc::handle_request(request.body, options.envelope);
    if (reply.command) print_line(stdout, printable(*reply.command));
    if (reply.error) print_line(stderr, "request refused: " + printable(*reply.error));
    response.status = reply.status;
    response.set_content(std::move(reply.body), reply.content_type.c_str());
  });

  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.host);
  } else if (!server.bind_to_port(options.host, port)) {
    port = -1;
  }
  if (port <= 0) {
    print_line(stderr, "dovranex-server: cannot listen on " + options.host + " port " + std::to_string(options.port));
    return 1;
  }
  print_line(stdout, "listening on " + rpc::listening_url(options.host, port, options.path));

  std::atomic<bool> failed{false};
  std::atomic<bool> finished{false};
  std::thread listener([&] {
    if (!server.listen_after_bind()) failed = true;
    finished = true;
    kill(getpid(), SIGTERM);  // wakes the sigwait below if the listener ended on its own
  });
  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  // A stop that arrives before the listener runs would be lost: repeat it until it ends.
  while (!finished) {
    server.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  listener.join();
  if (failed) {
    print_line(stderr, "dovranex-server: the listener failed");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  rpc::ServerOptions options;
  try {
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
