// The engine of the internet-client layer for everything the plain engine does not do: https, a
// proxy, a login. It runs on libcurl, loaded at the first exchange that needs it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "transport/http/exchange.h"

namespace rpc {

// What a session tells libcurl: its proxies (empty texts for none) and the authorities its https
// requests trust when they name none of their own.
struct CurlSettings {
  std::string http_proxy;
  std::string https_proxy;
  std::string bypass;   // host names separated by commas
  std::string ca_file;  // as the curl program finds it in the environment; empty for the system's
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
  std::uint32_t perform(const Exchange& exchange, const CurlSettings& session, Reply& reply);

private:
  struct Share;
  std::unique_ptr<Share> m_share;  // made at the first exchange
};

}  // namespace rpc
