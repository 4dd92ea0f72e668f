#include <gtest/gtest.h>

#include "core/errors.h"
#include "support/child_process.h"
#include "support/expect_raises.h"
#include "transport/http/engines.h"
#include "transport/http/http_test_server.h"
#include "transport/http_channel.h"

namespace rpc::test {

namespace {

// The emulator, which answers "PROBE" with "PROBEDOK".
class Emulator {
public:
  Emulator() : m_process({DOVRANEX_SERVER, "--port", "0"}), m_url(m_process.read_line().substr(13)) {}
  const std::string& url() const { return m_url; }

private:
  ChildProcess m_process;
  std::string m_url;
};

std::string reply_of(const std::string& body) {
  return "HTTP/1.1 200 OK\\r\\nContent-Length: " + std::to_string(body.size()) + "\\r\\n\\r\\n" + body;
}

std::string dead_url() {
  HttpTestServer gone;  // a port that was free a moment ago and is free again
  return gone.url();
}

}  // namespace

class Probing : public EngineTest {};

TEST_P(Probing, LocatorsFollowWhatRealServersAnswer) {
  clear_proxy_environment();
  Emulator alive;
  HttpTestServer wrong({"--reply", reply_of("NOTPROBED"), "--then", "keep"});
  HttpTestServer longer({"--reply", reply_of("PROBEDOKAY"), "--then", "keep"});
  const std::string dead = dead_url();

  TROWinInetHTTPChannel channel;
  struct Expect {
    std::string url;
    bool enabled_before;
    bool enabled_after;
  };
  const Expect locators[] = {
      {alive.url(), false, true},    // answered while disabled: enabled again
      {wrong.url(), true, false},    // a wrong answer disables it
      {longer.url(), true, false},   // "PROBEDOK" followed by more is no answer
      {dead, true, false},           // nothing listens
      {alive.url(), true, true},
  };
  for (const Expect& e : locators) {
    TROServerLocator& l = channel.ServerLocators().Add();
    l.SetHost(e.url);
    l.SetEnabled(e.enabled_before);
  }
  std::int32_t counts[3] = {};
  channel.OnAfterProbingServers = [&](TROTransportChannel&, std::int32_t p, std::int32_t en, std::int32_t dis) {
    counts[0] = p, counts[1] = en, counts[2] = dis;
  };
  channel.ProbeAllServers();
  for (std::size_t i = 0; i < std::size(locators); ++i)
    EXPECT_EQ(channel.ServerLocators().Items(i).Enabled(), locators[i].enabled_after) << locators[i].url;
  EXPECT_EQ(counts[0], 5);
  EXPECT_EQ(counts[1], 1);  // disabled ones that answered
  EXPECT_EQ(counts[2], 3);  // enabled ones that did not
}

TEST_P(Probing, OptionsDecideWhatAProbeMayChange) {
  clear_proxy_environment();
  Emulator alive;
  TROWinInetHTTPChannel channel;
  TROServerLocator& keep_disabled = channel.ServerLocators().Add();
  keep_disabled.SetHost(alive.url());
  keep_disabled.SetEnabled(false);
  keep_disabled.ProbingOptions = (1 << poProbeWhenDisabled);  // probe, but do not enable
  EXPECT_TRUE(channel.ProbeServer(&keep_disabled));
  EXPECT_FALSE(keep_disabled.Enabled());

  TROServerLocator& keep_enabled = channel.ServerLocators().Add();
  keep_enabled.SetHost(dead_url());
  keep_enabled.ProbingOptions = (1 << poProbeWhenEnabled);
  EXPECT_FALSE(channel.ProbeServer(&keep_enabled));  // a transport error is only a failed probe
  EXPECT_TRUE(keep_enabled.Enabled());

  TROServerLocator& not_a_url = channel.ServerLocators().Add();
  not_a_url.SetHost("ftp://127.0.0.1/x");
  expect_raises<EROException>([&] { channel.ProbeServer(&not_a_url); }, "Invalid URL format");
}

INSTANTIATE_FOR_EACH_ENGINE(Probing);

}  // namespace rpc::test
