// The internet-client layer under the HTTP channel: sessions, connections and requests in the
// shape of the Windows internet API, so that the channel's steps map one to one onto calls here
// and a Windows build can put that API itself behind the same calls. Every call reports failure by its result (false or an
// empty handle) and sets the thread's last error (http_errors.h); a call that succeeds sets it to
// 0. Nothing here throws.
//
// This backend runs on libcurl. A request is performed whole inside http_send_request: the reply
// is kept in memory (up to InternetOption::max_reply_size) and the queries and reads that follow
// are served from it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "transport/http/http_errors.h"
#include "transport/http/url.h"

namespace rpc {

// A session, a connection or a request. Opaque: only the functions below act on it.
class InternetObject;

struct InternetObjectCloser {
  void operator()(InternetObject* object) const noexcept;
};

// Owns one object and closes it on destruction. A request, a connection and a session can be
// closed in any order: a child keeps what it needs of its parents.
using InternetHandle = std::unique_ptr<InternetObject, InternetObjectCloser>;

struct InternetOpenType {
  static constexpr std::uint32_t preconfig = 0;  // the system's proxy settings: the environment
  static constexpr std::uint32_t direct = 1;     // no proxy
  static constexpr std::uint32_t proxy = 3;      // the proxy and bypass list given
};

// Flags of http_open_request.
struct InternetFlag {
  static constexpr std::uint32_t no_cache_write = 0x04000000;  // there is no cache: accepted
  static constexpr std::uint32_t keep_connection = 0x00400000;  // reuse the connection afterwards
  static constexpr std::uint32_t secure = 0x00800000;           // https
  static constexpr std::uint32_t ignore_cert_cn_invalid = 0x00001000;
  static constexpr std::uint32_t ignore_cert_date_invalid = 0x00002000;
};

// Options of internet_set_option and internet_query_option.
struct InternetOption {
  static constexpr std::uint32_t connect_timeout = 2;  // ms to open the connection
  static constexpr std::uint32_t send_timeout = 5;     // ms without progress while sending
  static constexpr std::uint32_t receive_timeout = 6;  // ms without progress while receiving
  static constexpr std::uint32_t security_flags = 31;  // SecurityFlag bits; requests only
  static constexpr std::uint32_t error_mask = 62;      // accepted, without effect here
  // Ours. The largest reply body, in bytes, a request keeps (default 64 MiB); a longer one fails
  // with InternetError::reply_too_large once the bytes below the limit have been read.
  static constexpr std::uint32_t max_reply_size = 0x10001;
  // Ours, a text option. A PEM file of the authorities to trust instead of the system's list;
  // empty: the session's file from the environment, if any. A file that cannot be used fails
  // the send with InternetError::ca_file_unusable. Accepted and ignored on Windows, where the
  // system's certificate store decides.
  static constexpr std::uint32_t trusted_ca_file = 0x10002;
};

struct SecurityFlag {
  static constexpr std::uint32_t ignore_revocation = 0x80;  // accepted: revocation is not checked
  static constexpr std::uint32_t ignore_unknown_ca = 0x100;
  static constexpr std::uint32_t ignore_cert_cn_invalid = 0x1000;
  static constexpr std::uint32_t ignore_cert_date_invalid = 0x2000;
};

// Information levels of http_query_info.
struct HttpQuery {
  static constexpr std::uint32_t content_length = 5;
  static constexpr std::uint32_t status_code = 19;
  static constexpr std::uint32_t status_text = 20;
  static constexpr std::uint32_t flag_number = 0x20000000;
};

struct ErrorDialogFlag {
  static constexpr std::uint32_t filter_for_errors = 0x01;
  static constexpr std::uint32_t change_options = 0x02;
  static constexpr std::uint32_t generate_data = 0x04;
};

constexpr std::uint32_t default_max_reply_size = 64u << 20;

// A session: the agent text sent as User-Agent and the proxy settings. With preconfig the proxy
// comes from http_proxy / HTTP_PROXY, https_proxy / HTTPS_PROXY and no_proxy / NO_PROXY, read
// now (the lower-case form wins). Also read now, whatever the access type, as the curl program
// does: CURL_CA_BUNDLE or else SSL_CERT_FILE, the authorities that https requests of the
// session trust when they name no file of their own.
InternetHandle internet_open(std::string_view agent,
                             std::uint32_t access_type = InternetOpenType::preconfig,
                             std::string_view proxy = {}, std::string_view proxy_bypass = {});

// Asks the system whether going online is allowed; there is nothing to ask here: always 0.
std::uint32_t internet_attempt_connect();

// A connection to host and port (0: the scheme's default port). A non-empty user name and its
// password are offered when the server asks for authentication.
InternetHandle internet_connect(InternetObject* session, std::string_view host, std::uint16_t port,
                                std::string_view user_name = {}, std::string_view password = {});

// A request for object (the path and query; "/" when empty) with verb, the accept types (one
// Accept header; none when the list is empty) and InternetFlag bits.
InternetHandle http_open_request(InternetObject* connection, std::string_view verb,
                                 std::string_view object,
                                 const std::vector<std::string>& accept_types,
                                 std::uint32_t flags);

bool internet_set_option(InternetObject* object, std::uint32_t option, std::uint32_t value);
bool internet_set_option(InternetObject* object, std::uint32_t option, std::string_view value);
bool internet_query_option(InternetObject* object, std::uint32_t option, std::uint32_t& value);

// Sends the request and receives the reply. headers: extra header lines separated by CR LF, added
// to those of earlier sends of the same request; a send may be repeated (after an authentication
// or certificate answer) and then replaces the previous reply. The body is sent from the caller's
// memory, which must stay valid during the call. Succeeds once a reply's status line and headers
// have arrived; an error later in the body is reported by the reads, after the bytes before it.
bool http_send_request(InternetObject* request, std::string_view headers, const void* body,
                       std::size_t body_size);

// The answer of an interactive prompt about error for request. There is no user to ask: 0 ("go
// on") for everything but certificate problems and client-certificate demands, which are
// InternetError::cancelled. Never another value, so a caller that resends on anything else
// cannot loop.
std::uint32_t internet_error_dlg(InternetObject* request, std::uint32_t error, std::uint32_t flags);

// Reply facts after a successful send. The number form (HttpQuery::flag_number may be or'ed into
// level) answers status_code and content_length; the text form also status_text, the reason
// phrase exactly as the server sent it. A missing header fails with header_not_found.
bool http_query_info(InternetObject* request, std::uint32_t level, std::uint32_t& number);
bool http_query_info(InternetObject* request, std::uint32_t level, std::string& text);

// Bytes of the body that can be read at once: 0 at its end. Fails once the bytes are used up if
// the body ended in an error.
bool internet_query_data_available(InternetObject* request, std::uint32_t& available);

// Copies up to size bytes of the body to buffer; read = 0 at the end of the body.
bool internet_read_file(InternetObject* request, void* buffer, std::uint32_t size,
                        std::uint32_t& read);

// Closes and clears handle; false (invalid_handle) when it was empty.
bool internet_close_handle(InternetHandle& handle);

}  // namespace rpc
