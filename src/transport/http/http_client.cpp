// The internet-client layer on libcurl. Each send runs one whole transfer on a multi handle of its
// own, so that this file can watch for a server that stops moving bytes; connections are kept in
// the session's share and reused by its later requests.
#include "transport/http/http_client.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>

#include <curl/curl.h>

#include "runtime/class_info.h"
#include "transport/http/curl_errors.h"
#include "transport/http/tls_checks.h"

namespace rpc {

namespace {

// The most internet_query_data_available reports at once: with 100000 body bytes left it answers
// 65536, and the caller reads in pieces of that size.
constexpr std::uint32_t largest_piece = 64 * 1024;

// Every successful public call ends here, so the thread's last error reads 0 after it.
bool succeed() {
  set_last_error(InternetError::success);
  return true;
}

bool fail(std::uint32_t code) {
  set_last_error(code);
  return false;
}

// The empty handle that a failed open or connect returns, with the code left as the thread's last
// error.
InternetHandle fail_handle(std::uint32_t code) {
  set_last_error(code);
  return {};
}

// curl_global_init runs once per process, even when several threads open sessions at the same
// time; internet_open and perform both call this before touching libcurl.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The explicit length 3 puts NUL in the set, since the literal would otherwise end before it.
// These texts go into headers or libcurl options, where a break would start a new line.
bool has_line_breaks(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A blank or control byte in a host or path would end or extend the URL.
bool has_blanks_or_controls(std::string_view text) {
  // 0x20 and below covers the space and every C0 control byte; 0x7F is DEL.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

// Strips only spaces and tabs, the blanks allowed around a header value; CR and LF are dealt with
// by the callers.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The first of the two variables that is set and not empty.
std::string environment(const char* first, const char* second) {
  // A variable set to an empty text counts as unset: with http_proxy="" and HTTP_PROXY set, the
  // upper-case value is used.
  for (const char* name : {first, second})
    if (const char* value = std::getenv(name); value && *value) return value;
  return {};
}

// These deleters let unique_ptr call the libcurl cleanup that matches each kind of handle.
struct CurlShareDeleter {
  void operator()(CURLSH* share) const noexcept { curl_share_cleanup(share); }
};
struct CurlEasyDeleter {
  void operator()(CURL* easy) const noexcept { curl_easy_cleanup(easy); }
};
struct CurlMultiDeleter {
  void operator()(CURLM* multi) const noexcept { curl_multi_cleanup(multi); }
};
struct CurlListDeleter {
  void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// What a session hands down to its connections and their requests. Shared, so that closing the
// session first leaves its children working.
struct SessionCore {
  // Sent as User-Agent; when empty, perform sets no agent at all.
  std::string agent;
  // Set by InternetOpenType::direct; apply_proxy then passes an empty proxy whatever the other
  // fields hold.
  bool direct = false;
  std::string http_proxy;
  std::string https_proxy;
  // Comma-separated host list handed to CURLOPT_NOPROXY.
  std::string bypass;
  // The authorities to trust when a request names none, as the curl program finds them.
  std::string ca_file;
  // Shares connections and the DNS cache among the easy handles of every request of the session;
  // it lives as long as the last object holding this core.
  std::unique_ptr<CURLSH, CurlShareDeleter> share;
};

// Copied down when a child is made: a connection takes its session's values, a request its
// connection's. An option set later therefore reaches only children made afterwards. A send or
// receive timeout of 0 means no idle limit.
struct Settings {
  std::uint32_t connect_timeout = 60000;
  std::uint32_t send_timeout = 30000;
  std::uint32_t receive_timeout = 30000;
  std::uint32_t error_mask = 0;
  std::uint32_t max_reply_size = default_max_reply_size;
  std::string trusted_ca_file;
};

// The reply of the last send; queries and reads are served from it alone.
struct Reply {
  std::uint32_t status = 0;
  std::string reason;
  // Absent when the header is missing or is not 1 to 19 plain digits.
  std::optional<std::uint64_t> content_length;
  bool complete_headers = false;  // a final (non-1xx) status line and its headers have arrived
  std::string body;
  // Bytes already handed out by internet_read_file; body.size() minus this is what is left to
  // read.
  std::size_t read_offset = 0;
  std::uint32_t body_error = 0;  // how the body ended, reported once its bytes are read
};

}  // namespace

// Common base of the three handle kinds. The kind tag lets `as` check a handle before its
// static_cast, and the shared core keeps the session's state alive after the session handle is
// closed.
class InternetObject {
public:
  enum class Kind { session, connection, request };

  InternetObject(Kind kind, std::shared_ptr<const SessionCore> core, Settings settings)
      : m_kind(kind), m_core(std::move(core)), m_settings(std::move(settings)) {}
  virtual ~InternetObject() = default;

  Kind kind() const { return m_kind; }
  const std::shared_ptr<const SessionCore>& core() const { return m_core; }
  Settings& settings() { return m_settings; }

private:
  Kind m_kind;
  std::shared_ptr<const SessionCore> m_core;
  Settings m_settings;
};

// Deletes through the virtual destructor, so each derived object is destroyed whole.
void InternetObjectCloser::operator()(InternetObject* object) const noexcept { delete object; }

namespace {

class Session final : public InternetObject {
public:
  explicit Session(std::shared_ptr<const SessionCore> core)
      : InternetObject(Kind::session, std::move(core), Settings{}) {}
};

struct Target {
  std::string host;
  // 0 stands for the scheme's default port, chosen in http_open_request.
  std::uint16_t port = 0;
  std::string user;
  std::string password;
};

class Connection final : public InternetObject {
public:
  // Takes the session's core and a copy of its current settings.
  Connection(InternetObject& session, Target where)
      : InternetObject(Kind::connection, session.core(), session.settings()),
        target(std::move(where)) {}

  const Target target;
};

struct RequestSetup {
  std::string verb;
  std::string url;
  std::string accept;  // the Accept header's value, empty for none
  std::uint32_t flags = 0;
};

class Request final : public InternetObject {
public:
  // Only the two certificate-ignoring bits of the open flags are kept; their values match those of
  // SecurityFlag (0x1000 and 0x2000), so they carry over unchanged.
  Request(Connection& connection, RequestSetup how)
      : InternetObject(Kind::request, connection.core(), connection.settings()),
        user(connection.target.user), password(connection.target.password),
        setup(std::move(how)),
        security_flags(setup.flags & (SecurityFlag::ignore_cert_cn_invalid |
                                      SecurityFlag::ignore_cert_date_invalid)) {}

  bool secure() const { return (setup.flags & InternetFlag::secure) != 0; }

  const std::string user;
  const std::string password;
  const RequestSetup setup;
  // Starts from the open flags and may be replaced whole by internet_set_option.
  std::uint32_t security_flags;
  std::vector<std::string> header_lines;  // curl's form, gathered over all sends
  // True only after a send that received a final status and its headers; queries and reads require
  // it.
  bool sent = false;
  Reply reply;
};

// A null handle fails with invalid_handle and a handle of another kind with incorrect_handle_type,
// each setting the last error.
template <class T>
T* as(InternetObject* object, InternetObject::Kind kind) {
  if (!object) {
    set_last_error(InternetError::invalid_handle);
    return nullptr;
  }
  if (object->kind() != kind) {
    set_last_error(InternetError::incorrect_handle_type);
    return nullptr;
  }
  return static_cast<T*>(object);
}

// Splits the caller's header text into lines and checks each is "name: value". curl takes
// "name:" with nothing after it as "drop this header", so an empty value is written "name;".
bool add_header_lines(std::string_view text, std::vector<std::string>& lines) {
  // Lines are gathered here first, so a bad line anywhere leaves the request's earlier lines
  // untouched.
  std::vector<std::string> added;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line needs no trailing LF.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines, such as the one after a final CR LF, are skipped.
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    // A line with no colon, with nothing before its colon, or holding a stray CR or NUL rejects
    // the whole text.
    if (colon == std::string_view::npos || colon == 0 ||
        line.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos)
      return false;
    const std::string_view name = line.substr(0, colon);
    // A semicolon in the name would be confused with the "name;" form written below.
    if (name.find_first_of(" \t;") != std::string_view::npos) return false;
    const std::string_view value = trim(line.substr(colon + 1));
    // "X-Trace:   " becomes "X-Trace;", and "Accept-Language:  en " becomes "Accept-Language: en".
    added.push_back(value.empty() ? std::string(name) + ";"
                                  : std::string(name) + ": " + std::string(value));
  }
  lines.insert(lines.end(), added.begin(), added.end());
  return true;
}

bool names_header(const std::vector<std::string>& lines, std::string_view name) {
  // Case-insensitive match of the name followed directly by ':' or ';'. "content-type: text/xml"
  // matches "Content-Type"; "Content-Types: x" does not, since its twelfth character is 's'.
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.size() > name.size() && (line[name.size()] == ':' || line[name.size()] == ';') &&
           SameTextAscii(std::string_view(line).substr(0, name.size()), name);
  });
}

// State the libcurl callbacks write into. Callbacks are C: they catch everything and leave a
// code here instead.
struct Transfer {
  // Filled by the callbacks and moved into the request when perform ends.
  Reply reply;
  std::uint32_t limit = default_max_reply_size;
  // A code set by a callback before it aborts the transfer; run_transfer reports it instead of
  // libcurl's own result.
  std::uint32_t failure = 0;
};

void parse_status_line(std::string_view line, Reply& reply) {
  // "HTTP/1.1 404 Not Found": the reason is everything after the code and one blank.
  const std::size_t blank = line.find(' ');
  // A line without a usable code leaves the status 0, so its headers never count as complete.
  if (blank == std::string_view::npos) return;
  const std::string_view rest = line.substr(blank + 1);
  if (rest.size() < 3 || !std::all_of(rest.begin(), rest.begin() + 3,
                                       [](char c) { return c >= '0' && c <= '9'; }))
    return;
  // "404" gives 4*100 + 0*10 + 4.
  reply.status = std::uint32_t((rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0'));
  if (rest.size() > 3 && rest[3] == ' ') reply.reason = rest.substr(4);
}

// libcurl calls this once per header line, including the status line and the blank line that ends
// each response. Returning fewer bytes than it was given aborts the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  try {
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    Reply& reply = transfer.reply;
    if (line.substr(0, 5) == "HTTP/") {
      // Each response starts afresh: an interim 100, or a challenge that curl answers itself.
      reply = Reply{};
      parse_status_line(line, reply);
    } else if (line.empty()) {
      // After an interim 1xx response this stays false, so the headers of the response that
      // follows are still awaited.
      reply.complete_headers = reply.status >= 200;
      // A reply that announces more than the limit is refused before its body arrives:
      // Content-Length 100000000 against 67108864 fails at once.
      if (reply.complete_headers && reply.content_length &&
          *reply.content_length > transfer.limit) {
        transfer.failure = InternetError::reply_too_large;
        return 0;
      }
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
      if (SameTextAscii(line.substr(0, colon), "Content-Length")) {
        const std::string_view value = trim(line.substr(colon + 1));
        // At most 19 digits keeps n within 64 bits, whose largest value has 20.
        if (!value.empty() && value.size() <= 19 &&
            std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
          std::uint64_t n = 0;
          for (char c : value) n = n * 10 + std::uint64_t(c - '0');
          reply.content_length = n;
        }
      }
    }
    return bytes;
  } catch (...) {
    transfer.failure = InternetError::not_enough_memory;
    return 0;
  }
}

// Keeps the body in memory up to transfer.limit.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  try {
    std::string& body = transfer.reply.body;
    // The min keeps the subtraction from wrapping. With a limit of 10, 8 bytes held and 5
    // arriving, room is 2: two bytes are kept and the transfer fails.
    const std::size_t room = transfer.limit - std::min<std::size_t>(transfer.limit, body.size());
    // What fits is kept, so that the bytes before the limit can still be read.
    body.append(data, std::min(bytes, room));
    if (bytes > room) {
      transfer.failure = InternetError::reply_too_large;
      return 0;
    }
    return bytes;
  } catch (...) {
    // Reported by a read of the body, which only failures in the layer's range may end.
    transfer.failure = InternetError::reply_too_large;
    return 0;
  }
}

// Upload, download and header bytes together; any change between two turns of the loop counts as
// progress.
curl_off_t bytes_moved(CURL* easy) {
  curl_off_t up = 0;
  curl_off_t down = 0;
  long headers = 0;
  curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
  curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
  curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headers);
  return up + down + headers;
}

// Runs the transfer on easy, failing it with a timeout once the send or receive timeout passes
// without a byte moving. Returns the layer's code for how the transfer ended.
std::uint32_t run_transfer(CURL* easy, const Settings& settings, std::size_t body_size,
                           CertificateChecks& checks, Transfer& transfer) {
  // A multi handle of its own lets the loop below check for idleness between turns while libcurl
  // does the work.
  CurlMulti multi(curl_multi_init());
  if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK)
    return InternetError::not_enough_memory;

  using Clock = std::chrono::steady_clock;
  auto last_progress = Clock::now();
  curl_off_t moved = 0;
  std::uint32_t result = 0;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = InternetError::internal_error;
      break;
    }
    // With no running transfer left, the finished easy handle's result is taken from the message
    // queue.
    if (running == 0) {
      int queued = 0;
      CURLcode code = CURLE_OK;
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
          code = message->data.result;
      // A callback's code wins over libcurl's, which after an aborted callback would only report a
      // write error.
      result = transfer.failure != 0 ? transfer.failure
                                     : internet_error_from_curl(code, checks.failure);
      break;
    }
    const auto now = Clock::now();
    if (const curl_off_t m = bytes_moved(easy); m != moved) {
      moved = m;
      last_progress = now;
    }
    curl_off_t uploaded = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    // The send timeout applies while body bytes remain to upload and the receive timeout after.
    // With a 1000-byte body of which 400 are sent, the send timeout holds.
    const std::uint32_t limit = std::uint64_t(uploaded) < body_size ? settings.send_timeout
                                                                    : settings.receive_timeout;
    // Waits up to a second, or only the time left before the limit: with a limit of 30000 and
    // 29500 ms idle, 500 ms.
    int wait_ms = 1000;
    if (limit > 0) {
      const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - last_progress);
      if (idle.count() >= limit) {
        result = InternetError::timeout;
        break;
      }
      wait_ms = int(std::min<std::int64_t>(wait_ms, limit - idle.count()));
    }
    // Wakes early on socket activity and on libcurl's own timers.
    if (curl_multi_poll(multi.get(), nullptr, 0, wait_ms, nullptr) != CURLM_OK) {
      result = InternetError::internal_error;
      break;
    }
  }
  // Detached here so the multi handle can be cleaned up on return while perform still owns the
  // easy handle.
  curl_multi_remove_handle(multi.get(), easy);
  return result;
}

void apply_proxy(CURL* easy, const SessionCore& core, bool secure) {
  const std::string& proxy = core.direct ? std::string() : secure ? core.https_proxy
                                                                  : core.http_proxy;
  // An empty text keeps libcurl from reading the environment on its own.
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
  // Hosts from the bypass list are reached without the proxy.
  curl_easy_setopt(easy, CURLOPT_NOPROXY, core.bypass.c_str());
}

// Builds a fresh easy handle for every send; reuse of connections comes only from the session's
// share.
bool perform(Request& request, const void* body, std::size_t body_size) {
  init_curl_once();
  CurlEasy easy(curl_easy_init());
  if (!easy) return fail(InternetError::not_enough_memory);
  CURL* e = easy.get();
  const SessionCore& core = *request.core();
  const Settings& settings = request.settings();

  CurlList headers;
  // curl_slist_append returns the list's head, or null on failure with the old list untouched.
  // Releasing before the reset keeps the list from being freed under its new owner.
  auto append = [&](const std::string& line) {
    curl_slist* list = curl_slist_append(headers.get(), line.c_str());
    if (!list) return false;
    (void)headers.release();
    headers.reset(list);
    return true;
  };
  // Drop what libcurl would add on its own: the request carries exactly the accept types, the
  // caller's lines and what HTTP/1.1 needs.
  bool listed = append(request.setup.accept.empty() ? "Accept:" : "Accept: " + request.setup.accept) &&
                append("Expect:");
  // libcurl would add a form content type to a body unless the caller named one.
  if (!names_header(request.header_lines, "Content-Type")) listed = listed && append("Content-Type:");
  for (const std::string& line : request.header_lines) listed = listed && append(line);
  if (!listed) return fail(InternetError::not_enough_memory);

  Transfer transfer;
  transfer.limit = settings.max_reply_size;
  // apply_certificate_checks reads the flags; the failure it records is turned into this layer's
  // code by run_transfer.
  CertificateChecks checks{.security_flags = request.security_flags};

  curl_easy_setopt(e, CURLOPT_URL, request.setup.url.c_str());
  // Limits libcurl to these two schemes.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
  // Dot segments in the path are sent as given rather than collapsed.
  curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
  // Keeps libcurl from using signals, which would disturb a multi-threaded program.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_SHARE, core.share.get());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  if (!core.agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, core.agent.c_str());
  // A body is sent with its explicit size, so NUL bytes in it are kept; an empty body gets "" and
  // size 0.
  if (request.setup.verb == "GET" && body_size == 0) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body_size));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body_size ? body : "");
    // Only the method text changes; the body is still sent as set above.
    if (request.setup.verb != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.setup.verb.c_str());
  }
  if (!request.user.empty()) {
    curl_easy_setopt(e, CURLOPT_USERNAME, request.user.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, request.password.c_str());
    // libcurl picks among the schemes that the server offers.
    curl_easy_setopt(e, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
  }
  apply_proxy(e, core, request.secure());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(settings.connect_timeout));
  // One list of authorities for every TLS connection of the request: the server's and that of
  // an https proxy, which libcurl would otherwise check against the system's list.
  const std::string& ca_file = settings.trusted_ca_file.empty() ? core.ca_file : settings.trusted_ca_file;
  if (!ca_file.empty()) curl_easy_setopt(e, CURLOPT_PROXY_CAINFO, ca_file.c_str());
  if (request.secure()) {
    apply_certificate_checks(e, checks);
    if (!ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, ca_file.c_str());
  }
  // A connection whose checks were relaxed, or that the caller did not ask to keep, is not left
  // for later requests.
  if ((request.setup.flags & InternetFlag::keep_connection) == 0 ||
      (request.secure() && request.security_flags != 0))
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  // Both callbacks write into the same Transfer, which outlives the transfer run below.
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);

  std::uint32_t result = run_transfer(e, settings, body_size, checks, transfer);
  Reply& reply = transfer.reply;
  // libcurl takes a connection closed in the middle of the headers for their end.
  if (result == 0 && !reply.complete_headers) result = InternetError::invalid_server_response;
  // Without complete headers the request returns to the unsent state, so queries and reads fail
  // with incorrect_handle_state.
  if (result != 0 && !reply.complete_headers) {
    request.sent = false;
    request.reply = Reply{};
    return fail(result);
  }
  // The status and headers arrived: the caller can see them, and meets the failure, if any,
  // when it has read the body bytes that came before it.
  reply.body_error = result;
  request.reply = std::move(reply);
  request.sent = true;
  return succeed();
}

// A request whose last send did not reach its headers is refused with incorrect_handle_state.
Request* sent_request(InternetObject* object) {
  auto* request = as<Request>(object, InternetObject::Kind::request);
  if (request && !request->sent) {
    set_last_error(InternetError::incorrect_handle_state);
    return nullptr;
  }
  return request;
}

}  // namespace

InternetHandle internet_open(std::string_view agent, std::uint32_t access_type,
                             std::string_view proxy, std::string_view proxy_bypass) {
  // A line break in these would split a header or a proxy option.
  if (has_line_breaks(agent) || has_line_breaks(proxy) || has_line_breaks(proxy_bypass))
    return fail_handle(InternetError::invalid_parameter);
  init_curl_once();
  try {
    auto core = std::make_shared<SessionCore>();
    core->agent = agent;
    // Read whatever the access type, for the https requests of the session that name no file.
    core->ca_file = environment("CURL_CA_BUNDLE", "SSL_CERT_FILE");
    switch (access_type) {
      case InternetOpenType::preconfig:
        core->http_proxy = environment("http_proxy", "HTTP_PROXY");
        core->https_proxy = environment("https_proxy", "HTTPS_PROXY");
        core->bypass = environment("no_proxy", "NO_PROXY");
        break;
      case InternetOpenType::direct:
        core->direct = true;
        break;
      case InternetOpenType::proxy:
        if (proxy.empty()) return fail_handle(InternetError::invalid_parameter);
        // The same proxy serves both schemes.
        core->http_proxy = core->https_proxy = proxy;
        // The bypass list may be separated by blanks or semicolons; libcurl wants commas.
        core->bypass = proxy_bypass;
        // "a.local;b.local c" becomes "a.local,b.local,c".
        std::replace_if(core->bypass.begin(), core->bypass.end(),
                        [](char c) { return c == ';' || c == ' '; }, ',');
        break;
      default:
        return fail_handle(InternetError::invalid_parameter);
    }
    core->share.reset(curl_share_init());
    if (!core->share) return fail_handle(InternetError::not_enough_memory);
    // Connections and the DNS cache are shared between the session's requests.
    curl_share_setopt(core->share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(core->share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    InternetHandle session(new Session(std::move(core)));
    set_last_error(InternetError::success);
    return session;
  } catch (const std::bad_alloc&) {
    return fail_handle(InternetError::not_enough_memory);
  }
}

// Always succeeds with 0.
std::uint32_t internet_attempt_connect() {
  set_last_error(InternetError::success);
  return 0;
}

InternetHandle internet_connect(InternetObject* session, std::string_view host, std::uint16_t port,
                                std::string_view user_name, std::string_view password) {
  auto* s = as<Session>(session, InternetObject::Kind::session);
  if (!s) return {};
  // The host goes into a URL: anything that would end or extend the authority is refused.
  if (host.empty() || host.find_first_of("/?#@\\") != std::string_view::npos ||
      has_blanks_or_controls(host))
    return fail_handle(InternetError::invalid_url);
  if (has_line_breaks(user_name) || has_line_breaks(password))
    return fail_handle(InternetError::invalid_parameter);
  try {
    // The connection copies the session's current settings and keeps its own copy of the user name
    // and password.
    InternetHandle connection(new Connection(
        *s, Target{std::string(host), port, std::string(user_name), std::string(password)}));
    set_last_error(InternetError::success);
    return connection;
  } catch (const std::bad_alloc&) {
    return fail_handle(InternetError::not_enough_memory);
  }
}

InternetHandle http_open_request(InternetObject* connection, std::string_view verb,
                                 std::string_view object,
                                 const std::vector<std::string>& accept_types,
                                 std::uint32_t flags) {
  auto* c = as<Connection>(connection, InternetObject::Kind::connection);
  if (!c) return {};
  // An empty verb means GET.
  if (verb.empty()) verb = "GET";
  // Only upper-case letters are accepted: "get" or "M-SEARCH" fail.
  if (!std::all_of(verb.begin(), verb.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; }))
    return fail_handle(InternetError::invalid_parameter);
  if (has_blanks_or_controls(object)) return fail_handle(InternetError::invalid_url);
  try {
    std::string accept;
    for (const std::string& type : accept_types) {
      // A comma would split a type in the joined header. {"text/xml", "", "application/json"}
      // gives "text/xml, application/json".
      if (has_line_breaks(type) || type.find(',') != std::string::npos)
        return fail_handle(InternetError::invalid_parameter);
      if (type.empty()) continue;
      if (!accept.empty()) accept += ", ";
      accept += type;
    }
    const bool secure = (flags & InternetFlag::secure) != 0;
    const Target& target = c->target;
    // Port 0 takes the scheme's default, 443 or 80.
    const std::uint16_t port = target.port != 0 ? target.port : secure ? 443 : 80;
    const bool ipv6 = target.host.find(':') != std::string::npos;
    std::string url = secure ? "https://" : "http://";
    url += ipv6 ? "[" + target.host + "]" : target.host;
    url += ":" + std::to_string(port);
    if (object.empty() || object.front() != '/') url += '/';
    url += object;
    InternetHandle request(new Request(
        *c, RequestSetup{std::string(verb), std::move(url), std::move(accept), flags}));
    set_last_error(InternetError::success);
    return request;
  } catch (const std::bad_alloc&) {
    return fail_handle(InternetError::not_enough_memory);
  }
}

// Handles of any kind take the general options, into their own copy of the settings; children
// already made keep theirs.
bool internet_set_option(InternetObject* object, std::uint32_t option, std::uint32_t value) {
  if (!object) return fail(InternetError::invalid_handle);
  Settings& settings = object->settings();
  switch (option) {
    case InternetOption::connect_timeout:
      settings.connect_timeout = value;
      break;
    case InternetOption::send_timeout:
      settings.send_timeout = value;
      break;
    case InternetOption::receive_timeout:
      settings.receive_timeout = value;
      break;
    case InternetOption::error_mask:
      settings.error_mask = value;
      break;
    case InternetOption::max_reply_size:
      settings.max_reply_size = value;
      break;
    case InternetOption::security_flags: {
      auto* request = as<Request>(object, InternetObject::Kind::request);
      // `as` has already set the last error for a handle that is not a request.
      if (!request) return false;
      // Replaces the whole set, including bits beyond the two taken from the open flags, such as
      // ignore_unknown_ca.
      request->security_flags = value;
      break;
    }
    default:
      return fail(InternetError::invalid_parameter);
  }
  return succeed();
}

bool internet_set_option(InternetObject* object, std::uint32_t option, std::string_view value) {
  if (!object) return fail(InternetError::invalid_handle);
  // trusted_ca_file is the only text option.
  if (option != InternetOption::trusted_ca_file || has_line_breaks(value))
    return fail(InternetError::invalid_parameter);
  try {
    object->settings().trusted_ca_file = value;
  } catch (const std::bad_alloc&) {
    return fail(InternetError::not_enough_memory);
  }
  return succeed();
}

// Reads from the handle's own settings, so a child reports the values it copied, not its parent's
// current ones.
bool internet_query_option(InternetObject* object, std::uint32_t option, std::uint32_t& value) {
  if (!object) return fail(InternetError::invalid_handle);
  const Settings& settings = object->settings();
  switch (option) {
    case InternetOption::connect_timeout:
      value = settings.connect_timeout;
      break;
    case InternetOption::send_timeout:
      value = settings.send_timeout;
      break;
    case InternetOption::receive_timeout:
      value = settings.receive_timeout;
      break;
    case InternetOption::error_mask:
      value = settings.error_mask;
      break;
    case InternetOption::max_reply_size:
      value = settings.max_reply_size;
      break;
    case InternetOption::security_flags: {
      auto* request = as<Request>(object, InternetObject::Kind::request);
      if (!request) return false;
      value = request->security_flags;
      break;
    }
    default:
      return fail(InternetError::invalid_parameter);
  }
  return succeed();
}

bool http_send_request(InternetObject* request, std::string_view headers, const void* body,
                       std::size_t body_size) {
  auto* r = as<Request>(request, InternetObject::Kind::request);
  if (!r) return false;
  // A null body is allowed only with a size of 0.
  if (!body && body_size != 0) return fail(InternetError::invalid_parameter);
  try {
    // The new lines are stored before the transfer and stay even if it fails, so a repeated send
    // carries them too.
    if (!add_header_lines(headers, r->header_lines)) return fail(InternetError::invalid_header);
    return perform(*r, body, body_size);
  } catch (const std::bad_alloc&) {
    return fail(InternetError::not_enough_memory);
  }
}

// Leaves the last error at 0 whatever it answers.
std::uint32_t internet_error_dlg(InternetObject*, std::uint32_t error, std::uint32_t) {
  set_last_error(InternetError::success);
  if (is_certificate_error(error) || error == InternetError::client_auth_cert_needed)
    return InternetError::cancelled;
  return 0;
}

bool http_query_info(InternetObject* request, std::uint32_t level, std::uint32_t& number) {
  const Request* r = sent_request(request);
  if (!r) return false;
  // The flag_number bit is masked off, so a level with or without it is accepted.
  switch (level & ~HttpQuery::flag_number) {
    case HttpQuery::status_code:
      number = r->reply.status;
      return succeed();
    case HttpQuery::content_length:
      // The number was kept only when the header held 1 to 19 plain digits.
      if (!r->reply.content_length) return fail(InternetError::header_not_found);
      // More than four bytes can hold would be past the reply limit: it cannot be shown.
      if (*r->reply.content_length > 0xFFFFFFFFu) return fail(InternetError::reply_too_large);
      number = std::uint32_t(*r->reply.content_length);
      return succeed();
    default:
      return fail(InternetError::invalid_parameter);
  }
}

bool http_query_info(InternetObject* request, std::uint32_t level, std::string& text) {
  const Request* r = sent_request(request);
  if (!r) return false;
  try {
    switch (level & ~HttpQuery::flag_number) {
      case HttpQuery::status_text:
        text = r->reply.reason;
        return succeed();
      case HttpQuery::status_code:
      // Delegates to the number form, which checks the request again and sets the last error on
      // failure.
      case HttpQuery::content_length: {
        std::uint32_t number = 0;
        if (!http_query_info(request, level, number)) return false;
        text = std::to_string(number);
        return succeed();
      }
      default:
        return fail(InternetError::invalid_parameter);
    }
  } catch (const std::bad_alloc&) {
    return fail(InternetError::not_enough_memory);
  }
}

// Answers from the stored body; no bytes arrive after the send.
bool internet_query_data_available(InternetObject* request, std::uint32_t& available) {
  const Request* r = sent_request(request);
  if (!r) return false;
  const Reply& reply = r->reply;
  const std::size_t remaining = reply.body.size() - reply.read_offset;
  // A body that ended in an error fails only once its last byte is read. A 100 KiB body cut off as
  // too large gives 65536, then 36864, then the failure.
  if (remaining == 0 && reply.body_error != 0) return fail(reply.body_error);
  available = std::uint32_t(std::min<std::size_t>(remaining, largest_piece));
  return succeed();
}

bool internet_read_file(InternetObject* request, void* buffer, std::uint32_t size,
                        std::uint32_t& read) {
  // Cleared first, so every failing return leaves read at 0.
  read = 0;
  Request* r = sent_request(request);
  if (!r) return false;
  if (!buffer && size != 0) return fail(InternetError::invalid_parameter);
  Reply& reply = r->reply;
  const std::size_t remaining = reply.body.size() - reply.read_offset;
  if (remaining == 0 && reply.body_error != 0) return fail(reply.body_error);
  // With 10 bytes left and size 4, four are copied and the offset moves by four.
  read = std::uint32_t(std::min<std::size_t>(remaining, size));
  if (read != 0) std::memcpy(buffer, reply.body.data() + reply.read_offset, read);
  reply.read_offset += read;
  return succeed();
}

bool internet_close_handle(InternetHandle& handle) {
  // Destroying the object may leave the session's core alive while other children still hold it.
  if (!handle) return fail(InternetError::invalid_handle);
  handle.reset();
  return succeed();
}

}  // namespace rpc
