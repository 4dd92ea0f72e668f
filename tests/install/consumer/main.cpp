// consumer URL COMMAND [sealed]: sends COMMAND to the command service at URL through the installed
// framework, plain or sealed in the encryption envelope (Rijndael, compressed, built-in key).
// Prints the call's result; exit code 0 when the server answered True.
#include <cstring>
#include <iostream>
#include <string>

#include "client/dovranex_intf.h"
#include "messages/bin_message.h"
#include "runtime/exception.h"
#include "transport/http_channel.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "sealed") != 0)) {
    std::cerr << "usage: consumer URL COMMAND [sealed]\n";
    return 2;
  }
  try {
    rpc::TROWinInetHTTPChannel channel;
    channel.SetTargetURL(argv[1]);
    if (argc == 4) {
      channel.Encryption().SetEncryptionMethod(rpc::tetRijndael);
      channel.Encryption().SetUseCompression(true);
    }
    rpc::TROBinMessage message;
    const rpc::RefPtr<rpc::IDovranexCommandService> service =
        rpc::CoDovranexCommandService::Create(&message, &channel);
    const bool result = service->ExecuteCommand(argv[2]);
    std::cout << "ExecuteCommand: " << (result ? "True" : "False") << '\n';
    return result ? 0 : 1;
  } catch (const rpc::Exception& e) {
    std::cout << "Error: " << e.ClassName() << ": " << e.Message() << '\n';
    return 1;
  }
}
