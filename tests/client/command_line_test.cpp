#include "client/command_line.h"

#include <gtest/gtest.h>


#include "client/client.h"
#include "core/errors.h"
#include "support/expect_raises.h"

namespace rpc {

using Words = std::vector<std::string>;

TEST(ClientArguments, ChooseTheURLAndJoinTheCommand) {
  struct Case {
    Words arguments;
    bool usage;
    std::string url;
    std::string command;
  };
  const std::string fallback(default_url);
  const Case cases[] = {
      {{}, true, "", ""},
      {{"http://host:1/BIN"}, true, "", ""},
      {{"faderstart", "1", "now"}, false, fallback, "faderstart 1 now"},
      {{"http://host:1/BIN", "faderstart", "1", "now"}, false, "http://host:1/BIN", "faderstart 1 now"},
      {{"https://host/BIN", "x"}, false, fallback, "https://host/BIN x"},
      {{"HTTP://host/BIN", "x"}, false, fallback, "HTTP://host/BIN x"},
      {{"http:", "x"}, false, "http:", "x"},
      {{"a  b", "c"}, false, fallback, "a  b c"},
      {{"say \"hi\""}, false, fallback, "say \"hi\""},
  };
  for (const Case& c : cases) {
    const ClientCall call = parse_arguments(c.arguments);
    EXPECT_EQ(call.show_usage, c.usage);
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

TEST(Client, UsageAndAnAddressThatIsNoURL) {
  std::string out;
  EXPECT_EQ(run_client({}, out), 0);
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
