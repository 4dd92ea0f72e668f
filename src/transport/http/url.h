// Splitting a URL into the parts a connection and a request need.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rpc {

// Scheme numbers as callers store them: 0 for a scheme the layer does not speak.
struct InternetScheme {
  static constexpr std::int32_t none = 0;
  static constexpr std::int32_t http = 3;
  static constexpr std::int32_t https = 4;
};

struct UrlParts {
  std::int32_t scheme = InternetScheme::none;
  std::string host;  // without brackets for an IPv6 literal, without user name and password
  std::string path;  // from the first '/' on, with the query, without the fragment; may be empty
  std::uint16_t port = 0;  // the scheme's default when the URL names none (0 for other schemes)
};

// Parses "scheme://[user[:password]@]host[:port][/path][?query][#fragment]". Empty when the text
// is no such URL: no scheme, no host, a port that is not a number from 1 to 65535, or blanks and
// control characters anywhere. A well-formed URL of another scheme parses with scheme none.
std::optional<UrlParts> crack_url(std::string_view url);

}  // namespace rpc
