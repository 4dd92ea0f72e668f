/*
 * Builds the usage and version text, each line ended by CR LF, with the program line taken from
 * the DOVRANEX_VERSION build macro.
 */
#include "client/usage.h"

#include "client/command_line.h"

namespace rpc {

namespace {

// Adjacent literals join at compile time, so DOVRANEX_VERSION must expand to a string literal.
constexpr std::string_view program_line = "DovranexCommand " DOVRANEX_VERSION;

}  // namespace

std::string usage_text() {
  const std::string lines[] = {
      "usage: DovranexCommand.exe [url] <command>",
      "",
      "<command> is the faderstart command to pass to Dovranex.",
      "",
      "[url] is the location of the Dovranex Remote BIN Service, consisting of",
      "      host name, port and path. The URL must begin with \"http\".",
      "      The default URL is " + std::string(default_url),
      "",
      std::string(program_line) + ", December 2026",
      "Further information and updates: the DovranexCommand README and its man page.",
      "Calls travel through the project's own remote-procedure-call framework.",
  };
  std::string text;
  // Blank entries still get CR LF, which gives empty lines in the output.
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string version_text() { return std::string(program_line) + "\r\n"; }

}  // namespace rpc
