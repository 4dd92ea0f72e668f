#include "client/command_line.h"

namespace rpc {

ClientCall parse_arguments(const std::vector<std::string>& arguments) {
  ClientCall call;
  if (arguments.empty()) {
    call.show_usage = true;
    return call;
  }
  std::size_t first = 0;
  if (arguments[0].compare(0, 5, "http:") == 0) {
    if (arguments.size() == 1) {
      call.show_usage = true;
      return call;
    }
    call.url = arguments[0];
    first = 1;
  } else {
    call.url = default_url;
  }
  for (std::size_t i = first; i < arguments.size(); ++i) {
    if (i > first) call.command += ' ';
    call.command += arguments[i];
  }
  return call;
}

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const auto separator = [&](std::size_t at) { return static_cast<unsigned char>(line[at]) <= ' '; };
  for (;;) {
    // Blanks, then pairs of double quotes, as often as they follow each other.
    for (;;) {
      while (i < line.size() && separator(i)) ++i;
      if (i + 1 < line.size() && line[i] == '"' && line[i + 1] == '"') i += 2;
      else break;
    }
    if (i >= line.size()) break;
    std::string word;
    while (i < line.size() && !separator(i)) {
      if (line[i] == '"') {
        ++i;
        while (i < line.size() && line[i] != '"') word += line[i++];
        if (i < line.size()) ++i;  // the closing quote
      } else {
        word += line[i++];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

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
      "DovranexCommand 0.1.0, December 2026",
      "Further information and updates: the DovranexCommand README and its man page.",
      "Calls travel through the project's own remote-procedure-call framework.",
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace rpc
