// The internet-client layer on WinInet itself, for the Windows program: each call is the WinInet
// call of the same name, with the system's own proxy settings, certificate store and dialogs.
// What this layer adds on top: the size limit on a reply body (InternetOption::max_reply_size),
// a body that ends before its announced length reported as a broken connection, and dialog
// answers restricted to the three the channel knows.
#include "transport/http/http_client.h"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace rpc {

// A WinInet handle and what the layer tracks for it: for a request, the body bytes handed out and
// the length the reply announced.
class InternetObject {
public:
  explicit InternetObject(HINTERNET handle) : m_handle(handle) {}
  InternetObject(const InternetObject&) = delete;
  InternetObject& operator=(const InternetObject&) = delete;
  ~InternetObject() { InternetCloseHandle(m_handle); }

  HINTERNET handle() const { return m_handle; }

  std::uint32_t max_reply_size = default_max_reply_size;
  std::uint64_t received = 0;
  std::optional<std::uint64_t> announced;  // Content-Length of the current reply, if any

private:
  HINTERNET m_handle;
};

void InternetObjectCloser::operator()(InternetObject* object) const noexcept { delete object; }

namespace {

// Records the outcome the way the layer promises: 0 after success, WinInet's code after failure
// (kept as WinInet set it).
bool done(bool ok) {
  if (ok) SetLastError(0);
  return ok;
}

bool fail(std::uint32_t code) {
  SetLastError(code);
  return false;
}

InternetHandle own(HINTERNET handle) {
  if (!handle) return nullptr;
  SetLastError(0);
  return InternetHandle(new InternetObject(handle));
}

// The text of a string_view as WinInet wants it: zero-terminated.
std::string text(std::string_view value) { return std::string(value); }

const char* text_or_null(const std::string& value) { return value.empty() ? nullptr : value.c_str(); }

// Content-Length of the reply request now holds, when it announced one.
std::optional<std::uint64_t> announced_length(HINTERNET request) {
  char digits[32];
  DWORD size = sizeof digits;
  DWORD index = 0;
  if (!HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, digits, &size, &index)) return std::nullopt;
  std::uint64_t value = 0;
  for (DWORD i = 0; i < size; ++i) {
    if (digits[i] < '0' || digits[i] > '9' || value > std::numeric_limits<std::uint64_t>::max() / 10)
      return std::nullopt;
    value = value * 10 + std::uint64_t(digits[i] - '0');
  }
  return size > 0 ? std::optional<std::uint64_t>(value) : std::nullopt;
}

}  // namespace

InternetHandle internet_open(std::string_view agent, std::uint32_t access_type, std::string_view proxy,
                             std::string_view proxy_bypass) {
  const std::string proxy_text = text(proxy), bypass_text = text(proxy_bypass);
  return own(InternetOpenA(text(agent).c_str(), access_type, text_or_null(proxy_text),
                           text_or_null(bypass_text), 0));
}

std::uint32_t internet_attempt_connect() { return InternetAttemptConnect(0); }

InternetHandle internet_connect(InternetObject* session, std::string_view host, std::uint16_t port,
                                std::string_view user_name, std::string_view password) {
  if (!session) {
    fail(InternetError::invalid_handle);
    return nullptr;
  }
  return own(InternetConnectA(session->handle(), text(host).c_str(), port, text(user_name).c_str(),
                              text(password).c_str(), INTERNET_SERVICE_HTTP, 0, 0));
}

InternetHandle http_open_request(InternetObject* connection, std::string_view verb, std::string_view object,
                                 const std::vector<std::string>& accept_types, std::uint32_t flags) {
  if (!connection) {
    fail(InternetError::invalid_handle);
    return nullptr;
  }
  std::vector<const char*> accept;
  for (const std::string& type : accept_types) accept.push_back(type.c_str());
  accept.push_back(nullptr);
  const std::string path = object.empty() ? std::string("/") : text(object);
  return own(HttpOpenRequestA(connection->handle(), text(verb).c_str(), path.c_str(), nullptr, nullptr,
                              accept_types.empty() ? nullptr : accept.data(), flags, 0));
}

bool internet_set_option(InternetObject* object, std::uint32_t option, std::uint32_t value) {
  if (!object) return fail(InternetError::invalid_handle);
  if (option == InternetOption::max_reply_size) {
    object->max_reply_size = value;
    return done(true);
  }
  DWORD dword = value;
  return done(InternetSetOptionA(object->handle(), option, &dword, sizeof dword));
}

bool internet_set_option(InternetObject* object, std::uint32_t option, std::string_view value) {
  if (!object) return fail(InternetError::invalid_handle);
  // The system's certificate store decides whom to trust; a file of authorities has no place here.
  if (option == InternetOption::trusted_ca_file) return done(true);
  std::string copy = text(value);
  return done(InternetSetOptionA(object->handle(), option, copy.data(), DWORD(copy.size())));
}

bool internet_query_option(InternetObject* object, std::uint32_t option, std::uint32_t& value) {
  if (!object) return fail(InternetError::invalid_handle);
  if (option == InternetOption::max_reply_size) {
    value = object->max_reply_size;
    return done(true);
  }
  DWORD dword = 0;
  DWORD size = sizeof dword;
  if (!InternetQueryOptionA(object->handle(), option, &dword, &size)) return false;
  value = dword;
  return done(true);
}

bool http_send_request(InternetObject* request, std::string_view headers, const void* body,
                       std::size_t body_size) {
  if (!request) return fail(InternetError::invalid_handle);
  if (body_size > std::numeric_limits<DWORD>::max()) return fail(InternetError::invalid_parameter);
  const std::string header_text = text(headers);
  // A resend replaces the reply.
  request->received = 0;
  request->announced.reset();
  if (!HttpSendRequestA(request->handle(), header_text.empty() ? nullptr : header_text.c_str(),
                        DWORD(header_text.size()), const_cast<void*>(body), DWORD(body_size)))
    return false;
  request->announced = announced_length(request->handle());
  return done(true);
}

std::uint32_t internet_error_dlg(InternetObject* request, std::uint32_t error, std::uint32_t flags) {
  if (!request) return InternetError::cancelled;
  void* data = nullptr;
  const DWORD answer = InternetErrorDlg(GetDesktopWindow(), request->handle(), error, flags, &data);
  // Callers resend on any answer but "go on" and "cancelled": anything unexpected (no desktop, a
  // code the dialog does not handle) must not become an endless resend. After a successful send it
  // means there was nothing to ask; about a failure it means nobody said yes.
  if (answer == 0 || answer == InternetError::force_retry || answer == InternetError::cancelled) return answer;
  return error == 0 ? 0 : InternetError::cancelled;
}

bool http_query_info(InternetObject* request, std::uint32_t level, std::uint32_t& number) {
  if (!request) return fail(InternetError::invalid_handle);
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD index = 0;
  if (!HttpQueryInfoA(request->handle(), level | HTTP_QUERY_FLAG_NUMBER, &value, &size, &index)) return false;
  number = value;
  return done(true);
}

bool http_query_info(InternetObject* request, std::uint32_t level, std::string& text_out) {
  if (!request) return fail(InternetError::invalid_handle);
  level &= ~std::uint32_t(HTTP_QUERY_FLAG_NUMBER);
  std::string buffer(4096, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD size = DWORD(buffer.size());
    DWORD index = 0;
    if (HttpQueryInfoA(request->handle(), level, buffer.data(), &size, &index)) {
      buffer.resize(size);
      text_out = std::move(buffer);
      return done(true);
    }
    // A longer text reports the size it needs.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size <= buffer.size()) return false;
    buffer.assign(size, '\0');
  }
  return false;
}

bool internet_query_data_available(InternetObject* request, std::uint32_t& available) {
  if (!request) return fail(InternetError::invalid_handle);
  DWORD count = 0;
  if (!InternetQueryDataAvailable(request->handle(), &count, 0, 0)) return false;
  if (count == 0) {
    // The end of the body; short of its announced length the connection broke off.
    if (request->announced && request->received < *request->announced)
      return fail(InternetError::connection_aborted);
  } else if (request->received >= request->max_reply_size) {
    return fail(InternetError::reply_too_large);
  }
  available = std::min<std::uint64_t>(count, request->max_reply_size - request->received);
  return done(true);
}

bool internet_read_file(InternetObject* request, void* buffer, std::uint32_t size, std::uint32_t& read) {
  if (!request) return fail(InternetError::invalid_handle);
  const std::uint64_t room = request->received < request->max_reply_size
                                 ? request->max_reply_size - request->received
                                 : 0;
  DWORD count = 0;
  if (!InternetReadFile(request->handle(), buffer, DWORD(std::min<std::uint64_t>(size, room)), &count))
    return false;
  read = count;
  request->received += count;
  if (count == 0 && size > 0) {
    if (room == 0) {
      // Nothing more may be kept: fail if the server has more to say.
      DWORD more = 0;
      char probe;
      if (InternetReadFile(request->handle(), &probe, 1, &more) && more > 0)
        return fail(InternetError::reply_too_large);
    }
    if (request->announced && request->received < *request->announced)
      return fail(InternetError::connection_aborted);
  }
  return done(true);
}

bool internet_close_handle(InternetHandle& handle) {
  if (!handle) return fail(InternetError::invalid_handle);
  handle.reset();
  return done(true);
}

}  // namespace rpc
