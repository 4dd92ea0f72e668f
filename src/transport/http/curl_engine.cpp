// The libcurl engine. Each send runs one whole transfer on a multi handle of its own, so that this
// file can watch for a server that stops moving bytes; connections are kept in the session's share
// and reused by its later requests.
#include "transport/http/curl_engine.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "runtime/class_info.h"
#include "transport/http/curl_errors.h"
#include "transport/http/curl_library.h"
#include "transport/http/tls_checks.h"

namespace rpc {

namespace {

// libcurl's objects, freed by the loaded library's own functions.
template <class Object, auto cleanup>
struct Release {
  const CurlLibrary* curl;
  void operator()(Object* object) const noexcept { (curl->*cleanup)(object); }
};
using CurlEasy = std::unique_ptr<CURL, Release<CURL, &CurlLibrary::easy_cleanup>>;
using CurlMulti = std::unique_ptr<CURLM, Release<CURLM, &CurlLibrary::multi_cleanup>>;
using CurlList = std::unique_ptr<curl_slist, Release<curl_slist, &CurlLibrary::slist_free_all>>;

bool append(const CurlLibrary& curl, CurlList& list, const std::string& line) {
  curl_slist* longer = curl.slist_append(list.get(), line.c_str());
  if (!longer) return false;
  (void)list.release();  // now the head of the longer list
  list.reset(longer);
  return true;
}

// State the libcurl callbacks write into. Callbacks are C: they catch everything and leave a
// code here instead.
struct Transfer {
  Reply reply;
  std::uint32_t limit = default_max_reply_size;
  std::uint32_t failure = 0;
};

void parse_status_line(std::string_view line, Reply& reply) {
  // "HTTP/1.1 404 Not Found": the reason is everything after the code and one blank.
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return;
  const std::string_view rest = line.substr(blank + 1);
  if (rest.size() < 3 || !std::all_of(rest.begin(), rest.begin() + 3,
                                       [](char c) { return c >= '0' && c <= '9'; }))
    return;
  reply.status = std::uint32_t((rest[0] - '0') * 100 + (rest[1] - '0') * 10 + (rest[2] - '0'));
  if (rest.size() > 3 && rest[3] == ' ') reply.reason = rest.substr(4);
}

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
      reply.complete_headers = reply.status >= 200;
      if (reply.complete_headers && reply.content_length &&
          *reply.content_length > transfer.limit) {
        transfer.failure = InternetError::reply_too_large;
        return 0;
      }
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
      if (SameTextAscii(line.substr(0, colon), "Content-Length")) {
        const std::string_view value = trim_blanks(line.substr(colon + 1));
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

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  try {
    std::string& body = transfer.reply.body;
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

curl_off_t bytes_moved(const CurlLibrary& curl, CURL* easy) {
  curl_off_t up = 0;
  curl_off_t down = 0;
  long headers = 0;
  curl.easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
  curl.easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
  curl.easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headers);
  return up + down + headers;
}

// Runs the transfer on easy, failing it with a timeout once the send or receive timeout passes
// without a byte moving. Returns the layer's code for how the transfer ended.
std::uint32_t run_transfer(const CurlLibrary& curl, CURL* easy, const Settings& settings,
                           std::size_t body_size, CertificateChecks& checks, Transfer& transfer) {
  CurlMulti multi(curl.multi_init(), {&curl});
  if (!multi.get() || curl.multi_add_handle(multi.get(), easy) != CURLM_OK)
    return InternetError::not_enough_memory;

  using Clock = std::chrono::steady_clock;
  auto last_progress = Clock::now();
  curl_off_t moved = 0;
  std::uint32_t result = 0;
  for (;;) {
    int running = 0;
    if (curl.multi_perform(multi.get(), &running) != CURLM_OK) {
      result = InternetError::internal_error;
      break;
    }
    if (running == 0) {
      int queued = 0;
      CURLcode code = CURLE_OK;
      while (CURLMsg* message = curl.multi_info_read(multi.get(), &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
          code = message->data.result;
      result = transfer.failure != 0 ? transfer.failure
                                     : internet_error_from_curl(code, checks.failure);
      break;
    }
    const auto now = Clock::now();
    if (const curl_off_t m = bytes_moved(curl, easy); m != moved) {
      moved = m;
      last_progress = now;
    }
    curl_off_t uploaded = 0;
    curl.easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    const std::uint32_t limit = std::uint64_t(uploaded) < body_size ? settings.send_timeout
                                                                    : settings.receive_timeout;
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
    if (curl.multi_poll(multi.get(), nullptr, 0, wait_ms, nullptr) != CURLM_OK) {
      result = InternetError::internal_error;
      break;
    }
  }
  curl.multi_remove_handle(multi.get(), easy);
  return result;
}

std::string url_of(const Exchange& exchange) {
  std::string url = exchange.secure ? "https://" : "http://";
  url += bracketed_host(exchange.host);
  url += ":" + std::to_string(exchange.port);
  url += exchange.object;
  return url;
}

}  // namespace

struct CurlEngine::Share {
  std::unique_ptr<CURLSH, Release<CURLSH, &CurlLibrary::share_cleanup>> share;
};

CurlEngine::CurlEngine() = default;
CurlEngine::~CurlEngine() = default;

std::uint32_t CurlEngine::perform(const Exchange& exchange, const CurlSettings& session,
                                  Reply& reply) {
  const CurlLibrary* library = curl_library();
  if (!library) return InternetError::library_not_loaded;
  const CurlLibrary& curl = *library;
  if (!m_share) {
    auto share = std::make_unique<Share>(Share{{curl.share_init(), {&curl}}});
    if (!share->share) return InternetError::not_enough_memory;
    curl.share_setopt(share->share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl.share_setopt(share->share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    m_share = std::move(share);
  }
  CurlEasy easy(curl.easy_init(), {&curl});
  if (!easy.get()) return InternetError::not_enough_memory;
  CURL* e = easy.get();
  const Settings& settings = exchange.settings;

  // Drop what libcurl would add on its own: the request carries exactly the accept types, the
  // caller's lines and what HTTP/1.1 needs. libcurl takes "name:" with nothing after it as "drop
  // this header", so an empty value is written "name;".
  CurlList headers(nullptr, {&curl});
  bool listed = append(curl, headers, exchange.accept.empty() ? "Accept:" : "Accept: " + exchange.accept) &&
                append(curl, headers, "Expect:");
  if (!names_header(exchange, "Content-Type")) listed = listed && append(curl, headers, "Content-Type:");
  for (const HeaderLine& line : exchange.headers)
    listed = listed && append(curl, headers, line.value.empty() ? line.name + ";" : line.name + ": " + line.value);
  if (!listed) return InternetError::not_enough_memory;

  Transfer transfer;
  transfer.limit = settings.max_reply_size;
  CertificateChecks checks{.security_flags = exchange.security_flags};

  const std::string url = url_of(exchange);
  curl.easy_setopt(e, CURLOPT_URL, url.c_str());
  curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
  curl.easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
  curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(e, CURLOPT_SHARE, m_share->share.get());
  curl.easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  if (!exchange.agent.empty()) curl.easy_setopt(e, CURLOPT_USERAGENT, exchange.agent.c_str());
  if (exchange.verb == "GET" && exchange.body_size == 0) {
    curl.easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    curl.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(exchange.body_size));
    curl.easy_setopt(e, CURLOPT_POSTFIELDS, exchange.body_size ? exchange.body : "");
    if (exchange.verb != "POST") curl.easy_setopt(e, CURLOPT_CUSTOMREQUEST, exchange.verb.c_str());
  }
  if (!exchange.user.empty()) {
    curl.easy_setopt(e, CURLOPT_USERNAME, exchange.user.c_str());
    curl.easy_setopt(e, CURLOPT_PASSWORD, exchange.password.c_str());
    curl.easy_setopt(e, CURLOPT_HTTPAUTH, long(CURLAUTH_ANY));
  }
  // An empty text keeps libcurl from reading the environment on its own.
  curl.easy_setopt(e, CURLOPT_PROXY, (exchange.secure ? session.https_proxy : session.http_proxy).c_str());
  curl.easy_setopt(e, CURLOPT_NOPROXY, session.bypass.c_str());
  curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(settings.connect_timeout));
  // One list of authorities for every TLS connection of the request: the server's and that of
  // an https proxy, which libcurl would otherwise check against the system's list.
  const std::string& ca_file = settings.trusted_ca_file.empty() ? session.ca_file : settings.trusted_ca_file;
  if (!ca_file.empty()) curl.easy_setopt(e, CURLOPT_PROXY_CAINFO, ca_file.c_str());
  if (exchange.secure) {
    apply_certificate_checks(curl, e, checks);
    if (!ca_file.empty()) curl.easy_setopt(e, CURLOPT_CAINFO, ca_file.c_str());
  }
  // A connection whose checks were relaxed, or that the caller did not ask to keep, is not left
  // for later requests.
  if (!exchange.keep_connection || (exchange.secure && exchange.security_flags != 0))
    curl.easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
  curl.easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl.easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl.easy_setopt(e, CURLOPT_WRITEDATA, &transfer);

  std::uint32_t result = run_transfer(curl, e, settings, exchange.body_size, checks, transfer);
  // libcurl takes a connection closed in the middle of the headers for their end.
  if (result == 0 && !transfer.reply.complete_headers) result = InternetError::invalid_server_response;
  reply = std::move(transfer.reply);
  return result;
}

}  // namespace rpc
