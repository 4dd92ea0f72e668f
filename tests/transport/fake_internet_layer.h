// A scripted internet-client layer in place of the real ones, for the decisions the HTTP channel
// takes on the layer's answers: what each send returns, what each prompt answers, and a record of
// what the channel asked for.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace rpc::test {

struct FakeInternetLayer {
  // Per send, in order: 0 succeeds, anything else fails with that last error. Succeeds when empty.
  std::deque<std::uint32_t> send_results;
  // Per prompt, in order; 0 ("go on") when empty.
  std::deque<std::uint32_t> prompt_answers;
  std::string reply = "ok";

  std::vector<std::uint32_t> open_flags;      // of each request opened
  std::vector<std::string> sent_headers;      // of each send
  std::vector<std::uint32_t> prompts;         // the error each prompt was asked about
  std::vector<std::uint32_t> security_flags;  // each value written to a request
};

// The one layer of the test program, reset by the caller between cases.
FakeInternetLayer& fake_internet_layer();

}  // namespace rpc::test
