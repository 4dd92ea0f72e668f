// What DovranexCommand says about itself.
#pragma once
#include <string>

namespace rpc {

// The usage text, every line ended by CR LF.
std::string usage_text();
// The program's name and version on one line, ended by CR LF.
std::string version_text();

}  // namespace rpc
