// command_client URL COMMAND: hands COMMAND to the command service at URL and prints its answer.
#include <iostream>

#include "client/dovranex_intf.h"
#include "messages/bin_message.h"
#include "transport/http_channel.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: command_client URL COMMAND\n";
    return 2;
  }
  try {
    rpc::TROWinInetHTTPChannel channel;
    channel.SetTargetURL(argv[1]);
    rpc::TROBinMessage message;
    auto service = rpc::CoDovranexCommandService::Create(&message, &channel);
    std::cout << (service->ExecuteCommand(argv[2]) ? "True" : "False") << '\n';
    return 0;
  } catch (const rpc::Exception& error) {
    std::cout << "Error: " << error.ClassName() << ": " << error.Message() << '\n';
    return 1;
  }
}
