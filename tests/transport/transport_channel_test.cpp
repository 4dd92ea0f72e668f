#include "transport/transport_channel.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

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

TEST_F(ChannelTest, ReplacedOrDeletedLocatorsAreForgotten) {
  // Each way of taking the current locator out of the collection; ASan reports any later use.
  const std::function<void(ScriptedChannel&)> changes[] = {
      [](ScriptedChannel& c) {
        TROServerLocatorCollection other(nullptr);
        other.Add().SetHost("M0");
        c.SetServerLocators(other);
      },
      [](ScriptedChannel& c) {
        ScriptedChannel source;
        source.ServerLocators().Add().SetHost("M0");
        c.Assign(&source);
      },
      [](ScriptedChannel& c) { c.ServerLocators().Clear(); },
      [](ScriptedChannel& c) { c.ServerLocators().Delete(0); },
      [](ScriptedChannel& c) { delete &c.ServerLocators().Items(0); },
  };
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    ScriptedChannel c;
    for (const char* host : {"L0", "L1"}) c.ServerLocators().Add().SetHost(host);
    c.SetDispatchOptions(doFaultTolerant);
    c.failing = {"initial"};
    c.Dispatch(request, response);  // fails over to L0, which answers
    ASSERT_EQ(c.CurrentLocator(), &c.ServerLocators().Items(0));
    changes[i](c);
    EXPECT_EQ(c.CurrentLocator(), nullptr);
    c.failing = {"*"};
    c.attempts.clear();
    EXPECT_THROW(c.Dispatch(request, response), EROException);  // fails over without the freed one
    EXPECT_FALSE(c.attempts.empty());
  }
  // A locator that stays keeps being the current one.
  ScriptedChannel c;
  for (const char* host : {"L0", "L1"}) c.ServerLocators().Add().SetHost(host);
  c.SetDispatchOptions(doFaultTolerant);
  c.failing = {"initial"};
  c.Dispatch(request, response);
  c.ServerLocators().Delete(1);
  EXPECT_EQ(c.CurrentLocator(), &c.ServerLocators().Items(0));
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
  EXPECT_THROW(channel.RetrieveServiceLibrary(), EROException);  // a failed exchange raises

  // Through the interface, as a caller that knows only it sees the channel.
  IRODescriptionSource& source = channel;
  channel.failing.clear();
  channel.echo = false;
  channel.reply =
      "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<service-description library='Dovranex'>\n"
      "  <service name=\"DovranexCommandService\" id=\"{01F41480-94AA-4862-AF1B-4EB948F31D81}\">\n"
      "    <operation name=\"ExecuteCommand\"/>\n  </service>\n  <service name=\"Other\"/>\n</service-description>\n";
  const std::unique_ptr<TRODLLibrary> library = source.RetrieveServiceLibrary();
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(library->Name, "Dovranex");
  EXPECT_EQ(library->Services, (std::vector<std::string>{"DovranexCommandService", "Other"}));
  // An answer that is no description is no library, and no error.
  for (const char* reply : {"", "PROBEDOK", "<other/>", "<service-description", "<service-description library=\"x>",
                            "<service/><service-description/>"}) {
    SCOPED_TRACE(reply);
    channel.reply = reply;
    EXPECT_EQ(source.RetrieveServiceLibrary(), nullptr);
  }
  channel.echo = true;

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

TEST_F(ChannelTest, ProbeEndsWithItsAfterEventWhateverAHandlerRaises) {
  enum class Raiser { before, enabling, disabling };
  const std::function<void()> throwers[] = {
      [] { throw EROException("handler failed"); },
      [] { throw std::runtime_error("handler failed"); },
      [] { throw 42; },
  };
  channel.ServerLocators().Add().SetHost("L0");
  channel.ProbeServer(&channel.ServerLocators().Items(0));  // makes the probing channel
  auto* prober = dynamic_cast<ScriptedChannel*>(channel.ProbingChannel());
  prober->echo = false;
  for (const Raiser raiser : {Raiser::before, Raiser::enabling, Raiser::disabling}) {
    for (std::size_t t = 0; t < std::size(throwers); ++t) {
      SCOPED_TRACE(std::to_string(static_cast<int>(raiser)) + "/" + std::to_string(t));
      TROServerLocator& locator = channel.ServerLocators().Items(0);
      locator.OnEnabledChanged = nullptr;
      locator.SetEnabled(raiser != Raiser::enabling);  // enabling: a disabled one that answers
      prober->reply = raiser == Raiser::disabling ? "nothing" : "PROBEDOK";
      channel.OnBeforeProbingServer = nullptr;
      if (raiser == Raiser::before)
        channel.OnBeforeProbingServer = [&](TROTransportChannel&, TROServerLocator&) { throwers[t](); };
      else
        locator.OnEnabledChanged = [&](TROServerLocator&) { throwers[t](); };
      std::vector<bool> after;
      channel.OnAfterProbingServer = [&](TROTransportChannel&, TROServerLocator& l, bool failed) {
        EXPECT_EQ(&l, &locator);
        after.push_back(failed);
      };
      std::size_t raised = std::size(throwers);
      try {
        channel.ProbeServer(&locator);
      } catch (const EROException&) {  // the handler's own exception, after the after-event
        raised = 0;
      } catch (const std::runtime_error&) {
        raised = 1;
      } catch (int) {
        raised = 2;
      }
      EXPECT_EQ(raised, t);
      // Failed tells what the probe got: nothing when the before-event stopped it.
      EXPECT_EQ(after, std::vector<bool>{raiser != Raiser::enabling});
    }
  }
  channel.OnBeforeProbingServer = nullptr;
  channel.OnAfterProbingServer = nullptr;
  channel.ServerLocators().Items(0).OnEnabledChanged = nullptr;
  prober->reply = "PROBEDOK";
  EXPECT_TRUE(channel.ProbeServer(&channel.ServerLocators().Items(0)));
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
