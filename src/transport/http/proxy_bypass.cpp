// The bypass list match behind the choice of engine.
#include "transport/http/proxy_bypass.h"

#include "runtime/class_info.h"

namespace rpc {

namespace {

// The same three characters that find_first_of splits the list on in proxy_bypassed; the two must
// stay in step.
bool is_separator(char c) { return c == ',' || c == ' ' || c == '\t'; }

// An IPv4 or IPv6 literal: matched whole, never by its tail.
bool is_address(std::string_view host) {
  return host.find(':') != std::string_view::npos ||
         host.find_first_not_of("0123456789.") == std::string_view::npos;
}

std::string_view trim_separators(std::string_view text) {
  while (!text.empty() && is_separator(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_separator(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool proxy_bypassed(std::string_view host, std::string_view list) {
  list = trim_separators(list);
  // "*" bypasses everything only as the whole trimmed list; inside a longer list it is just one
  // more name.
  if (list == "*") return true;
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host.empty()) return false;
  while (!list.empty()) {
    const std::size_t end = list.find_first_of(", \t");
    std::string_view entry = list.substr(0, end);
    // Trimming after each entry skips runs of separators, so "a.com , b.com" gives the entries
    // "a.com" and "b.com".
    list = end == std::string_view::npos ? std::string_view() : trim_separators(list.substr(end));
    // An address range is left to libcurl.
    if (entry.empty() || entry.find('/') != std::string_view::npos) continue;
    if (entry.front() == '.') entry.remove_prefix(1);
    if (!entry.empty() && entry.back() == '.') entry.remove_suffix(1);
    if (entry.empty()) continue;
    // Example: host "a.example.com" with entry ".example.com" becomes "example.com", a tail of the
    // host preceded by '.', so it matches.
    if (is_address(host) ? SameTextAscii(entry, host) : host_in_domain(host, entry)) return true;
  }
  return false;
}

bool host_in_domain(std::string_view host, std::string_view domain) {
  if (host.size() < domain.size() || !SameTextAscii(host.substr(host.size() - domain.size()), domain)) return false;
  // The dot before the tail is required: "badexample.com" ends with "example.com" but has 'd'
  // there, so it does not match.
  return host.size() == domain.size() || host[host.size() - domain.size() - 1] == '.';
}

}  // namespace rpc
