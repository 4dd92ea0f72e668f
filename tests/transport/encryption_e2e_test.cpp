// The channel's sealed exchanges with the emulator over HTTP, under every envelope method.
#include <gtest/gtest.h>

#include "client/dovranex_intf.h"
#include "core/errors.h"
#include "messages/bin_message.h"
#include "support/child_process.h"
#include "transport/http/http_test_server.h"
#include "transport/http_channel.h"

namespace rpc::test {

namespace {

// Given to both the emulator and the channel as the explicit key. In the loop the empty string
// stands for the default-key case, in which no key option is passed.
const std::string explicit_key = "00112233445566778899AABBCCDDEEFF0123456789ABCDEF";

// Runs the emulator as a child process on a port the system chooses. It reads from the emulator's
// output first the URL it listens on, then each command it runs.
class SealedEmulator {
public:
  explicit SealedEmulator(std::vector<std::string> options) : m_process(command(std::move(options))) {
    // The first line the emulator prints is "listening on " followed by the URL; that prefix is
    // cut off by its length.
    m_url = m_process.read_line().substr(std::string_view("listening on ").size());
  }
  const std::string& url() const { return m_url; }
  // Blocks until the emulator prints its next line; the tests compare it with the command they
  // sent.
  std::string next_line() { return m_process.read_line(); }

private:
  static std::vector<std::string> command(std::vector<std::string> options) {
    // Port 0 lets the system pick a free port, which the emulator then reports on its first line.
    options.insert(options.begin(), {DOVRANEX_SERVER, "--port", "0"});
    return options;
  }
  ChildProcess m_process;
  std::string m_url;
};

// Builds a binary message over the channel and runs one command through the command service; the
// result is the service's own boolean answer.
bool execute(TROWinInetHTTPChannel& channel, const std::string& command) {
  TROBinMessage message;
  return CoDovranexCommandService::Create(&message, &channel)->ExecuteCommand(command);
}

}  // namespace

// Four methods by two compression settings by two keys: 16 separate emulators, each started with
// options matching the channel's settings.
TEST(SealedExchange, EveryMethodWithAndWithoutCompressionAndKeys) {
  clear_proxy_environment();
  const std::pair<TROEncryptionMethod, const char*> methods[] = {
      {tetRijndael, "tetRijndael"}, {tetBlowfish, "tetBlowfish"}, {tetTwoFish, "tetTwoFish"}, {tetDES, "tetDES"}};
  for (const auto& [method, name] : methods)
    for (const bool compress : {false, true})
      for (const std::string& key : {std::string(), explicit_key}) {
        SCOPED_TRACE(std::string(name) + (compress ? " compressed" : "") + (key.empty() ? " default key" : " explicit key"));
        std::vector<std::string> options{"--encryption", name};
        if (compress) options.push_back("--compress");
        // With an explicit key the emulator also gets "--key"; otherwise each side uses its
        // default.
        if (!key.empty()) options.insert(options.end(), {"--key", key});
        SealedEmulator emulator(options);
        TROWinInetHTTPChannel channel;
        channel.SetTargetURL(emulator.url());
        channel.Encryption().SetEncryptionMethod(method);
        channel.Encryption().SetUseCompression(compress);
        // The same key is set for both directions, since the emulator is given only one.
        channel.Encryption().SetEncryptionSendKey(key);
        channel.Encryption().SetEncryptionRecvKey(key);
        EXPECT_TRUE(execute(channel, "faderstart 1"));
        // The emulator opened the envelope and ran the command it contained.
        EXPECT_EQ(emulator.next_line(), "faderstart 1");
      }
}

TEST(SealedExchange, NothingTravelsInPlainText) {
  clear_proxy_environment();
  HttpTestServer echo;  // answers with the request it received, which opens as no envelope
  TROWinInetHTTPChannel channel;
  channel.SetTargetURL(echo.url());
  channel.Encryption().SetEncryptionMethod(tetRijndael);
  // The request carries a known word, so its absence from the echoed bytes shows the body was
  // sealed.
  TMemoryStream request(std::string_view("RO107 faderstart 1"));
  TMemoryStream response;
  channel.Dispatch(request, response);
  const std::string raw = response.ToString();
  // The echo is the whole raw request; its body begins after the first blank line.
  const std::string body = raw.substr(raw.find("\r\n\r\n") + 4);
  EXPECT_EQ(body.substr(0, 7), "radaruv");
  // The search covers the whole raw request, the head included.
  EXPECT_EQ(raw.find("faderstart"), std::string::npos);
}

TEST(SealedExchange, AWrongReceiveKeyFailsClearly) {
  clear_proxy_environment();
  SealedEmulator emulator({"--encryption", "tetBlowfish", "--key", explicit_key});
  TROWinInetHTTPChannel channel;
  channel.SetTargetURL(emulator.url());
  channel.Encryption().SetEncryptionMethod(tetBlowfish);
  channel.Encryption().SetEncryptionSendKey(explicit_key);  // the emulator opens the request ...
  // The receive key differs from the emulator's, so the send succeeds and the reply cannot be
  // opened.
  channel.Encryption().SetEncryptionRecvKey("0F0F");         // ... but its reply cannot be read
  // The reply opens as noise, which the message refuses as no binary message (its dump follows).
  const std::string refused = std::string(texts::invalid_binary_header) + "\r\r";
  try {
    execute(channel, "faderstart 1");
    // Reached only if no exception was thrown; an exception of another type also fails the test.
    ADD_FAILURE() << "a reply opened with the wrong key was accepted";
  } catch (const EROInvalidStream& e) {
    // Only the prefix is compared, because the dump that follows depends on the bytes produced.
    EXPECT_EQ(e.Message().substr(0, refused.size()), refused);
  }
  // The command still arrived and was run, so the failure lies only in reading the reply.
  EXPECT_EQ(emulator.next_line(), "faderstart 1");
}

}  // namespace rpc::test
