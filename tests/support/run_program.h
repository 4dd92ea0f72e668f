// Runs a program to its end and keeps what it wrote: for tests of command-line programs.
#pragma once
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace rpc::test {

struct ProgramResult {
  int exit_code = -1;  // -1 when the program ended through a signal
  int signal = 0;      // the signal that ended it, else 0
  std::string out;     // standard output, byte for byte
  std::string err;     // standard error, byte for byte
};

// Starts argv[0] (looked up in PATH) with standard input empty, with `environment` added to (or
// replacing entries of) the test's own, and waits for its end. A program still running after
// `timeout` is killed and std::runtime_error is thrown, so a hanging program fails the test
// instead of stopping it.
ProgramResult run_program(const std::vector<std::string>& argv,
                          std::chrono::milliseconds timeout = std::chrono::seconds(30),
                          const std::map<std::string, std::string>& environment = {});

}  // namespace rpc::test
