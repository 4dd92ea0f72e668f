#include "client/dovranex_intf.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "messages/bin_message.h"
#include "messages/fake_channel.h"
#include "messages/message_bytes.h"
#include "support/expect_raises.h"

namespace rpc::test {

class ProxyTest : public ::testing::Test {
protected:
  FakeChannel channel;
  TROBinMessage message;
  RefPtr<IDovranexCommandService> service = CoDovranexCommandService::Create(&message, &channel);
};

TEST_F(ProxyTest, RequestForCommandAIsExactlyItsBytes) {
  channel.reply = header(0, 0) + names() + le32(1);
  const TGUID id = message.GetClientID();  // the reply's header replaces it
  EXPECT_TRUE(service->ExecuteCommand("A"));
  ASSERT_EQ(channel.requests.size(), 1u);
  const std::string expected = header(0, 0, id) + names() + counted("A");
  EXPECT_EQ(channel.requests[0].size(), 77u);
  EXPECT_EQ(channel.requests[0], expected);
  // The message told the web transport how to label the request.
  EXPECT_EQ(channel.headers, std::vector<std::string>{"Content-Type: application/binary"});
  EXPECT_EQ(channel.UserAgent(), "Vantorel SDK");
}

TEST_F(ProxyTest, RepliesGiveTheResultOrRaiseTheServersError) {
  channel.reply = header(0, 0) + names() + le32(0);
  EXPECT_FALSE(service->ExecuteCommand(""));
  EXPECT_EQ(channel.requests.back().substr(28 + 26 + 18), counted(""));  // an empty command is still sent

  channel.reply = header(0, 1) + counted("EROSessionNotFound") + counted("x");
  expect_raises_exactly<EROSessionNotFound>([&] { service->ExecuteCommand("A"); },
                                            "An exception was raised on the server: x");
  channel.reply = header(0, 1) + counted("EDatabaseError") + counted("no table");
  expect_raises_exactly<EROUnregisteredServeException>([&] { service->ExecuteCommand("A"); },
                                                       "An exception was raised on the server: no table");
  // Type 2 carries no names: the result is read from the start of the body.
  channel.reply = header(0, 2) + le32(1);
  EXPECT_TRUE(service->ExecuteCommand("A"));
  // A body that ends after the names has no result to read.
  channel.reply = header(0, 0) + names();
  expect_raises<EROException>([&] { service->ExecuteCommand("A"); }, "Unexpected end of stream.");
  // The message stays usable.
  channel.reply = header(0, 0) + names() + le32(1);
  EXPECT_TRUE(service->ExecuteCommand("A"));
}

TEST_F(ProxyTest, OverriddenInterfaceNameAndReferences) {
  RefPtr<TDovranexCommandService_Proxy> proxy = make_ref<TDovranexCommandService_Proxy>("OtherService", &message, &channel);
  EXPECT_EQ(proxy->GetInterfaceName(), "OtherService");
  channel.reply = header(0, 0) + names() + le32(1);
  proxy->ExecuteCommand("A");
  EXPECT_EQ(channel.requests.back().substr(28, 16), counted("OtherService"));
  EXPECT_EQ(FindProxyClass("{01F41480-94AA-4862-AF1B-4EB948F31D81}"), &TDovranexCommandService_Proxy::StaticClass());
  // The proxy neither keeps the message alive nor frees it.
  service.reset();
  proxy.reset();
  EXPECT_EQ(message.GetInterfaceName(), "DovranexCommandService");
}

}  // namespace rpc::test
