// The engine of the internet-client layer for everything the plain engine does not do: https, a
// proxy, a login. It runs on libcurl, loaded at the first exchange that needs it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "transport/http/exchange.h"

namespace rpc {

// The proxy settings of a session as libcurl takes them: empty texts for none.
struct CurlProxy {
  std::string http;
  std::string https;
  std::string bypass;  // host names separated by commas
};

// One per session: libcurl's share of kept connections and resolved names lives here.
class CurlEngine {
public:
  CurlEngine();
  ~CurlEngine();
  CurlEngine(const CurlEngine&) = delete;
  CurlEngine& operator=(const CurlEngine&) = delete;

  // Sends the request and reads the whole reply into reply. 0, or the layer's code for the
  // failure (library_not_loaded when libcurl cannot be loaded); a failure after
  // reply.complete_headers belongs to the body.
  std::uint32_t perform(const Exchange& exchange, const CurlProxy& proxy, Reply& reply);

private:
  struct Share;
  std::unique_ptr<Share> m_share;  // made at the first exchange
};

}  // namespace rpc
