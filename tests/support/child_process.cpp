// Starting and stopping the helper programs of tests.
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

// The test's own environment, handed unchanged to the spawned program.
extern char** environ;

namespace rpc::test {

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  if (argv.empty()) throw std::runtime_error("ChildProcess: no program given");
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the program after exec. The only copy it keeps is the
  // one the dup2 action below installs as its standard output.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("ChildProcess: pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // posix_spawnp reports failure through its return value, not errno, which is why strerror takes
  // `error`.
  const int error = posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its write end whether or not the spawn worked. Otherwise read_line could
  // never see end of file once the program exits.
  close(fds[1]);
  if (error != 0) {
    close(fds[0]);
    throw std::runtime_error("ChildProcess: cannot start " + argv[0] + ": " + std::strerror(error));
  }
  m_output = fds[0];
}

ChildProcess::~ChildProcess() { stop(); }

int ChildProcess::stop() {
  if (m_pid > 0) {
    kill(m_pid, SIGTERM);
    // A few seconds' grace, polled, then no more.
    for (int i = 0; i < 300; ++i) {
      // With WNOHANG, waitpid returns 0 while the program runs. A return equal to the pid means it
      // was reaped and m_status holds its wait status.
      if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
        m_pid = -1;
        break;
      }
      usleep(10000);
    }
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, &m_status, 0);
      m_pid = -1;
    }
  }
  // After a first stop, m_pid and m_output are both -1, so the destructor's later call only
  // returns the stored status.
  if (m_output >= 0) {
    close(m_output);
    m_output = -1;
  }
  return m_status;
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  // Once the program is reaped, or if it never started, this returns the stored status at once.
  if (m_pid <= 0) return m_status;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
      m_pid = -1;
      return m_status;
    }
    usleep(5000);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::string ChildProcess::read_line(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Buffered lines are handed out before any new read, so one read that brought several lines
    // serves several calls.
    if (const std::size_t end = m_pending.find('\n'); end != std::string::npos) {
      std::string line = m_pending.substr(0, end);
      m_pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (m_output < 0) throw std::runtime_error("ChildProcess: no output to read");
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw std::runtime_error("ChildProcess: no line in time");
    pollfd fd{m_output, POLLIN, 0};
    // poll waits at most for the time left. A wakeup without data or an EINTR loops back, and the
    // deadline is checked again.
    const int ready = poll(&fd, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(m_output, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 means every writer closed the pipe. Text still in m_pending without a line end
    // is dropped with the error.
    if (n <= 0) throw std::runtime_error("ChildProcess: output ended before a line");
    m_pending.append(buffer, std::size_t(n));
  }
}

int port_of(std::string_view line) {
  std::string_view rest = line;
  if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos)
    rest.remove_prefix(scheme + 3);
  rest = rest.substr(0, rest.find('/'));
  const std::size_t colon = rest.rfind(':');
  // A colon-free text or one ending in ':', such as "host:", throws.
  if (colon == std::string_view::npos || colon + 1 == rest.size())
    throw std::runtime_error("no port in: " + std::string(line));
  int port = 0;
  for (char c : rest.substr(colon + 1)) {
    if (c < '0' || c > '9' || port > 65535)
      throw std::runtime_error("no port in: " + std::string(line));
    port = port * 10 + (c - '0');
  }
  return port;
}

}  // namespace rpc::test
