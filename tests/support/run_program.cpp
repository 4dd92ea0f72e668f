// Running a program with both output streams captured.
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace rpc::test {

namespace {

// The destructor closes every end still open, so an exception thrown after construction leaks no
// descriptor. close_end sets an end to -1, so both the destructor and the poll loop skip it
// afterwards.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    if (pipe2(fd, O_CLOEXEC) != 0) throw std::runtime_error("run_program: pipe failed");
  }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  void close_end(int i) {
    if (fd[i] >= 0) close(fd[i]);
    fd[i] = -1;
  }
};

// Inherited entries whose name, the text before the first '=', is a key of `extra` are dropped,
// then `extra` is appended. With {"LANG":"C"}, "LANG=en" becomes "LANG=C".
std::vector<std::string> merged_environment(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (!extra.contains(entry.substr(0, entry.find('=')))) env.push_back(entry);
  }
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  return env;
}

}  // namespace

ProgramResult run_program(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                          const std::map<std::string, std::string>& environment) {
  if (argv.empty()) throw std::runtime_error("run_program: no program given");
  Pipe out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input comes from /dev/null, so a program that reads it sees end of file at once
  // instead of waiting.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], STDERR_FILENO);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env_text = merged_environment(environment);
  std::vector<char*> env;
  // `env` points into env_text, which must outlive the posix_spawnp call.
  for (std::string& entry : env_text) env.push_back(entry.data());
  env.push_back(nullptr);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // Closing the parent's write ends leaves the child as the only writer, so each read end reaches
  // end of file when the child is done with it.
  out.close_end(1);
  err.close_end(1);
  // When the spawn fails, the Pipe destructors close the read ends on the way out.
  if (error != 0) throw std::runtime_error("run_program: cannot start " + argv[0] + ": " + std::strerror(error));

  ProgramResult result;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool timed_out = false;
  // Read both streams to their ends, so a program that writes much never blocks on a full pipe.
  while (out.fd[0] >= 0 || err.fd[0] >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
    const int ready = poll(fds, 2, int(left.count()));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP or POLLERR without POLLIN still leads to a read, so a closed stream is seen as end
      // of file and leaves the loop.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // End of file or a read error closes that read end. The while loop ends once both ends are
      // closed.
      if (n <= 0) {
        (i == 0 ? out : err).close_end(0);
        continue;
      }
      (i == 0 ? result.out : result.err).append(buffer, std::size_t(n));
    }
  }
  int status = 0;
  // On timeout the child is killed and reaped, so no zombie stays behind. The output captured so
  // far goes into the message.
  if (timed_out) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    throw std::runtime_error("run_program: " + argv[0] + " still running after " +
                             std::to_string(timeout.count()) + " ms; output so far: " + result.out + result.err);
  }
  waitpid(pid, &status, 0);
  // A normal exit fills exit_code and leaves signal at 0. A death by signal leaves exit_code at
  // -1.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace rpc::test
