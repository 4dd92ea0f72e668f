/*
 * Checks parse_server_options, which fills a ServerOptions from the argument list and returns the
 * action to take (serve, help or version). A bad argument throws OptionError, whose text is the
 * exact message shown to the user. One options object is reused across calls, so each call changes
 * only the fields it names. The usage text and listening_url are checked alongside.
 */
#include "server/server_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace rpc::test {

namespace {

// Takes a vector by value, so tests can pass brace lists of string literals.
ServerAction parse(std::vector<std::string_view> args, ServerOptions& options) {
  return parse_server_options(args, options);
}

}  // namespace

TEST(ServerOptions, DefaultsAndBothSpellingsOfAValue) {
  ServerOptions options;
  EXPECT_EQ(parse({}, options), ServerAction::serve);
  EXPECT_EQ(options.host, "127.0.0.1");
  EXPECT_EQ(options.port, 9300);
  EXPECT_EQ(options.path, "/BIN");

  // A value can follow its option as the next argument or after "=". Port 0 is accepted.
  EXPECT_EQ(parse({"--port", "0", "--host=::1", "--path", "/a.b?c"}, options), ServerAction::serve);
  EXPECT_EQ(options.port, 0);
  EXPECT_EQ(options.host, "::1");
  EXPECT_EQ(options.path, "/a.b?c");
  EXPECT_EQ(parse({"--port=65535"}, options), ServerAction::serve);
  EXPECT_EQ(options.port, 65535);

  EXPECT_EQ(parse({"--help"}, options), ServerAction::help);
  // --version wins even after other valid options.
  EXPECT_EQ(parse({"--port", "1", "--version"}, options), ServerAction::version);
}

TEST(ServerOptions, EnvelopeSettings) {
  ServerOptions options;
  EXPECT_EQ(parse({"--encryption", "tetTwoFish", "--key", "00ff", "--compress"}, options), ServerAction::serve);
  EXPECT_EQ(options.envelope.method, tetTwoFish);
  EXPECT_EQ(options.envelope.key, "00ff");
  EXPECT_TRUE(options.envelope.compress);
  // Each of these throws: an unknown method name, a key that fails to parse, or a value given to
  // the flag --compress.
  for (std::vector<std::string_view> bad : {std::vector<std::string_view>{"--encryption", "aes"},
                                            std::vector<std::string_view>{"--key", "xyz"},
                                            std::vector<std::string_view>{"--compress=1"}})
    EXPECT_THROW(parse(bad, options), OptionError);
}

// In "--bogus=1" only the part before "=" is reported. "--port=" with an empty value counts as out
// of range, not as missing.
TEST(ServerOptions, BadCommandLinesSayWhatIsWrong) {
  const struct {
    std::vector<std::string_view> args;
    const char* message;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--bogus=1"}, "unknown option --bogus"},
      {{"9300"}, "unexpected argument 9300"},
      {{"--port"}, "--port needs a value"},
      {{"--port", "65536"}, "--port needs a number from 0 to 65535"},
      {{"--port", "-1"}, "--port needs a number from 0 to 65535"},
      {{"--port="}, "--port needs a number from 0 to 65535"},
      {{"--port", "99999999999"}, "--port needs a number from 0 to 65535"},
      {{"--path", "BIN"}, "--path needs a path beginning with /"},
      {{"--path", "/a b"}, "--path needs a path beginning with /"},
      {{"--host", ""}, "--host needs an address"},
      {{"--help=yes"}, "--help takes no value"},
  };
  // Each case gets fresh options. Parsing that does not throw is itself a failure.
  for (const auto& c : cases) {
    ServerOptions options;
    try {
      parse(c.args, options);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const OptionError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(ServerOptions, UsageListsEveryOptionAndUrlsBracketIPv6) {
  const std::string usage = server_usage_text();
  for (const char* option : {"--host HOST", "--port PORT", "--path PATH", "--help", "--version"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  EXPECT_EQ(listening_url("127.0.0.1", 9300, "/BIN"), "http://127.0.0.1:9300/BIN");
  // An IPv6 host is put in brackets so that its colons are not read as the port separator.
  EXPECT_EQ(listening_url("::1", 8080, "/x"), "http://[::1]:8080/x");
}

}  // namespace rpc::test
