// dovranex-crypt format encode|decode ID.
#include <charconv>
#include <iostream>
#include <iterator>

#include "crypto/formats/string_format.h"
#include "tools/crypt_command.h"

namespace rpc::crypt_tool {

// Reads through the stream buffer, so whitespace and newlines are kept rather than skipped as
// formatted extraction would skip them.
std::string read_all(std::istream& in) {
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

constexpr std::string_view format_usage = "usage: dovranex-crypt format encode|decode ID";

// The whole text must be a base-10 int32: "-1" and "4196" parse, while "+16", " 16", "16x" and
// values beyond the int32 range are rejected.
std::int32_t parse_id(const std::string& text) {
  std::int32_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    throw UsageError("format id \"" + text + "\" is not a number");
  return id;
}

int run_format(std::span<const std::string> args, Io& io) {
  if (args.size() != 2) throw UsageError(std::string(format_usage));
  const bool encode = args[0] == "encode";
  if (!encode && args[0] != "decode") throw UsageError(std::string(format_usage));
  const std::int32_t id = parse_id(args[1]);
  const std::string input = read_all(io.in);
  // The converted text or bytes are written as they are, with no newline added.
  io.out << (encode ? BytesToFormat(input, id) : FormatToBytes(input, id));
  return 0;
}

}  // namespace

std::vector<Subcommand> format_commands() {
  return {
      {"format", "convert standard input to or from a string format",
       "Usage: dovranex-crypt format encode|decode ID\n"
       "Converts standard input to standard output: encode writes the bytes as text in the string\n"
       "format ID, decode reads text in that format and writes the bytes.\n"
       "IDs: 1 copy, 16 hexadecimal, 1016 hexadecimal lowercase, 4196 Base64 (also -1),\n"
       "21845 uuencode, 22616 xxencode.\n",
       run_format},
  };
}

}  // namespace rpc::crypt_tool
