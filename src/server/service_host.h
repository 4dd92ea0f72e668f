// The service host: the server side of the framework. Services and their operations are
// registered by name, each operation with a handler; the host turns one request body into one
// reply body (no sockets here: service_http_server.h puts it on an HTTP port).
//
//   "PROBE"                     -> "PROBEDOK"
//   "RODL"                      -> the service description (text/xml)
//   a binary message request    -> the handler's results, compressed when the request was
//   anything else, or an error  -> status 500 and the binary error reply: class name and text
//   a sealed request            -> opened with the host's receive key, the reply sealed with its
//                                  method, send key and compression; a plain one is answered plain
#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "crypto/envelope/encryption.h"
#include "messages/message_intf.h"

namespace rpc {

// What one request is answered with.
struct HostReply {
  int status = 200;
  std::string content_type;
  std::string body;
  // "Class: text" of the error the request was answered with, for the host's log.
  std::optional<std::string> error;
};

// Reads the operation's parameters from `request` in the order the client wrote them and writes
// its results into `reply`, which already carries the service's and the operation's names. An
// error it raises goes back to the client as the error reply, with its class name and text.
using ServiceOperation = std::function<void(IROMessage& request, IROMessage& reply)>;

// Raises "%d unexpected bytes after the parameters of "%s"" when `request` holds more than its
// handler read: a client writing more than the operation takes is out of step with it. The host
// checks this after every handler; a handler that acts on the world checks it before acting.
void RequireAllParametersRead(IROMessage& request);

class ServiceHost {
public:
  // Largest request body the HTTP server takes, and largest a compressed body may inflate to.
  static constexpr std::size_t default_max_request_size = std::size_t{16} << 20;

  // Adds `operation` of `service`; registering the same names again replaces the handler.
  void Register(std::string_view service, std::string_view operation, ServiceOperation handler);

  // The document answered for "RODL"; empty (the default) answers one listing the registered
  // services and operations by name.
  const std::string& ServiceDescription() const { return m_service_description; }
  void SetServiceDescription(std::string aValue) { m_service_description = std::move(aValue); }

  // The settings that open sealed requests and seal the replies to them.
  TROEncryption& Encryption() { return m_encryption; }
  std::size_t MaxRequestSize() const { return m_max_request_size; }
  void SetMaxRequestSize(std::size_t aValue) { m_max_request_size = aValue; }

  // Answers one request body; never raises for anything in the request. Safe to call from several
  // threads at once, provided registrations and settings are not changed meanwhile.
  HostReply HandleRequest(std::string_view request);

private:
  HostReply handle_plain(std::string_view request);
  std::string generated_description() const;

  using ServiceOperations = std::map<std::string, ServiceOperation, std::less<>>;
  std::map<std::string, ServiceOperations, std::less<>> m_services;
  std::string m_service_description;
  TROEncryption m_encryption;
  std::size_t m_max_request_size = default_max_request_size;
};

}  // namespace rpc
