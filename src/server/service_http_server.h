// A service host on one HTTP port: every POST to the service's path is one request for the host;
// the host's reply is sent back with its status and content type. Requests are served on a pool
// of worker threads, so the host's handlers may run on several threads at once.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "server/service_host.h"

namespace rpc {

class ServiceHttpServer {
public:
  // `host` must outlive the server; `path` is matched literally ("/BIN").
  explicit ServiceHttpServer(ServiceHost& host, std::string path = "/BIN");
  // Stops serving first, if it still does.
  ~ServiceHttpServer();
  ServiceHttpServer(const ServiceHttpServer&) = delete;
  ServiceHttpServer& operator=(const ServiceHttpServer&) = delete;

  // Binds to `address` and `port` (0: any free port) and returns the port; raises EROException
  // "Cannot listen on %s port %d" when the address cannot be had.
  int Bind(const std::string& address, int port);
  // Serves on a thread of its own until Stop.
  void Start();
  // Takes no new connections, lets the requests in flight finish, and returns when serving has
  // ended. Safe from any thread, and more than once.
  void Stop();
  // Serves until SIGINT or SIGTERM arrives, then stops as Stop does; returns false when serving
  // ended on its own (the listener failed). `started` runs once the signals are caught: the place
  // to tell the world the server is up. Call it from main before starting other threads: it
  // blocks the two signals in the calling thread, and the threads it starts inherit that. A peer
  // hanging up never ends the process with SIGPIPE.
  bool ServeUntilStopSignal(const std::function<void()>& started = {});

  // Fired on the worker thread after each request was answered.
  std::function<void(const HostReply& Reply)> OnReply;

private:
  struct Engine;
  std::unique_ptr<Engine> m_engine;
};

}  // namespace rpc
