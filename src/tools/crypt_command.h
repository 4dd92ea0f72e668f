// The subcommands of dovranex-crypt: each is a name, a one-line summary, its help text and a
// function over its arguments. A group of subcommands lives in its own file and lists itself
// through one function declared here; main.cpp joins the groups into the dispatch table.
#pragma once
#include <iosfwd>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rpc::crypt_tool {

// A command line the tool cannot use: the message goes to standard error, exit code 2.
class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct Io {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

struct Subcommand {
  std::string_view name;
  std::string_view summary;  // one line for the tool's help
  std::string_view help;     // the subcommand's own --help text
  // Returns the exit code; raises UsageError for a bad command line and rpc::Exception for a
  // failure of the library.
  int (*run)(std::span<const std::string> args, Io& io);
};

// The groups.
std::vector<Subcommand> hash_commands();
std::vector<Subcommand> format_commands();
std::vector<Subcommand> cipher_commands();
std::vector<Subcommand> selftest_commands();

// Reads standard input or a file to the end, as bytes.
std::string read_all(std::istream& in);

}  // namespace rpc::crypt_tool
