/*
 * Sends each request stream to a server as an HTTP POST through the internet-client layer and
 * writes the reply into the response stream. SetTargetURL splits the URL into scheme, host, port
 * and path. ExchangeStreams opens the session and connection through SetConnected, reopening them
 * when the target differs from the connected one; send_request then sends, resending after dialog
 * or certificate answers, and read_response checks the status and copies the body. Lines from
 * SetHeader collect in m_pending_headers, and Dispatch moves them into m_dispatch_headers for one
 * dispatch. Failures of the layer become exceptions through check and raise_os_error.
 */
#include "transport/http_channel.h"

#include <chrono>
#include <limits>
#include <thread>

#include "core/errors.h"
#include "runtime/stream.h"

namespace rpc {

// Built once, on the first call, with TLogin's parent class, its factory and the two published
// properties.
const TClass& TLogin::StaticClass() {
  static const TClass info{"TLogin", &TPersistent::StaticClass(), &make_instance<TLogin>,
                           {property("Username", &TLogin::Username), property("Password", &TLogin::Password)}};
  return info;
}

const TClass& TROWinInetHTTPChannel::StaticClass() {
  static const TClass info{"TROWinInetHTTPChannel", &TROTransportChannel::StaticClass(),
                           &make_instance<TROWinInetHTTPChannel>};
  return info;
}

// A source of another class goes to the base's Assign.
void TLogin::Assign(const TPersistent* Source) {
  const auto* source = dynamic_cast<const TLogin*>(Source);
  if (!source) return TPersistent::Assign(Source);
  Username = source->Username;
  Password = source->Password;
}

namespace {

constexpr std::uint32_t error_mask_combined_sec_cert = 2;
constexpr std::uint32_t dialog_flags =
    ErrorDialogFlag::filter_for_errors | ErrorDialogFlag::change_options | ErrorDialogFlag::generate_data;

// Sizes above the 32-bit maximum are reported as that maximum: 3 GiB gives 2147483647.
std::int32_t clamp32(std::int64_t size) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(size, std::numeric_limits<std::int32_t>::max()));
}

// The one routine that turns a failed call of the layer into an error.
void check(bool ok) {
  // A failed call whose last error is 0 returns here as if it had not failed. A caller that must
  // not go on has to raise by itself.
  if (ok) return;
  const std::uint32_t code = last_error();
  if (code == 0) return;
  std::string text = error_text(code);
  // The layer's text is cut at its first zero byte and loses any final line breaks; an empty
  // result gets the generic message with the code.
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  if (text.empty()) RaiseError(texts::unexpected_wininet_error, {code});
  throw EROException(text);  // the layer's text as it stands, never read as a template
}

[[noreturn]] void raise_os_error(std::uint32_t code) {
  // Code 0 has no text of its own, so the unknown-error text keeps the message from being empty.
  if (code == 0) throw EOSError(std::string(rtl_texts::unknown_os_error));
  throw EOSError(rtl_texts::os_error, {code, error_text(code)});
}

void sleep_a_millisecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

}  // namespace

TROWinInetHTTPChannel::TROWinInetHTTPChannel(TComponent* AOwner)
    : TROTransportChannel(AOwner), m_login(std::make_unique<TLogin>()) {}

TROWinInetHTTPChannel::~TROWinInetHTTPChannel() { SetConnected(false); }

// The Forget guard clears m_dispatch_headers on every way out, exceptions included, so one
// dispatch's lines never reach the next.
void TROWinInetHTTPChannel::Dispatch(TStream& aRequest, TStream& aResponse) {
  // A dispatch refused as busy leaves the running one's lines alone.
  if (Busy()) return TROTransportChannel::Dispatch(aRequest, aResponse);
  // Lines set before this dispatch become its lines; those set during it collect in
  // m_pending_headers and are merged at each send.
  m_dispatch_headers = std::exchange(m_pending_headers, std::string());
  struct Forget {
    std::optional<std::string>& headers;
    ~Forget() { headers.reset(); }
  } forget{m_dispatch_headers};
  TROTransportChannel::Dispatch(aRequest, aResponse);
}

void TROWinInetHTTPChannel::SetTargetURL(std::string_view aValue) {
  // The same URL returns early and keeps the rejection flag as it was. An empty URL clears all
  // parts without an error.
  if (aValue == m_target_url) return;
  m_target_url = aValue;
  m_target_url_rejected = false;
  if (m_target_url.empty()) {
    m_port = 0;
    m_host.clear();
    m_path.clear();
    m_scheme = 0;
    return;
  }
  const std::optional<UrlParts> parts = crack_url(m_target_url);
  if (!parts || (parts->scheme != InternetScheme::http && parts->scheme != InternetScheme::https)) {
    m_target_url_rejected = true;
    RaiseError(texts::invalid_url_format);
  }
  m_scheme = parts->scheme;
  m_port = parts->port;
  m_host = parts->host;
  m_path = parts->path;
}

void TROWinInetHTTPChannel::SetUserAgent(std::string_view aValue) {
  if (aValue != m_user_agent) m_user_agent = aValue;
}

void TROWinInetHTTPChannel::SetHeader(std::string_view aName, std::string_view aValue) {
  // Lines are joined by CRLF with none at the end: "A: 1" then "B: 2" gives "A: 1\r\nB: 2".
  if (!m_pending_headers.empty()) m_pending_headers += "\r\n";
  m_pending_headers.append(aName).append(": ").append(aValue);
}

// The locator's Host value is taken as the whole target URL, so it passes the same splitting and
// rejection.
void TROWinInetHTTPChannel::ApplyServerLocator(TROServerLocator& aLocator) { SetTargetURL(aLocator.Host()); }

void TROWinInetHTTPChannel::SetConnected(bool aValue) {
  if (!aValue) {
    // The connection is released before the session it was opened from.
    m_connection.reset();
    m_session.reset();
    return;
  }
  if (Connected()) return;
  m_session = internet_open(m_user_agent, InternetOpenType::preconfig);
  if (internet_attempt_connect() != 0) Abort();
  check(m_session != nullptr);
  // A connect that fails, AfterConnect included, leaves no handle open behind it.
  struct ConnectGuard {
    TROWinInetHTTPChannel& channel;
    bool done = false;
    ~ConnectGuard() {
      if (!done) {
        channel.m_connection.reset();
        channel.m_session.reset();
      }
    }
  } guard{*this};
  m_connection = internet_connect(m_session.get(), m_host, m_port, m_login->Username, m_login->Password);
  check(m_connection != nullptr);
  // The connected target is kept so ExchangeStreams can tell whether the open connection still
  // leads to the current URL.
  m_connected_scheme = m_scheme;
  m_connected_host = m_host;
  m_connected_port = m_port;
  if (AfterConnect) AfterConnect(*this);
  guard.done = true;
}

void TROWinInetHTTPChannel::ExchangeStreams(TStream& aRequest, TStream& aResponse) {
  if (m_target_url.empty()) RaiseError(texts::unspecified_target_url);
  // The address that failed must not be replaced by the one before it.
  if (m_target_url_rejected) RaiseError(texts::invalid_url_format);
  // A kept connection leads to the server it was opened for; another one needs its own.
  if (Connected() && (m_connected_scheme != m_scheme || m_connected_host != m_host || m_connected_port != m_port))
    SetConnected(false);
  SetConnected(true);
  // Declared before the request handle, so it is destroyed after it: the request closes before the
  // connection may. It runs on success and on exceptions alike.
  struct Disconnect {
    TROWinInetHTTPChannel& channel;
    ~Disconnect() {
      if (!channel.m_keep_connection) channel.SetConnected(false);
    }
  } disconnect{*this};
  InternetHandle request = send_request(aRequest);
  read_response(request.get(), aResponse);
}  // the request handle closes here, after the reply was read or failed

InternetHandle TROWinInetHTTPChannel::send_request(TStream& aRequest) {
  const std::int32_t request_size = clamp32(aRequest.Size());
  NotifyProgress(ptStart, pdSending, 0, request_size);
  std::uint32_t flags = InternetFlag::no_cache_write | InternetFlag::keep_connection;
  if (m_scheme == InternetScheme::https) {
    flags |= InternetFlag::secure;
    // Once certificate errors were accepted, later https requests ask the layer up front to pass
    // over name and date errors.
    if (m_certificate_errors_accepted) flags |= InternetFlag::ignore_cert_cn_invalid | InternetFlag::ignore_cert_date_invalid;
  }
  InternetHandle request =
      http_open_request(m_connection.get(), "POST", m_path, {"application/octet-stream"}, flags);
  check(request != nullptr);
  if (m_request_timeout > 0) {
    const auto timeout = static_cast<std::uint32_t>(m_request_timeout);
    internet_set_option(request.get(), InternetOption::receive_timeout, timeout);
    // Each timeout is set on both the request and the connection handle.
    internet_set_option(m_connection.get(), InternetOption::receive_timeout, timeout);
    internet_set_option(request.get(), InternetOption::send_timeout, timeout);
    internet_set_option(m_connection.get(), InternetOption::send_timeout, timeout);
  }
  internet_set_option(m_connection.get(), InternetOption::error_mask, error_mask_combined_sec_cert);
  internet_set_option(request.get(), InternetOption::max_reply_size, m_max_reply_size);
  if (!m_trusted_ca_file.empty())  // also for http: an https proxy may lie on the way
    check(internet_set_option(request.get(), InternetOption::trusted_ca_file, m_trusted_ca_file));

  // A memory stream is sent from its own block.
  TMemoryStream copy;
  // A memory stream is sent from its own memory; any other stream is first copied into one.
  auto* body = dynamic_cast<TMemoryStream*>(&aRequest);
  if (!body) {
    copy.CopyFrom(aRequest, 0);
    body = &copy;
  }
  // The first send carries the dispatch's lines and any set since; a resend adds only new ones,
  // the request keeps those it was given.
  std::string headers = std::exchange(m_pending_headers, std::string());
  // Outside a dispatch only the pending lines are sent. Inside one they are also added to the
  // dispatch's lines: "A: 1" plus a later "B: 2" sends "A: 1\r\nB: 2" and keeps both.
  if (m_dispatch_headers) {
    if (!headers.empty()) {
      if (!m_dispatch_headers->empty()) *m_dispatch_headers += "\r\n";
      *m_dispatch_headers += headers;
    }
    headers = *m_dispatch_headers;
  }
  // Even a successful send goes through the error dialog; answer 0 ends the loop, force_retry
  // sends again, and cancelled goes to Abort.
  for (;;) {
    std::uint32_t answer;
    if (http_send_request(request.get(), headers, body->Memory(), static_cast<std::size_t>(body->Size()))) {
      answer = internet_error_dlg(request.get(), last_error(), dialog_flags);
    } else {
      const std::uint32_t error = last_error();
      if (is_certificate_error(error)) {
        answer = handle_certificate_error(request.get(), error);
      } else if (error == InternetError::client_auth_cert_needed) {
        answer = internet_error_dlg(request.get(), error, dialog_flags);
      } else {
        check(false);
        raise_os_error(error);  // a failure without a code: never an empty message
      }
    }
    if (answer == 0) break;
    if (answer == InternetError::cancelled) Abort();
    // A resend carries only the lines set since the last send.
    headers = std::exchange(m_pending_headers, std::string());
  }
  NotifyProgress(ptDone, pdSending, 0, request_size);
  return request;
}

// Revocation failures always ask. Other certificate errors ask only until accepted once.
// Acceptance adds ignore flags to the request's security flags and returns force_retry, so the
// send loop resends. Dialog answers of 0 or force_retry count as yes.
std::uint32_t TROWinInetHTTPChannel::handle_certificate_error(InternetObject* request, std::uint32_t error) {
  const bool revocation = error == InternetError::sec_cert_rev_failed;
  const auto ask = [&] {
    const std::uint32_t d = internet_error_dlg(request, error, dialog_flags);
    return d == 0 || d == InternetError::force_retry;
  };
  const bool accepted = revocation || !m_certificate_errors_accepted ? ask() : true;
  if (accepted) {
    std::uint32_t security = 0;
    internet_query_option(request, InternetOption::security_flags, security);
    security |= revocation ? SecurityFlag::ignore_revocation
                           : SecurityFlag::ignore_cert_cn_invalid | SecurityFlag::ignore_cert_date_invalid |
                                 SecurityFlag::ignore_unknown_ca;
    internet_set_option(request, InternetOption::security_flags, security);
  }
  // A refusal withdraws an earlier acceptance; revocation answers never change it.
  if (!revocation) m_certificate_errors_accepted = accepted;
  return accepted ? InternetError::force_retry : InternetError::cancelled;
}

void TROWinInetHTTPChannel::read_response(InternetObject* request, TStream& aResponse) {
  std::uint32_t status = 0;
  if (!http_query_info(request, HttpQuery::status_code | HttpQuery::flag_number, status)) raise_os_error(last_error());
  if (status == 0) {
    // Nothing came back: a failure, never an empty reply.
    set_last_error(InternetError::invalid_server_response);
    check(false);
  }
  // Status 500 goes on to be read like a success. If the status text cannot be read, the body is
  // read anyway.
  if (status >= 300 && status != 500) {
    std::string text;
    if (http_query_info(request, HttpQuery::status_text, text))
      throw EROException(format("%s (%d)", {text, status}));
  }
  std::uint32_t length = 0;
  if (!http_query_info(request, HttpQuery::content_length | HttpQuery::flag_number, length)) {
    // A missing Content-Length is no failure: the length counts as 0 and the last error is
    // cleared, so the read loop does not see it.
    if (last_error() != InternetError::header_not_found) raise_os_error(last_error());
    length = 0;
    set_last_error(0);
  }
  const std::int32_t total_expected = clamp32(length);
  NotifyProgress(ptStart, pdReceiving, 0, total_expected);
  std::int64_t total = 0;
  for (;;) {
    std::uint32_t available = 0;
    // io_pending is polled once a millisecond; any other failure goes to check.
    while (!internet_query_data_available(request, available)) {
      if (last_error() != InternetError::io_pending) check(false);
      sleep_a_millisecond();
    }
    // One byte more, so that a buffer exists even when available is 0.
    auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(available) + 1);
    std::uint32_t read = 0;
    while (!internet_read_file(request, buffer.get(), available, read)) {
      if (last_error() != InternetError::io_pending) break;
      sleep_a_millisecond();
    }
    const std::uint32_t error = last_error();
    // Only codes in the layer's range raise here.
    if (error >= InternetError::first && error <= InternetError::last) check(false);
    aResponse.WriteBuffer(buffer.get(), read);
    total += read;
    NotifyProgress(ptInProgress, pdReceiving, clamp32(total), total_expected);
    // A read of zero bytes marks the end of the body, after the empty write and a last progress
    // notice.
    if (read == 0) break;
  }
  // Rewound so the caller reads the reply from its start.
  aResponse.SetPosition(0);
  NotifyProgress(ptDone, pdReceiving, 0, 0);
}

}  // namespace rpc
