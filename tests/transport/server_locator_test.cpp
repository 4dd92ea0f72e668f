#include "transport/server_locator.h"

#include <gtest/gtest.h>

#include "core/ro_component.h"

namespace rpc {

TEST(ServerLocator, EnabledNeedsAHostAndEventsFireOnFlagChanges) {
  TROServerLocator locator;
  EXPECT_FALSE(locator.Enabled());
  locator.SetHost("  \t ");
  EXPECT_FALSE(locator.Enabled());
  EXPECT_EQ(locator.GetDisplayName(),
            "(Disabled) !!Empty!! LBS, Disable On Failure, "
            "poProbeWhenEnabled,poProbeWhenDisabled,poEnableIfProbeSucceeded,poDisableIfProbeFailed");
  int changes = 0;
  locator.OnEnabledChanged = [&](TROServerLocator&) { ++changes; };
  locator.SetEnabled(true);  // the flag already is true
  EXPECT_EQ(changes, 0);
  locator.SetEnabled(false);
  locator.SetEnabled(true);
  EXPECT_EQ(changes, 2);
  locator.SetHost(" http://srv/BIN\r\n");
  EXPECT_EQ(locator.Host(), "http://srv/BIN");
  EXPECT_TRUE(locator.Enabled());
  locator.SetPort(-1);
  EXPECT_EQ(locator.Port(), 0);
}

TEST(ServerLocator, DisplayNameAndNamePath) {
  TROServerLocator locator;
  locator.SetHost("srv");
  locator.SetPort(8099);
  locator.LoadBalancingServer = false;
  locator.DisableOnFailure = false;
  locator.ProbingOptions = 1 << poProbeWhenEnabled;
  EXPECT_EQ(locator.GetDisplayName(), "srv:8099 non-LBS,, poProbeWhenEnabled");
  locator.ProbingOptions = 0;
  EXPECT_EQ(locator.GetDisplayName(), "srv:8099 non-LBS,, ");

  TROComponent channel;
  channel.SetName("Channel1");
  TROServerLocatorCollection locators(&channel);
  TROServerLocator& item = locators.Add();
  item.Name = "Main";
  EXPECT_EQ(item.GetNamePath(), "Channel1.Main");
}

TEST(ServerLocatorCollection, GetNextLocatorScansForwardAndStopsAtTheStop) {
  TROServerLocatorCollection locators(nullptr);
  TROServerLocator* found = nullptr;
  std::int32_t index = -1;
  EXPECT_FALSE(locators.GetNextLocator(found, index, -1, false));
  for (const char* host : {"a", "b", "c"}) locators.Add().SetHost(host);
  locators.Items(1).SetEnabled(false);

  index = 0;
  ASSERT_TRUE(locators.GetNextLocator(found, index, 0, false));
  EXPECT_EQ(found, &locators.Items(2));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(locators.GetNextLocator(found, index, 0, false));
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(index, 2);

  index = -1;  // -1 starts at index 0
  ASSERT_TRUE(locators.GetNextLocator(found, index, -1, false));
  EXPECT_EQ(index, 0);
  locators.Items(2).LoadBalancingServer = false;
  index = 0;
  EXPECT_FALSE(locators.GetNextLocator(found, index, 0, true));  // c serves no load balancing
  // A stop outside the collection cannot make the scan run forever.
  index = 0;
  EXPECT_TRUE(locators.GetNextLocator(found, index, 7, false));
  EXPECT_TRUE(locators.GetNextLocator(found, index, 7, false));
}

}  // namespace rpc
