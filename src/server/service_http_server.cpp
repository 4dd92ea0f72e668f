#include "server/service_http_server.h"

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <httplib.h>

#include "core/errors.h"

namespace rpc {

namespace {

constexpr std::string_view cannot_listen = "Cannot listen on %s port %d";

// The path is matched as a regular expression by the HTTP library: keep every character literal.
std::string literal_pattern(std::string_view path) {
  std::string pattern;
  for (const char c : path) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

}  // namespace

struct ServiceHttpServer::Engine {
  httplib::Server server;
  std::thread listener;
  std::atomic<bool> finished{false};
  std::atomic<bool> failed{false};
  std::atomic<bool> stopping{false};
  // Set while serving until a stop signal: wakes the waiting thread when the listener ends alone.
  bool signal_when_finished = false;
  // The listening socket once bound. The HTTP library closes it when serving stops, but not
  // when it was never served on: then it is ours to close.
  int made_socket = -1;
  int bound_socket = -1;
};

ServiceHttpServer::ServiceHttpServer(ServiceHost& host, std::string path) : m_engine(std::make_unique<Engine>()) {
  httplib::Server& server = m_engine->server;
  server.set_payload_max_length(host.MaxRequestSize());
  // A reply leaves in more than one write; without this a later one waits for the client's
  // delayed acknowledgement of the first, and every call takes tens of milliseconds.
  server.set_tcp_nodelay(true);
  // Address reuse for a quick restart, but no shared port: a second server must fail to bind
  // rather than take over half of the first one's connections.
  server.set_socket_options([engine = m_engine.get()](int socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    engine->made_socket = socket;
  });
  server.Post(literal_pattern(path), [this, &host](const httplib::Request& request, httplib::Response& response) {
    HostReply reply = host.HandleRequest(request.body);
    if (OnReply) OnReply(reply);
    response.status = reply.status;
    response.set_content(std::move(reply.body), reply.content_type.c_str());
  });
}

ServiceHttpServer::~ServiceHttpServer() {
  if (!m_engine->listener.joinable() && m_engine->bound_socket >= 0) close(m_engine->bound_socket);
  Stop();
}

int ServiceHttpServer::Bind(const std::string& address, int port) {
  int bound = port;
  if (port == 0) {
    bound = m_engine->server.bind_to_any_port(address);
  } else if (!m_engine->server.bind_to_port(address, port)) {
    bound = -1;
  }
  if (bound <= 0) RaiseError(cannot_listen, {address, port});
  m_engine->bound_socket = m_engine->made_socket;
  return bound;
}

void ServiceHttpServer::Start() {
  Engine& engine = *m_engine;
  if (engine.listener.joinable()) return;
  engine.listener = std::thread([&engine] {
    if (!engine.server.listen_after_bind()) engine.failed = true;
    engine.finished = true;
    if (engine.signal_when_finished && !engine.stopping) kill(getpid(), SIGTERM);
  });
}

void ServiceHttpServer::Stop() {
  Engine& engine = *m_engine;
  if (!engine.listener.joinable()) return;
  engine.stopping = true;
  // A stop that arrives before the listener runs would be lost: repeat it until it ends.
  while (!engine.finished) {
    engine.server.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  engine.listener.join();
}

bool ServiceHttpServer::ServeUntilStopSignal(const std::function<void()>& started) {
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  m_engine->signal_when_finished = true;
  Start();
  if (started) started();
  int signal_number = 0;
  sigwait(&stop_signals, &signal_number);
  Stop();
  return !m_engine->failed;
}

}  // namespace rpc
