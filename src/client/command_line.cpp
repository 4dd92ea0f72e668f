/*
 * Decides what a run means: usage, version, or a target URL plus a command, with the default URL
 * unless the first word has an http or https scheme in any letter case. split_command_line cuts a
 * raw process line into the words parse_arguments expects.
 */
#include "client/command_line.h"

#include <algorithm>

namespace rpc {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [&](char p, char t) { return p == lower(t); });
}

// A mistyped scheme must not turn the address into a command for the default server.
bool is_url(std::string_view word) {
  // Both are tested because "https:" fails the "http:" test at its fifth character.
  return starts_with_ignoring_case(word, "http:") || starts_with_ignoring_case(word, "https:");
}

}  // namespace

ClientCall parse_arguments(const std::vector<std::string>& arguments) {
  ClientCall call;
  if (arguments.empty() || (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h"))) {
    call.show_usage = true;
    return call;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    call.show_version = true;
    return call;
  }
  std::size_t first = 0;
  if (is_url(arguments[0])) {
    // An address with no command after it gets the usage text rather than an empty command.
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
  // The unsigned cast keeps bytes of 128 and above inside words.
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
      // A quote may sit mid-word: a"b c"d gives the single word ab cd.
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

}  // namespace rpc
