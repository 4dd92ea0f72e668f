// The HTTP channel against servers that misbehave on purpose: a reset in the middle of the body,
// a body shorter than its Content-Length, silence, a trickle and a reply beyond the limit. Each
// ends with a clear error (or, for the trickle, the whole reply), keeps what had arrived, and
// leaves the channel fit for the next exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "core/errors.h"
#include "runtime/stream.h"
#include "transport/http/engines.h"
#include "transport/http/http_test_server.h"
#include "transport/http_channel.h"

namespace rpc::test {

namespace {

constexpr std::int32_t request_timeout_ms = 300;

std::string head(std::string_view length) {
  std::string text = "HTTP/1.1 200 OK\\r\\n";
  if (!length.empty()) text += "Content-Length: " + std::string(length) + "\\r\\n";
  return text + "\\r\\n";
}

// The bytes the server sends for a reply text: each escape ("\\r") is one byte.
std::size_t wire_size(const std::string& text) {
  return text.size() - static_cast<std::size_t>(std::count(text.begin(), text.end(), '\\'));
}

class FaultInjection : public EngineTest {
protected:
  void SetUp() override {
    EngineTest::SetUp();
    channel.SetRequestTimeout(request_timeout_ms);
  }

  // The error text of one exchange with the server, "" when it succeeded.
  std::string failure(const HttpTestServer& server) {
    channel.SetTargetURL(server.url());
    response.Clear();
    try {
      channel.Dispatch(request, response);
    } catch (const EROException& e) {
      return e.Message();
    }
    return "";
  }

  // After a failure the channel is idle, disconnected and serves the next exchange.
  void expect_fit_for_the_next_exchange() {
    EXPECT_FALSE(channel.Busy());
    EXPECT_FALSE(channel.Connected());
    HttpTestServer echo;
    EXPECT_EQ(failure(echo), "");
    EXPECT_NE(response.ToString().find("RO107 request"), std::string::npos);
  }

  TROWinInetHTTPChannel channel;
  TMemoryStream request{std::string_view("RO107 request")};
  TMemoryStream response;
};

}  // namespace

TEST_P(FaultInjection, ConnectionResetInTheMiddleOfTheBody) {
  // The first piece (status line, headers, part of the body) comes before the reset, with a
  // pause far shorter than the timeout.
  const std::string reply = head("4000") + std::string(2000, 'a');
  HttpTestServer server({"--reply", reply, "--pieces", "2", "--delay", "0.05", "--then", "reset"});
  EXPECT_EQ(failure(server), "The connection to the server was reset.");
  // What had arrived before the reset is kept: at least the body bytes of the first piece.
  const std::size_t first_piece = (wire_size(reply) + 1) / 2;
  const std::string received = response.ToString();
  EXPECT_GE(received.size(), first_piece - wire_size(head("4000")));
  EXPECT_LE(received.size(), 2000u);
  EXPECT_EQ(received, std::string(received.size(), 'a'));
  expect_fit_for_the_next_exchange();
}

TEST_P(FaultInjection, BodyShorterThanItsContentLengthThenClose) {
  HttpTestServer server({"--reply", head("100") + std::string(40, 'b'), "--then", "close"});
  EXPECT_EQ(failure(server), "The connection to the server ended before the reply was complete.");
  EXPECT_EQ(response.ToString(), std::string(40, 'b'));
  expect_fit_for_the_next_exchange();
}

TEST_P(FaultInjection, ServerThatNeverAnswersTimesOut) {
  // Reads the request, then neither answers nor closes.
  for (const std::string& reply : {std::string(), head("10") + "12345"}) {
    SCOPED_TRACE(reply);
    HttpTestServer server({"--reply", reply, "--then", "hang"});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(failure(server), "The server did not answer in time.");
    // The timeout is a time without data: it cannot pass before the timeout did.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(request_timeout_ms));
    expect_fit_for_the_next_exchange();
  }
}

TEST_P(FaultInjection, TrickleCompletesWhileEachPauseIsShorterThanTheTimeout) {
  // Twenty pieces 0.03 s apart: the whole exchange lasts twice the timeout, no pause a tenth.
  const std::string body(3000, 't');
  HttpTestServer server({"--reply", head("3000") + body, "--pieces", "20", "--delay", "0.03"});
  EXPECT_EQ(failure(server), "");
  EXPECT_EQ(response.ToString(), body);
}

TEST_P(FaultInjection, ReplyBeyondTheLimitFailsWithinTheLimit) {
  channel.SetMaxReplySize(1000);
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::size_t kept;
  };
  const Case cases[] = {
      // Refused by its announced length, before the body is read.
      {"announced", {"--reply", head("5000") + std::string(5000, 'c')}, 0},
      // Without a length: refused once the limit is passed, while it still trickles in; the
      // bytes up to the limit are kept.
      {"close-delimited", {"--reply", head("") + std::string(5000, 'c'), "--pieces", "10", "--delay", "0.05"}, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpTestServer server(c.options);
    EXPECT_EQ(failure(server), "The server's reply is larger than the HTTP client accepts.");
    EXPECT_EQ(response.ToString(), std::string(c.kept, 'c'));
    expect_fit_for_the_next_exchange();
  }
  // The limit is not a cut: a reply of exactly the limit is whole.
  HttpTestServer exact({"--reply", head("1000") + std::string(1000, 'c')});
  EXPECT_EQ(failure(exact), "");
  EXPECT_EQ(response.Size(), 1000);
}

INSTANTIATE_FOR_EACH_ENGINE(FaultInjection);

}  // namespace rpc::test
