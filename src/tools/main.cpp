// dovranex-crypt: the command-line tool over the crypto library. It dispatches its first
// argument to a subcommand; exit code 0 on success, 1 on a failure, 2 on a usage error.
#include <iostream>
#include <string>
#include <vector>

#include "runtime/exception.h"
#include "tools/crypt_command.h"

namespace rpc::crypt_tool {
namespace {

// The dispatch table: one line per group of subcommands.
std::vector<Subcommand> all_commands() {
  // Groups are appended in a fixed order, which sets both the order of the --help listing and
  // which entry wins if two share a name.
  std::vector<Subcommand> commands;
  for (auto group : {hash_commands, format_commands, cipher_commands, selftest_commands}) {
    auto more = group();
    commands.insert(commands.end(), more.begin(), more.end());
  }
  return commands;
}

void print_help(std::ostream& out, const std::vector<Subcommand>& commands) {
  out << "Usage: dovranex-crypt COMMAND [ARGUMENTS]\n"
         "       dovranex-crypt COMMAND --help\n"
         "       dovranex-crypt --version\n\nCommands:\n";
  for (const Subcommand& c : commands) {
    out << "  " << c.name;
    // Pads each name to 10 columns so the summaries line up: "hash" gets 6 blanks, and a name of
    // 10 or more characters gets none.
    for (std::size_t i = c.name.size(); i < 10; ++i) out << ' ';
    out << c.summary << '\n';
  }
}

int run(int argc, char** argv) {
  // Drops argv[0], so args[0] is the command name.
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::vector<Subcommand> commands = all_commands();
  Io io{std::cin, std::cout, std::cerr};
  try {
    if (args.empty()) throw UsageError("missing command; try dovranex-crypt --help");
    if (args[0] == "--help" || args[0] == "-h") {
      print_help(io.out, commands);
      return 0;
    }
    if (args[0] == "--version") {
      io.out << "dovranex-crypt " << DOVRANEX_VERSION << '\n';
      return 0;
    }
    // The first entry whose name matches exactly is run; if none matches, the loop falls through
    // to the unknown-command error.
    for (const Subcommand& c : commands) {
      if (c.name != args[0]) continue;
      // A view over the arguments after the command name; it stays valid because args lives for
      // the whole call.
      const std::span<const std::string> rest(args.data() + 1, args.size() - 1);
      // A --help or -h anywhere after the command prints that command's help instead of running
      // it, so "hash MD5 --help" shows the help.
      for (const std::string& a : rest)
        if (a == "--help" || a == "-h") {
          io.out << c.help;
          return 0;
        }
      return c.run(rest, io);
    }
    throw UsageError("unknown command \"" + args[0] + "\"; try dovranex-crypt --help");
  } catch (const UsageError& e) {
    io.err << "dovranex-crypt: " << e.what() << '\n';
    return 2;
  } catch (const Exception& e) {
    io.err << e.Message() << '\n';
    return 1;
  } catch (const std::exception& e) {
    io.err << "dovranex-crypt: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace
}  // namespace rpc::crypt_tool

// The exit code is whatever run returns: 0, 1 or 2.
int main(int argc, char** argv) { return rpc::crypt_tool::run(argc, argv); }
