/*
 * Turns dovranex-server's command-line arguments into ServerOptions using one static table of
 * rows, each holding an option's name, value placeholder, help text and an apply function that
 * checks the value and stores it. parse_server_options walks the arguments and looks each name up
 * in that table. It takes the value from after '=' or from the next argument, then calls the row's
 * apply, so a later occurrence of an option overwrites an earlier one. server_usage_text prints
 * the same table, and listening_url formats the resulting host, port and path as a URL.
 */
#include "server/server_options.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <functional>
#include <optional>
#include <vector>

namespace rpc {

namespace {

// One option. parse_server_options treats an empty value_name as the mark of an option that takes
// no value.
struct OptionRow {
  std::string_view name;
  std::string_view value_name;  // empty for a switch
  std::string_view help;
  std::function<void(ServerOptions&, std::string_view)> apply;  // unset for --help / --version
};

// True only for non-empty text with no space, control character or DEL; bytes from 0x80 up pass
// because of the unsigned cast, so "::1" is accepted while "a b" and "" are not.
bool is_plain_text(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
  return !text.empty();
}

int parse_port(std::string_view text) {
  int port = 0;
  // The length limit comes first, so the loop never accumulates more than five digits and cannot
  // overflow int: "123456" fails here, while "70000" passes and then fails the range check below.
  if (text.empty() || text.size() > 5) throw OptionError("--port needs a number from 0 to 65535");
  for (const char c : text) {
    if (c < '0' || c > '9') throw OptionError("--port needs a number from 0 to 65535");
    port = port * 10 + (c - '0');
  }
  if (port > 65535) throw OptionError("--port needs a number from 0 to 65535");
  return port;
}

// Exact, case-sensitive lookup: "tetrijndael" is rejected.
TROEncryptionMethod parse_method(std::string_view text) {
  static constexpr std::pair<std::string_view, TROEncryptionMethod> methods[] = {
      {"tetNone", tetNone}, {"tetDES", tetDES}, {"tetBlowfish", tetBlowfish},
      {"tetTwoFish", tetTwoFish}, {"tetRijndael", tetRijndael}};
  for (const auto& [name, method] : methods)
    if (name == text) return method;
  throw OptionError("--encryption needs tetRijndael, tetBlowfish, tetTwoFish, tetDES or tetNone");
}

// Accepts any non-empty run of hexadecimal digits in either case, odd counts included; "" and
// "0x1F" fail.
bool is_hex_key(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Built once on first call and shared by lookup and the usage text, so the row order here is the
// order of the usage text.
const std::vector<OptionRow>& option_table() {
  static const std::vector<OptionRow> table{
      {"--host", "HOST", "address to listen on (default 127.0.0.1)",
       [](ServerOptions& o, std::string_view v) {
         if (!is_plain_text(v)) throw OptionError("--host needs an address");
         o.host = v;
       }},
      {"--port", "PORT", "port to listen on, 0 for any free port (default 9300)",
       [](ServerOptions& o, std::string_view v) { o.port = parse_port(v); }},
      {"--path", "PATH", "path of the service (default /BIN)",
       [](ServerOptions& o, std::string_view v) {
         if (!is_plain_text(v) || v.front() != '/') throw OptionError("--path needs a path beginning with /");
         o.path = v;
       }},
      {"--encryption", "METHOD", "seal replies to sealed requests: tetRijndael, tetBlowfish, tetTwoFish or tetDES",
       [](ServerOptions& o, std::string_view v) { o.envelope.method = parse_method(v); }},
      {"--key", "HEX", "key text of the envelope in both directions (default: the built-in key)",
       [](ServerOptions& o, std::string_view v) {
         if (!is_hex_key(v)) throw OptionError("--key needs hexadecimal digits");
         o.envelope.key = v;
       }},
      {"--compress", "", "compress sealed replies", [](ServerOptions& o, std::string_view) { o.envelope.compress = true; }},
      {"--help", "", "print this text and exit", {}},
      {"--version", "", "print the version and exit", {}},
  };
  return table;
}

// Linear scan returning a pointer into the static table, which stays valid for the rest of the
// program; nullptr for an unknown name.
const OptionRow* find_option(std::string_view name) {
  for (const OptionRow& row : option_table())
    if (row.name == name) return &row;
  return nullptr;
}

}  // namespace

ServerAction parse_server_options(std::span<const std::string_view> args, ServerOptions& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view name = args[i];
    std::optional<std::string_view> value;
    // Splits only arguments starting with "--", at their first '=': "--key=ab=c" gives name
    // "--key" and value "ab=c", and "--key=" gives an empty value that the row's check then
    // rejects.
    if (const std::size_t eq = name.find('='); name.starts_with("--") && eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (!name.starts_with("--")) throw OptionError("unexpected argument " + std::string(args[i]));
    const OptionRow* row = find_option(name);
    if (!row) throw OptionError("unknown option " + std::string(name));
    if (row->value_name.empty()) {
      if (value) throw OptionError(std::string(name) + " takes no value");
      // --help and --version end parsing at once: options before them are already applied, and
      // those after them are never checked.
      if (name == "--help") return ServerAction::help;
      if (name == "--version") return ServerAction::version;
      // Of the switch rows only --compress gets this far, and its apply is set.
      row->apply(options, {});
      continue;
    }
    if (!value) {
      // The following argument is taken as the value whatever it looks like: "--host --port" sets
      // host to "--port".
      if (i + 1 == args.size()) throw OptionError(std::string(name) + " needs a value");
      value = args[++i];
    }
    row->apply(options, *value);
  }
  return ServerAction::serve;
}

std::string server_usage_text() {
  std::string text =
      "usage: dovranex-server [options]\n"
      "\n"
      "Emulates the Dovranex command service: answers ExecuteCommand requests with True and\n"
      "prints each command received on a line of its own.\n"
      "\n"
      "options:\n";
  for (const OptionRow& row : option_table()) {
    std::string left = "  " + std::string(row.name);
    if (!row.value_name.empty()) left += " " + std::string(row.value_name);
    // Pads the name column to 20 characters, or to two past a longer name: "  --port PORT" (13
    // characters) becomes 20 wide, and "  --encryption METHOD" (21) becomes 23.
    left.resize(std::max<std::size_t>(left.size() + 2, 20), ' ');
    text += left + std::string(row.help) + "\n";
  }
  return text;
}

std::string listening_url(const std::string& host, int port, const std::string& path) {
  const bool ipv6 = host.find(':') != std::string::npos;
  return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + path;
}

}  // namespace rpc
