// One run of DovranexCommand: the usage text, or one call of ExecuteCommand and its outcome.
#pragma once
#include <string>
#include <vector>

namespace rpc {

// Puts the usage text or the "Error: " line into `output`; returns the exit code: 0 after the usage
// text and after a successful call, 1 after a failed call (the scripts that call the program must
// be able to tell). An address the channel cannot use raises: that is no failed call but a wrong
// command line, and takes the unhandled-error path of main.
int run_client(const std::vector<std::string>& arguments, std::string& output);

}  // namespace rpc
