// How libcurl's results become the layer's error codes: one table, used by the backend and
// checked by the tests without a network.
#pragma once
#include <cstdint>

#include <curl/curl.h>

namespace rpc {

// certificate_error: the layer's code for a certificate check that failed during the handshake,
// 0 when none was recorded.
std::uint32_t internet_error_from_curl(CURLcode code, std::uint32_t certificate_error = 0);

}  // namespace rpc
