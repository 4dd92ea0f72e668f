// Helpers both engines read an exchange with.
#include "transport/http/exchange.h"

#include <algorithm>

#include "runtime/class_info.h"

namespace rpc {

// Compares names ignoring ASCII case, so "content-type" matches "Content-Type".
bool names_header(const Exchange& exchange, std::string_view name) {
  return std::any_of(exchange.headers.begin(), exchange.headers.end(),
                     [&](const HeaderLine& line) { return SameTextAscii(line.name, name); });
}

// A colon marks an IPv6 literal: "::1" becomes "[::1]", while a name or IPv4 address without a
// colon is returned unchanged.
std::string bracketed_host(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// Strips only spaces and tabs from both ends; an empty or all-blank text gives an empty view into
// the same characters.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace rpc
