#include "server/service_host.h"

#include <algorithm>
#include <exception>

#include "core/errors.h"
#include "crypto/envelope/envelope.h"
#include "messages/bin_message.h"
#include "runtime/stream.h"

namespace rpc {

namespace {

constexpr std::string_view binary_content_type = "application/binary";

// The host's own texts for requests it cannot serve.
constexpr std::string_view not_a_request = "Message type %d is not a request";
constexpr std::string_view unknown_service = "Unknown service \"%s\"";
constexpr std::string_view unknown_operation = "Service \"%s\" has no operation \"%s\"";
constexpr std::string_view trailing_bytes = "%d unexpected bytes after the parameters of \"%s\"";
constexpr std::string_view unknown_error = "The operation failed with an error that is not an exception";

// A message of another type would be taken for a reply by the reader (type 1 even raises the
// error it carries as if it came from a server), so only type 0 gets that far.
void check_message_type(std::string_view request) {
  const bool has_magic = request.size() > 6 &&
                         std::equal(TBinHeader::magic.begin(), TBinHeader::magic.end(), request.begin());
  if (has_magic && request[6] != bmtMessage)
    RaiseError(not_a_request, {static_cast<std::uint8_t>(request[6])});
}

HostReply error_reply(TROBinMessage& message, const Exception& error) {
  TMemoryStream out;
  message.WriteException(out, error);
  return {500, std::string(binary_content_type), out.ToString(),
          std::string(error.ClassName()) + ": " + error.Message()};
}

void append_escaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

}  // namespace

void RequireAllParametersRead(IROMessage& request) {
  auto* access = dynamic_cast<IROStreamAccess*>(&request);
  TStream* body = access ? access->Stream() : nullptr;
  if (!body) return;
  if (const std::int64_t extra = body->Remaining(); extra > 0)
    RaiseError(trailing_bytes, {extra, request.GetMessageName()});
}

void ServiceHost::Register(std::string_view service, std::string_view operation, ServiceOperation handler) {
  auto found = m_services.find(service);
  if (found == m_services.end()) found = m_services.emplace(std::string(service), ServiceOperations{}).first;
  found->second.insert_or_assign(std::string(operation), std::move(handler));
}

std::string ServiceHost::generated_description() const {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<service-description>\n";
  for (const auto& [service, operations] : m_services) {
    text += "  <service name=\"";
    append_escaped(text, service);
    text += "\">\n";
    for (const auto& entry : operations) {
      text += "    <operation name=\"";
      append_escaped(text, entry.first);
      text += "\"/>\n";
    }
    text += "  </service>\n";
  }
  return text + "</service-description>\n";
}

HostReply ServiceHost::handle_plain(std::string_view request) {
  if (request == "PROBE") return {200, std::string(binary_content_type), "PROBEDOK"};
  if (request == "RODL")
    return {200, "text/xml", m_service_description.empty() ? generated_description() : m_service_description};

  TROBinMessage message;
  message.SetMaxDecompressedSize(static_cast<std::int64_t>(m_max_request_size));
  TMemoryStream in(request);
  try {
    check_message_type(request);
    message.ReadFromStream(in);
    // Answer in the form that was asked in; an error raised from here on goes back that way too.
    message.SetUseCompression(message.LastReplyCompressed());
    const std::string service = message.GetInterfaceName();
    const std::string operation = message.GetMessageName();
    const auto found_service = m_services.find(service);
    if (found_service == m_services.end()) RaiseError(unknown_service, {service});
    const auto found = found_service->second.find(operation);
    if (found == found_service->second.end()) RaiseError(unknown_operation, {service, operation});

    TROBinMessage reply;
    reply.SetUseCompression(message.LastReplyCompressed());
    reply.SetClientID(message.GetClientID());
    reply.Initialize(nullptr, service, operation);
    found->second(message, reply);
    RequireAllParametersRead(message);
    reply.Finalize();
    TMemoryStream out;
    reply.WriteToStream(out);
    return {200, std::string(binary_content_type), out.ToString()};
  } catch (const Exception& error) {
    return error_reply(message, error);
  } catch (const std::exception& error) {
    return error_reply(message, EROException(error.what()));
  } catch (...) {
    return error_reply(message, EROException(std::string(unknown_error)));
  }
}

HostReply ServiceHost::HandleRequest(std::string_view request) {
  if (!request.starts_with(envelope_magic)) return handle_plain(request);
  // A copy per request: the settings' operations are not made for several threads at once.
  TROEncryption settings;
  settings.Assign(&m_encryption);
  TMemoryStream plain;
  try {
    TMemoryStream sealed(request);
    settings.Decrypt(sealed, plain);
  } catch (const Exception& error) {
    // Nothing to answer in: the envelope could not be opened, so the error goes back plain.
    TROBinMessage message;
    return error_reply(message, error);
  }
  HostReply reply = handle_plain(plain.ToString());
  TMemoryStream body(reply.body);
  TMemoryStream sealed_reply;
  try {
    settings.Encrypt(body, sealed_reply);
  } catch (const Exception& error) {
    // The host's own settings cannot seal (a key that is no hexadecimal text): say so plainly
    // rather than answer in the clear what was asked sealed.
    TROBinMessage message;
    return error_reply(message, error);
  }
  reply.body = sealed_reply.ToString();
  return reply;
}

}  // namespace rpc
