#include "transport/transport_channel.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "runtime/stream.h"
#include "support/expect_raises.h"

namespace rpc {

namespace {

// A channel whose exchanges succeed or fail by target, without a network.
class ScriptedChannel : public TROTransportChannel {
  RPC_CLASS(ScriptedChannel)
public:
  using TROTransportChannel::TROTransportChannel;
  std::string target = "initial";
  std::vector<std::string> attempts;
  std::vector<std::string> failing;  // targets whose exchanges fail
  std::string reply = "reply";
  bool echo = true;  // append the request to the reply

  TObject* TransportInstance() override { return this; }

protected:
  void ExchangeStreams(TStream& aRequest, TStream& aResponse) override {
    attempts.push_back(target);
    aResponse.WriteBuffer("partial", 7);  // a failed attempt may leave bytes behind
    if (std::find(failing.begin(), failing.end(), target) != failing.end() ||
        std::find(failing.begin(), failing.end(), "*") != failing.end())
      throw EROException("failed at " + target);
    aResponse.SetSize(0);
    aResponse.SetPosition(0);
    TMemoryStream& request = dynamic_cast<TMemoryStream&>(aRequest);
    aResponse.WriteBuffer(reply.data(), reply.size());
    if (echo) aResponse.WriteBuffer(request.Memory(), static_cast<std::size_t>(request.Size()));
  }
  void ApplyServerLocator(TROServerLocator& aLocator) override { target = aLocator.Host(); }
};

const TClass& ScriptedChannel::StaticClass() {
  static const TClass info{"ScriptedChannel", &TROTransportChannel::StaticClass(), &make_instance<ScriptedChannel>};
  return info;
}

class ChannelTest : public ::testing::Test {
protected:
  ScriptedChannel channel;
  TMemoryStream request{std::string_view("req")};
  TMemoryStream response;

  void add_locators(bool disable_on_failure) {
    for (const char* host : {"L0", "L1", "L2"}) {
      TROServerLocator& l = channel.ServerLocators().Add();
      l.SetHost(host);
      l.DisableOnFailure = disable_on_failure;
    }
  }
  std::string dispatch_failure() {
    try {
      channel.Dispatch(request, response);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "no failure";
  }
};

}  // namespace

TEST_F(ChannelTest, OneExchangeWithEventsInOrder) {
  std::vector<std::string> log;
  channel.OnSendStream = [&](TStream& s) { log.push_back("send " + std::to_string(s.Size())); };
  channel.OnReceiveStream = [&](TStream& s) {
    log.push_back("receive at " + std::to_string(s.Position()));
    s.SetPosition(3);
  };
  channel.Dispatch(request, response);
  EXPECT_EQ(response.ToString(), "replyreq");
  EXPECT_EQ(response.Position(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"send 3", "receive at 0"}));
  EXPECT_FALSE(channel.Busy());
}

TEST_F(ChannelTest, FailureReachesTheCallerAfterOnFailureWhichMayRetry) {
  channel.failing = {"*"};
  int sends = 0, asked = 0;
  channel.OnSendStream = [&](TStream&) { ++sends; };
  channel.OnFailure = [&](TROTransportChannel&, const Exception& e, bool& retry) {
    EXPECT_EQ(e.Message(), "failed at initial");
    retry = ++asked < 3;
    if (asked == 2) channel.failing.clear();
  };
  channel.Dispatch(request, response);  // the second retry succeeds
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(sends, 1);
  EXPECT_EQ(channel.attempts.size(), 3u);
  // Nothing of the failed attempts stands in front of the reply.
  EXPECT_EQ(response.ToString(), "replyreq");

  channel.failing = {"*"};
  asked = 2;  // the next OnFailure declines
  EXPECT_EQ(dispatch_failure(), "failed at initial");
  EXPECT_FALSE(channel.Busy());
}

TEST_F(ChannelTest, FailOverTriesEachLocatorOncePerDispatchInOrder) {
  add_locators(false);
  channel.SetDispatchOptions(doFaultTolerant);
  channel.failing = {"*"};
  std::vector<std::string> asked;
  channel.OnFailure = [&](TROTransportChannel&, const Exception& e, bool&) { asked.push_back(e.Message()); };
  EXPECT_EQ(dispatch_failure(), "failed at L2");
  EXPECT_EQ(channel.attempts, (std::vector<std::string>{"initial", "L0", "L1", "L2"}));
  channel.attempts.clear();
  EXPECT_EQ(dispatch_failure(), "failed at L1");
  EXPECT_EQ(channel.attempts, (std::vector<std::string>{"L2", "L0", "L1"}));
  EXPECT_EQ(asked, (std::vector<std::string>{"failed at L2", "failed at L1"}));
}

TEST_F(ChannelTest, FailOverDisablesFailingLocators) {
  add_locators(true);
  channel.SetDispatchOptions(doFaultTolerant);
  channel.failing = {"*"};
  std::vector<const Exception*> reasons;
  channel.OnServerLocatorAssignment = [&](TROTransportChannel&, TROServerLocator*, const Exception* e) {
    reasons.push_back(e);
  };
  dispatch_failure();
  EXPECT_EQ(channel.attempts, (std::vector<std::string>{"initial", "L0", "L1", "L2"}));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(channel.ServerLocators().Items(i).Enabled());
  EXPECT_EQ(reasons.size(), 3u);
  EXPECT_NE(reasons[0], nullptr);
  channel.attempts.clear();
  dispatch_failure();
  EXPECT_EQ(channel.attempts, std::vector<std::string>{"L2"});
}

TEST_F(ChannelTest, LoadBalancingRotates) {
  add_locators(true);
  channel.ServerLocators().Items(2).LoadBalancingServer = false;
  channel.SetDispatchOptions(doLoadBalanced);
  int assignments = 0;
  channel.OnServerLocatorAssignment = [&](TROTransportChannel&, TROServerLocator*, const Exception*) { ++assignments; };
  for (int i = 0; i < 4; ++i) channel.Dispatch(request, response);
  EXPECT_EQ(channel.attempts, (std::vector<std::string>{"L0", "L1", "L0", "L1"}));
  EXPECT_EQ(assignments, 4);

  ScriptedChannel single;
  single.ServerLocators().Add().SetHost("only");
  single.SetDispatchOptions(doLoadBalanced);
  assignments = 0;
  single.OnServerLocatorAssignment = [&](TROTransportChannel&, TROServerLocator*, const Exception*) { ++assignments; };
  for (int i = 0; i < 3; ++i) single.Dispatch(request, response);
  EXPECT_EQ(single.attempts, (std::vector<std::string>{"only", "only", "only"}));
  EXPECT_EQ(assignments, 1);
}

TEST_F(ChannelTest, BusyGuardRefusesReentryFromEveryEvent) {
  add_locators(false);
  channel.SetDispatchOptions(doFaultTolerant);
  const std::string busy = "Channel is busy. Try again later.";
  TMemoryStream inner_response;
  std::vector<std::string> refusals;
  auto reenter = [&] {
    try {
      channel.Dispatch(request, inner_response);
    } catch (const EROChannelBusy& e) {
      refusals.push_back(e.Message());
    }
  };
  channel.OnSendStream = [&](TStream&) { reenter(); };
  channel.OnReceiveStream = [&](TStream&) { reenter(); };
  channel.OnServerLocatorAssignment = [&](TROTransportChannel&, TROServerLocator*, const Exception*) { reenter(); };
  channel.OnFailure = [&](TROTransportChannel&, const Exception&, bool&) { reenter(); };
  channel.failing = {"initial"};
  channel.Dispatch(request, response);  // fails over to L0, which answers
  EXPECT_EQ(refusals, std::vector<std::string>(3, busy));
  channel.failing = {"*"};
  dispatch_failure();
  EXPECT_EQ(refusals.size(), 3u + 1 + 2 + 1);  // send, two assignments, failure
  EXPECT_FALSE(channel.Busy());
}

TEST_F(ChannelTest, ServiceDescriptionAndAssign) {
  channel.reply = "<xml/>";
  std::unique_ptr<TStream> description = channel.RetrieveServiceDescription();
  EXPECT_EQ(dynamic_cast<TMemoryStream&>(*description).ToString(), "<xml/>RODL");
  channel.failing = {"*"};
  EXPECT_THROW(channel.RetrieveServiceDescription(), EROException);

  add_locators(false);
  channel.SetDispatchOptions(doFaultTolerant | doLoadBalanced);
  channel.OnSendStream = [](TStream&) {};
  ScriptedChannel copy;
  copy.Assign(&channel);
  EXPECT_EQ(copy.ServerLocators().Count(), 3u);
  EXPECT_EQ(copy.ServerLocators().Items(2).Host(), "L2");
  EXPECT_EQ(copy.DispatchOptions(), doFaultTolerant | doLoadBalanced);
  EXPECT_TRUE(copy.OnSendStream);
  copy.Assign(nullptr);
  TROComponent other;
  test::expect_raises<EROException>([&] { copy.Assign(&other); }, "Cannot Assign a ScriptedChannel t a TROComponent");
}

TEST_F(ChannelTest, ProbesCountAndSwitchLocators) {
  add_locators(false);
  channel.ServerLocators().Items(1).SetEnabled(false);
  channel.ServerLocators().Items(2).ProbingOptions = 0;
  channel.reply = "";  // the scripted reply echoes the request: "PROBE" is no "PROBEDOK"
  std::int32_t counts[3] = {-1, -1, -1};
  channel.OnAfterProbingServers = [&](TROTransportChannel&, std::int32_t p, std::int32_t e, std::int32_t d) {
    counts[0] = p, counts[1] = e, counts[2] = d;
  };
  channel.ProbeAllServers();
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 0);
  EXPECT_EQ(counts[2], 1);
  EXPECT_FALSE(channel.ServerLocators().Items(0).Enabled());
  ASSERT_NE(channel.ProbingChannel(), nullptr);
  EXPECT_EQ(channel.ProbingChannel()->Owner(), &channel);
  EXPECT_EQ(channel.ProbingChannel()->ClassType().ClassName(), "ScriptedChannel");

  auto* prober = dynamic_cast<ScriptedChannel*>(channel.ProbingChannel());
  prober->echo = false;
  prober->reply = "PROBEDOK";
  EXPECT_TRUE(channel.ProbeServer(&channel.ServerLocators().Items(1)));
  EXPECT_TRUE(channel.ServerLocators().Items(1).Enabled());
  prober->reply = "PROBEDOK and more";
  bool failed = false;
  channel.OnAfterProbingServer = [&](TROTransportChannel&, TROServerLocator&, bool f) { failed = f; };
  EXPECT_FALSE(channel.ProbeServer(&channel.ServerLocators().Items(1)));
  EXPECT_TRUE(failed);
  EXPECT_FALSE(channel.ServerLocators().Items(1).Enabled());
}

TEST_F(ChannelTest, PeriodicProbingRunsOnTheLoopAndWaitsForLoading) {
  using namespace std::chrono_literals;
  add_locators(false);
  int rounds = 0;
  channel.OnAfterProbingServers = [&](TROTransportChannel&, std::int32_t, std::int32_t, std::int32_t) { ++rounds; };
  channel.SetProbeFrequency(5);
  channel.SetProbeServers(true);
  ASSERT_NE(channel.ProbeTimer(), nullptr);
  EXPECT_EQ(channel.ProbeTimer()->Interval(), 5u);
  EXPECT_TRUE(run_until([&] { return rounds >= 3; }, 5s));
  channel.SetProbeServers(false);
  EXPECT_EQ(channel.ProbeTimer(), nullptr);
  const int stopped_at = rounds;
  run_for(20ms);
  EXPECT_EQ(rounds, stopped_at);

  ScriptedChannel loading;
  loading.BeginLoading();
  loading.SetProbeServers(true);
  EXPECT_FALSE(loading.ProbeServers());
  EXPECT_TRUE(loading.LoadedProbeServers());
  EXPECT_EQ(loading.ProbeTimer(), nullptr);
  loading.Loaded();
  EXPECT_TRUE(loading.ProbeServers());
  EXPECT_NE(loading.ProbeTimer(), nullptr);
  EXPECT_EQ(loading.ProbeTimer()->Interval(), 60000u);
}

}  // namespace rpc
