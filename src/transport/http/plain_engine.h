// The light engine of the internet-client layer: HTTP/1.1 over a plain TCP connection, with no
// proxy and no login, through Boost.Beast's parser and Boost.Asio's sockets. It starts in the time
// a socket takes, where libcurl would first load its many libraries.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "transport/http/exchange.h"

namespace rpc {

// One per session: the kept connections live here, each for the host and port it was made to.
class PlainEngine {
public:
  PlainEngine();
  ~PlainEngine();
  PlainEngine(const PlainEngine&) = delete;
  PlainEngine& operator=(const PlainEngine&) = delete;

  // Sends the request and reads the whole reply into reply. 0, or the layer's code for the
  // failure; a failure after reply.complete_headers belongs to the body.
  std::uint32_t perform(const Exchange& exchange, Reply& reply);

private:
  struct State;
  State& state();

  std::unique_ptr<State> m_state;  // made at the first exchange
};

// The request head the engine sends: the same lines, in the same order, as the libcurl engine.
std::string plain_request_head(const Exchange& exchange);

}  // namespace rpc
