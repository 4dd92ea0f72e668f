// URL splitting for the internet-client layer.
#include "transport/http/url.h"

#include <algorithm>

#include "runtime/class_info.h"

namespace rpc {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The checks run in order: characters, scheme, authority, host, port. The first that fails gives
// an empty result, and nothing is filled in before that.
std::optional<UrlParts> crack_url(std::string_view url) {
  // A blank or control character would end up in a request line or a header.
  if (std::any_of(url.begin(), url.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }))
    return std::nullopt;

  const std::size_t colon = url.find("://");
  // colon == 0 means an empty scheme, as in "://h". A scheme must also begin with a letter.
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(url[0])) return std::nullopt;
  const std::string_view scheme = url.substr(0, colon);
  if (!std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
      }))
    return std::nullopt;

  UrlParts parts;
  // Any other well-formed scheme falls through both branches, leaving scheme none and port 0.
  if (SameTextAscii(scheme, "http")) {
    parts.scheme = InternetScheme::http;
    parts.port = 80;
  } else if (SameTextAscii(scheme, "https")) {
    parts.scheme = InternetScheme::https;
    parts.port = 443;
  }

  std::string_view rest = url.substr(colon + 3);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  std::string_view path = rest.substr(authority.size());
  path = path.substr(0, path.find('#'));
  // Everything up to the last '@' is user information and is dropped: "u:p@host" leaves "host".
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);

  std::string_view host = authority;
  std::string_view port;
  // Example: "[::1]:8080" gives host "::1" and port "8080". Any text after ']' other than ":port"
  // is refused.
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else if (const std::size_t c = authority.find(':'); c != std::string_view::npos) {
    host = authority.substr(0, c);
    port = authority.substr(c + 1);
  }
  if (host.empty()) return std::nullopt;

  // An empty port, as in "h:", keeps the scheme's default.
  if (!port.empty()) {
    // At most five digits keep the sum below 100000, so it cannot overflow. Leading zeros pass:
    // "00080" gives port 80.
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), is_digit)) return std::nullopt;
    unsigned value = 0;
    for (char c : port) value = value * 10 + unsigned(c - '0');
    if (value == 0 || value > 65535) return std::nullopt;
    parts.port = static_cast<std::uint16_t>(value);
  }
  parts.host = host;
  parts.path = path;
  return parts;
}

}  // namespace rpc
