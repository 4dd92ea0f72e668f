// dovranex-server as a process: its output lines, its HTTP face and how it stops.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>

#include "messages/bin_message.h"
#include "runtime/stream.h"
#include "support/child_process.h"
#include "support/run_program.h"

namespace rpc::test {

namespace {

// Runs the server binary as a child process. The first line it prints is kept, and the port is
// taken from it. m_process is declared first, so it is started before the constructor reads from
// it.
class Emulator {
public:
  explicit Emulator(std::vector<std::string> options = {}) : m_process(command(std::move(options))) {
    m_listening = m_process.read_line();
    m_port = port_of(m_listening);
  }

  ChildProcess& process() { return m_process; }
  const std::string& listening() const { return m_listening; }
  httplib::Client client() const { return httplib::Client("127.0.0.1", m_port); }

private:
  static std::vector<std::string> command(std::vector<std::string> options) {
    // The program and "--port 0" go first, so the system picks a free port. Options given by a
    // test follow them.
    options.insert(options.begin(), {DOVRANEX_SERVER, "--port", "0"});
    return options;
  }

  ChildProcess m_process;
  std::string m_listening;
  int m_port = 0;
};

std::string execute_command_request(const std::string& command) {
  TROBinMessage message;
  message.Initialize(nullptr, "DovranexCommandService", "ExecuteCommand");
  message.Write("Command", command);
  TMemoryStream out;
  message.WriteToStream(out);
  return out.ToString();
}

}  // namespace

// After each request that carries a command, the server prints that command as one line of its
// output.
TEST(ServerProcess, AnswersOnItsPathAndPrintsEachCommand) {
  Emulator server;
  EXPECT_TRUE(std::regex_match(server.listening(), std::regex(R"(listening on http://127\.0\.0\.1:\d+/BIN)")))
      << server.listening();
  httplib::Client client = server.client();

  auto reply = client.Post("/BIN", execute_command_request("faderstart 1"), "application/binary");
  ASSERT_TRUE(reply) << httplib::to_string(reply.error());
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->get_header_value("Content-Type"), "application/binary");
  TROBinMessage message;
  TMemoryStream in(reply->body);
  message.ReadFromStream(in);
  bool result = false;
  message.Read("Result", result);
  EXPECT_TRUE(result);
  EXPECT_EQ(server.process().read_line(), "faderstart 1");

  // A command with line ends still makes one line.
  ASSERT_TRUE(client.Post("/BIN", execute_command_request("a\r\nb"), "application/binary"));
  // CR and LF are printed as \x0D and \x0A escapes, so the command stays on one line.
  EXPECT_EQ(server.process().read_line(), "a\\x0D\\x0Ab");

  reply = client.Post("/BIN", "PROBE", "application/binary");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "PROBEDOK");

  reply = client.Post("/BIN", "garbage", "application/binary");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 500);
  // Byte 5 is 0 (not compressed) and byte 6 is 1 (the error-reply type).
  EXPECT_EQ(reply->body.substr(0, 7), std::string("RO107\0\1", 7));

  reply = client.Post("/other", execute_command_request("x"), "application/binary");
  ASSERT_TRUE(reply);
  // Any path other than the one configured gets 404 before the body is read as a message.
  EXPECT_EQ(reply->status, 404);

  // Nothing was printed for the requests that carried no command.
  ASSERT_TRUE(client.Post("/BIN", execute_command_request("last"), "application/binary"));
  // The next line is "last", which proves that PROBE, garbage and the 404 request printed nothing.
  EXPECT_EQ(server.process().read_line(), "last");
}

TEST(ServerProcess, PathIsTakenLiterally) {
  Emulator server({"--path", "/a.b"});
  // The path is matched literally, so "." does not match other characters.
  EXPECT_TRUE(server.listening().ends_with("/a.b")) << server.listening();
  httplib::Client client = server.client();
  auto reply = client.Post("/a.b", "PROBE", "application/binary");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "PROBEDOK");
  reply = client.Post("/aXb", "PROBE", "application/binary");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 404);
}

TEST(ServerProcess, StopsWithExitCodeZeroOnInterruptAndTerminate) {
  // Both signals must end the server normally, with exit status 0 within ten seconds.
  for (const int signal_number : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal_number);
    Emulator server;
    ASSERT_TRUE(server.client().Post("/BIN", "PROBE", "application/binary"));
    kill(server.process().pid(), signal_number);
    // An empty result means the process was still running after the wait.
    const std::optional<int> status = server.process().wait_for_exit(std::chrono::seconds(10));
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
  }
}

// --help and --version go to standard output with exit code 0. A bad option gives exit code 2,
// with the message and then the usage on standard error.
TEST(ServerProcess, CommandLine) {
  ProgramResult help = run_program({DOVRANEX_SERVER, "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("usage: dovranex-server")) << help.out;
  EXPECT_EQ(help.err, "");

  ProgramResult version = run_program({DOVRANEX_SERVER, "--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "dovranex-server " DOVRANEX_VERSION "\n");

  ProgramResult bad = run_program({DOVRANEX_SERVER, "--port", "x"});
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_TRUE(bad.err.starts_with("dovranex-server: --port needs a number from 0 to 65535\n")) << bad.err;
  EXPECT_NE(bad.err.find("usage: dovranex-server"), std::string::npos);
}

// A second server on a port that is already taken exits with code 1 and one line on standard
// error.
TEST(ServerProcess, PortInUseIsAnError) {
  Emulator first;
  const std::string port = std::to_string(port_of(first.listening()));
  ProgramResult second = run_program({DOVRANEX_SERVER, "--port", port});
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(second.err, "dovranex-server: cannot listen on 127.0.0.1 port " + port + "\n");
}

}  // namespace rpc::test
