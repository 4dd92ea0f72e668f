// Calls ExecuteCommand many times in a row through one channel, one message and one proxy, the
// way DovranexCommand makes its single call, and prints the resident memory at the start, after
// the first thousand calls and at the end: a leak or a cache that keeps growing shows as a
// difference between the last two.
//
//   soak URL [CALLS]     CALLS defaults to 10000; exit code 1 when a call fails
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "client/dovranex_intf.h"
#include "messages/bin_message.h"
#include "transport/http_channel.h"

namespace {

// The resident set of this process in KiB, from the kernel's own account.
long resident_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

void report(const char* when, long calls) {
  std::cout << "RSS " << when << " (" << calls << " calls): " << resident_kib() << " KiB" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: soak URL [CALLS]\n";
    return 2;
  }
  const long calls = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 10000;
  const long checkpoint = calls < 1000 ? calls : 1000;

  rpc::TROWinInetHTTPChannel channel;
  channel.SetTargetURL(argv[1]);
  rpc::TROBinMessage message;
  rpc::RefPtr<rpc::IDovranexCommandService> service = rpc::CoDovranexCommandService::Create(&message, &channel);

  report("at the start", 0);
  long call = 0;
  try {
    for (call = 1; call <= calls; ++call) {
      service->ExecuteCommand("faderstart " + std::to_string(call));
      if (call == checkpoint) report("after", call);
    }
  } catch (const rpc::Exception& e) {
    std::cerr << "call " << call << " failed: " << e.Message() << "\n";
    return 1;
  }
  report("at the end", calls);
  return 0;
}
