// What DovranexCommand makes of its arguments, kept apart from the program so that it can be
// tested without a server.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace rpc {

// The local machine at port 9300, as an address that reaches a server listening on 127.0.0.1.
inline constexpr std::string_view default_url = "http://127.0.0.1:9300/BIN";

struct ClientCall {
  bool show_usage = false;
  bool show_version = false;
  std::string url;
  std::string command;
};

// `arguments` are the words after the program's name, with empty ones already dropped. A first
// word beginning with "http:" or "https:", in any letter case, is the target URL; the rest, joined
// by single blanks, is the command. No command at all, or "--help" or "-h" alone, means the usage
// text; "--version" alone the version line. After a URL every word is part of the command.
ClientCall parse_arguments(const std::vector<std::string>& arguments);

// Splits a whole process command line (the program's name first) the way the program's platform
// does for it: runs of characters up to 32 separate words; a double quote opens a stretch that
// runs to the next one (or the end) and keeps blanks; the quotes are dropped; pairs of double
// quotes at the start of a word are skipped, so an empty quoted word is no word.
std::vector<std::string> split_command_line(std::string_view line);

}  // namespace rpc
