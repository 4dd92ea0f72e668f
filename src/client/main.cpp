// DovranexCommand [url] <command>: hands one command to the automation server.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "client/client.h"
#include "runtime/exception.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "client/command_line.h"
#endif

namespace {

std::vector<std::string> arguments_of([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  std::vector<std::string> arguments;
#ifdef _WIN32
  // The process's own command line, split by the program's rule rather than the C runtime's.
  arguments = rpc::split_command_line(GetCommandLineA());
  if (!arguments.empty()) arguments.erase(arguments.begin());
#else
  // The shell has split and unquoted the words; an empty one is no word.
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '\0') arguments.emplace_back(argv[i]);
#endif
  return arguments;
}

}  // namespace

// stdio rather than iostreams: their start-up alone would cost the program most of a megabyte
// of memory on every run.
int main(int argc, char** argv) {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);  // the program writes its own CR LF
#endif
  try {
    std::string output;
    const int code = rpc::run_client(arguments_of(argc, argv), output);
    std::fwrite(output.data(), 1, output.size(), stdout);
    return code;
  } catch (const rpc::Exception& e) {
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(e.ClassName().size()), e.ClassName().data(),
                 e.Message().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Exception: %s\n", e.what());
  }
  return 1;
}
