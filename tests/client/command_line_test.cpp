#include "client/command_line.h"

#include <gtest/gtest.h>


#include "client/client.h"
#include "core/errors.h"
#include "support/expect_raises.h"

namespace rpc {

using Words = std::vector<std::string>;

TEST(ClientArguments, ChooseTheURLAndJoinTheCommand) {
  enum Shows { call, usage, version };
  struct Case {
    Words arguments;
    Shows shows;
    std::string url;
    std::string command;
  };
  const std::string fallback(default_url);
  const Case cases[] = {
      {{}, usage, "", ""},
      {{"http://host:1/BIN"}, usage, "", ""},
      {{"HTTPS://host/BIN"}, usage, "", ""},
      {{"--help"}, usage, "", ""},
      {{"-h"}, usage, "", ""},
      {{"--version"}, version, "", ""},
      {{"faderstart", "1", "now"}, call, fallback, "faderstart 1 now"},
      {{"http://host:1/BIN", "faderstart", "1", "now"}, call, "http://host:1/BIN", "faderstart 1 now"},
      // A mistyped scheme must not send the command to the default server.
      {{"https://host/BIN", "x"}, call, "https://host/BIN", "x"},
      {{"HTTP://host/BIN", "x"}, call, "HTTP://host/BIN", "x"},
      {{"Http://host/BIN", "x"}, call, "Http://host/BIN", "x"},
      {{"hTtPs://host/BIN", "x"}, call, "hTtPs://host/BIN", "x"},
      {{"http:", "x"}, call, "http:", "x"},
      {{"https", "x"}, call, fallback, "https x"},
      {{"httpx://host", "x"}, call, fallback, "httpx://host x"},
      // Options only alone; after an address they are words of the command.
      {{"--help", "x"}, call, fallback, "--help x"},
      {{"http://h/BIN", "--version"}, call, "http://h/BIN", "--version"},
      {{"http://h/BIN", "-h"}, call, "http://h/BIN", "-h"},
      {{"--Help"}, call, fallback, "--Help"},
      {{"a  b", "c"}, call, fallback, "a  b c"},
      {{"say \"hi\""}, call, fallback, "say \"hi\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "" : c.arguments[0]);
    const ClientCall call = parse_arguments(c.arguments);
    EXPECT_EQ(call.show_usage, c.shows == usage);
    EXPECT_EQ(call.show_version, c.shows == version);
    EXPECT_EQ(call.url, c.url);
    EXPECT_EQ(call.command, c.command);
  }
}

TEST(WindowsCommandLine, SplitsByTheProgramsOwnRule) {
  struct Case {
    const char* line;
    Words words;
  };
  const Case cases[] = {
      {"prog.exe a b", {"prog.exe", "a", "b"}},
      {"\"C:\\Program Files\\prog.exe\" x", {"C:\\Program Files\\prog.exe", "x"}},
      {"prog \"a  b\" c", {"prog", "a  b", "c"}},
      {"prog \"\"", {"prog"}},                      // an empty quoted word is no word
      {"prog \"\" \"\"\"\"x", {"prog", "x"}},        // pairs at the start of a word are skipped
      {"prog a\"b c\"d", {"prog", "ab cd"}},         // quotes inside a word are dropped
      {"prog \"open", {"prog", "open"}},             // an unclosed quote runs to the end
      {"prog\ta\x01" "b", {"prog", "a", "b"}},       // every code up to 32 separates
      {"  ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_command_line(c.line), c.words) << c.line;
}

TEST(Client, UsageVersionAndAnAddressThatIsNoURL) {
  std::string version;
  EXPECT_EQ(run_client({"--version"}, version), 0);
  EXPECT_EQ(version, "DovranexCommand " DOVRANEX_VERSION "\r\n");
  std::string out;
  EXPECT_EQ(run_client({}, out), 0);
  // The version line leads the credit lines too.
  EXPECT_NE(out.find("\r\n\r\nDovranexCommand " DOVRANEX_VERSION ", "), std::string::npos);
  EXPECT_EQ(out.substr(0, 44), "usage: DovranexCommand.exe [url] <command>\r\n");
  EXPECT_NE(out.find("\r\n      host name, port and path. The URL must begin with \"http\".\r\n"), std::string::npos);
  EXPECT_NE(out.find("      The default URL is http://127.0.0.1:9300/BIN\r\n"), std::string::npos);
  // Not a failed call but a wrong command line: the error leaves run_client.
  std::string none;
  test::expect_raises<EROException>([&] { run_client({"http:/::bad", "x"}, none); }, "Invalid URL format");
  EXPECT_EQ(none, "");
}

TEST(Client, FailedCallPrintsOneErrorLineAndExitsWithOne) {
  std::string line;
  EXPECT_EQ(run_client({"http://127.0.0.1:1/BIN", "faderstart", "1"}, line), 1);
  EXPECT_EQ(line.substr(0, 7), "Error: ");
  EXPECT_GT(line.size(), 9u);
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  EXPECT_EQ(line.find('\n'), line.size() - 1);
}

}  // namespace rpc
