// Texts and the thread's last error of the internet-client layer.
#include "transport/http/http_errors.h"

namespace rpc {

namespace {
// Each thread keeps its own code, so a failure recorded on one thread never changes what another
// thread reads; a new thread starts at 0, the success value.
thread_local std::uint32_t t_last_error = 0;
}

// Returns whatever set_last_error last stored on the calling thread, with no check that the code
// is one the layer knows.
std::uint32_t last_error() { return t_last_error; }

// Stores the code unchanged, so a following last_error on the same thread returns exactly this
// value.
void set_last_error(std::uint32_t code) { t_last_error = code; }

// Matches the code against the InternetError constants and returns a fixed English sentence for
// it. For example, 12030 (connection_aborted) gives the sentence about the connection ending
// early, while 1223 (cancelled) has no case and gives an empty string.
std::string error_text(std::uint32_t code) {
  switch (code) {
    case InternetError::invalid_handle:
      return "The handle is not valid.";
    case InternetError::not_enough_memory:
      return "There is not enough memory for the HTTP exchange.";
    case InternetError::invalid_parameter:
      return "A parameter given to the HTTP client is not valid.";
    case InternetError::timeout:
      return "The server did not answer in time.";
    case InternetError::internal_error:
      return "The HTTP client failed for an unexpected reason.";
    case InternetError::invalid_url:
      return "The URL is not valid.";
    case InternetError::unrecognized_scheme:
      return "The URL names a protocol the HTTP client does not speak.";
    case InternetError::name_not_resolved:
      return "The server name could not be resolved.";
    case InternetError::operation_cancelled:
      return "The HTTP exchange was cancelled.";
    case InternetError::incorrect_handle_type:
      return "The handle is of the wrong kind for this operation.";
    case InternetError::incorrect_handle_state:
      return "The handle is not in the right state for this operation.";
    case InternetError::cannot_connect:
      return "Could not connect to the server.";
    case InternetError::connection_aborted:
      return "The connection to the server ended before the reply was complete.";
    case InternetError::connection_reset:
      return "The connection to the server was reset.";
    case InternetError::sec_cert_date_invalid:
      return "The server's certificate has expired or is not yet valid.";
    case InternetError::sec_cert_cn_invalid:
      return "The server's certificate was issued for another host name.";
    // Asking for a client certificate is not one of the codes is_certificate_error accepts, unlike
    // the certificate cases around it.
    case InternetError::client_auth_cert_needed:
      return "The server asks for a client certificate.";
    case InternetError::invalid_ca:
      return "The server's certificate was issued by an authority that is not trusted.";
    case InternetError::sec_cert_errors:
      return "The server's certificate is not valid.";
    case InternetError::sec_cert_rev_failed:
      return "The revocation status of the server's certificate could not be checked.";
    // This code and ca_file_unusable are the layer's own numbers inside the failure range, so
    // their texts exist only in the layer.
    case InternetError::reply_too_large:
      return "The server's reply is larger than the HTTP client accepts.";
    case InternetError::ca_file_unusable:
      return "The file of trusted certificate authorities cannot be read or holds no certificate.";
    case InternetError::header_not_found:
      return "The reply has no such header.";
    case InternetError::invalid_server_response:
      return "The server closed the connection without a valid reply.";
    case InternetError::invalid_header:
      return "A request header line is not valid.";
    case InternetError::security_channel_error:
      return "A secure connection to the server could not be established.";
    // Codes without a case land here, among them success, io_pending and force_retry, and any
    // number outside the table.
    default:
      return {};
  }
}

}  // namespace rpc
