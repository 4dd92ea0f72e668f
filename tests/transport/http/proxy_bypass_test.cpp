// The bypass list match that sends a request straight to the server on the light engine: it may
// say no where libcurl says yes (libcurl then decides), never yes where libcurl says no.
#include "transport/http/proxy_bypass.h"

#include <gtest/gtest.h>

namespace rpc {
namespace {

TEST(ProxyBypassed, MatchesNamesAndTheirSubdomainsAndWholeAddresses) {
  struct Case {
    const char* host;
    const char* list;
    bool bypassed;
  };
  const Case cases[] = {
      {"example.com", "*", true},
      {"example.com", " * ", true},
      {"example.com", "", false},
      {"example.com", "example.com", true},
      {"EXAMPLE.com.", "example.COM", true},
      {"a.example.com", "example.com", true},
      {"a.example.com", ".example.com", true},
      {"a.example.com", "other.org, example.com", true},
      {"a.example.com", "other.org example.com", true},
      {"badexample.com", "example.com", false},
      {"example.com", "a.example.com", false},
      {"example.com", "*.example.com", false},
      {"example.com", "*,other.org", false},
      {"127.0.0.1", "localhost,127.0.0.1", true},
      {"127.0.0.1", "0.0.1", false},
      {"10.1.2.3", "2.3", false},
      {"127.0.0.1", "127.0.0.0/8", false},  // ranges are left to libcurl
      {"::1", "::1", true},
      {"::1", ",,", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " in [" + c.list + "]");
    EXPECT_EQ(proxy_bypassed(c.host, c.list), c.bypassed);
  }
}

}  // namespace
}  // namespace rpc
