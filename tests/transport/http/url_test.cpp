// URL splitting: the parts a connection and a request are opened with.
#include "transport/http/url.h"

#include <gtest/gtest.h>

namespace rpc {
namespace {

TEST(CrackUrl, SplitsSchemeHostPortAndPath) {
  struct Case {
    const char* url;
    std::int32_t scheme;
    const char* host;
    std::uint16_t port;
    const char* path;
  };
  const Case cases[] = {
      {"http://localhost:9300/BIN", InternetScheme::http, "localhost", 9300, "/BIN"},
      {"http://example.test/BIN", InternetScheme::http, "example.test", 80, "/BIN"},
      {"HTTPS://example.test/a/b", InternetScheme::https, "example.test", 443, "/a/b"},
      {"http://h:1", InternetScheme::http, "h", 1, ""},
      {"http://h:", InternetScheme::http, "h", 80, ""},
      {"http://h/p?x=1&y=2#frag", InternetScheme::http, "h", 80, "/p?x=1&y=2"},
      {"http://h?x=1", InternetScheme::http, "h", 80, "?x=1"},
      {"http://user:pa:ss@h:8080/p", InternetScheme::http, "h", 8080, "/p"},
      {"http://[::1]:9300/BIN", InternetScheme::http, "::1", 9300, "/BIN"},
      {"https://[::1]/", InternetScheme::https, "::1", 443, "/"},
      {"ftp://h/file", InternetScheme::none, "h", 0, "/file"},
      {"ftp://h:21/file", InternetScheme::none, "h", 21, "/file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const std::optional<UrlParts> parts = crack_url(c.url);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->scheme, c.scheme);
    EXPECT_EQ(parts->host, c.host);
    EXPECT_EQ(parts->port, c.port);
    EXPECT_EQ(parts->path, c.path);
  }
}

TEST(CrackUrl, RefusesWhatIsNoUrl) {
  for (const char* url : {"", "localhost:9300/BIN", "/BIN", "://h/", "1http://h/", "http://",
                          "http:///BIN", "http://h:0/", "http://h:65536/", "http://h:80x/",
                          "http://h:123456/", "http://[::1/", "http://[::1]x/", "http://h/a b",
                          "http://h/a\r\nX: y", "http://u@/p"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(crack_url(url).has_value());
  }
}

}  // namespace
}  // namespace rpc
