// The one table from libcurl results to the layer's error codes.
#include "transport/http/curl_errors.h"

#include "transport/http/http_errors.h"

namespace rpc {

std::uint32_t internet_error_from_curl(CURLcode code, std::uint32_t certificate_error) {
  switch (code) {
    case CURLE_OK:
      return InternetError::success;
    case CURLE_URL_MALFORMAT:
      return InternetError::invalid_url;
    case CURLE_UNSUPPORTED_PROTOCOL:  // also a reply without a status line
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_BAD_CONTENT_ENCODING:
      return InternetError::invalid_server_response;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
      return InternetError::name_not_resolved;
    case CURLE_COULDNT_CONNECT:
    case CURLE_INTERFACE_FAILED:
    case CURLE_PROXY:
      return InternetError::cannot_connect;
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
      return InternetError::connection_aborted;
    case CURLE_RECV_ERROR:
      return InternetError::connection_reset;
    case CURLE_OPERATION_TIMEDOUT:
      return InternetError::timeout;
    case CURLE_OUT_OF_MEMORY:
      return InternetError::not_enough_memory;
    case CURLE_ABORTED_BY_CALLBACK:
      return InternetError::operation_cancelled;
    case CURLE_PEER_FAILED_VERIFICATION:
      // The chain checks record what failed; with nothing recorded only the host name check,
      // which runs after the handshake, is left.
      return certificate_error != 0 ? certificate_error : InternetError::sec_cert_cn_invalid;
    case CURLE_SSL_ISSUER_ERROR:
      return InternetError::invalid_ca;
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return InternetError::sec_cert_rev_failed;
    case CURLE_SSL_CLIENTCERT:
      return InternetError::client_auth_cert_needed;
    case CURLE_SSL_CONNECT_ERROR:
      // A handshake that our chain checks stopped is still a certificate error.
      return certificate_error != 0 ? certificate_error : InternetError::security_channel_error;
    case CURLE_SSL_CACERT_BADFILE:
      return InternetError::ca_file_unusable;
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return InternetError::security_channel_error;
    default:
      return InternetError::internal_error;
  }
}

}  // namespace rpc
