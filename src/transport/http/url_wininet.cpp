// URL splitting for the internet-client layer, by WinInet's own parser.
#include "transport/http/url.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>

namespace rpc {

std::optional<UrlParts> crack_url(std::string_view url) {
  // A blank or control character would end up in a request line or a header; a zero byte would
  // cut the text short.
  if (url.empty() || std::any_of(url.begin(), url.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
      }))
    return std::nullopt;
  const std::string text(url);
  // Scheme, host name and path, as pointers into the text: a length that is not 0 asks for a
  // component. User name, password and the query as a part of its own are not asked for, so the
  // path keeps the query.
  URL_COMPONENTSA components{};
  components.dwStructSize = sizeof components;
  components.dwSchemeLength = 1;
  components.dwHostNameLength = 1;
  components.dwUrlPathLength = 1;
  if (!InternetCrackUrlA(text.c_str(), 0, 0, &components)) return std::nullopt;
  UrlParts parts;
  switch (components.nScheme) {
    case INTERNET_SCHEME_HTTP: parts.scheme = InternetScheme::http; break;
    case INTERNET_SCHEME_HTTPS: parts.scheme = InternetScheme::https; break;
    default: parts.scheme = InternetScheme::none; break;
  }
  if (components.lpszHostName) parts.host.assign(components.lpszHostName, components.dwHostNameLength);
  if (components.lpszUrlPath) parts.path.assign(components.lpszUrlPath, components.dwUrlPathLength);
  if (parts.host.empty()) return std::nullopt;
  // The parser keeps only 16 bits of a port: 65616 would quietly become 80. A port named in the
  // URL is read here again and must be a number from 1 to 65535.
  const char* after_host = components.lpszHostName + components.dwHostNameLength;
  if (*after_host == ']') ++after_host;
  if (*after_host == ':') {
    std::uint32_t port = 0;
    const char* digit = after_host + 1;
    for (; *digit >= '0' && *digit <= '9'; ++digit)
      if ((port = port * 10 + std::uint32_t(*digit - '0')) > 65535) return std::nullopt;
    if (digit == after_host + 1 || port == 0 || (*digit != '\0' && *digit != '/' && *digit != '?' && *digit != '#'))
      return std::nullopt;
  }
  parts.port = components.nPort;
  return parts;
}

}  // namespace rpc
