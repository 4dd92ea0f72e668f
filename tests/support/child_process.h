// A program that a test starts and that is stopped with the test: typically a server that binds
// port 0 on 127.0.0.1 and prints where it listens as its first line.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rpc::test {

class ChildProcess {
public:
  // Starts argv[0] (looked up in PATH) with standard output to a pipe read by read_line.
  // Throws std::runtime_error when it cannot be started.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Stops the program (SIGTERM, then SIGKILL after a grace period) and reaps it.
  ~ChildProcess();

  // The next line of the program's standard output without its line end. Throws
  // std::runtime_error when the output ends or nothing complete arrives within timeout.
  std::string read_line(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  pid_t pid() const { return m_pid; }

  // Stops the program now; returns its wait status.
  int stop();

  // Waits for the program to end by itself and returns its wait status; nothing when it is still
  // running after `timeout` (it is left running).
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);

private:
  pid_t m_pid = -1;
  int m_output = -1;
  std::string m_pending;
  int m_status = 0;
};

// The port of a line like "listening on http://127.0.0.1:PORT/PATH" (the number after the last
// colon before the path); throws std::runtime_error when there is none.
int port_of(std::string_view listening_line);

}  // namespace rpc::test
