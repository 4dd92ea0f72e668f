// The handles of the internet-client layer on Linux. A send hands the whole request to one of two
// engines: plain http straight to the server without a login goes to the plain engine, the rest to
// libcurl; the reply comes back whole and the queries and reads are served from it.
#include "transport/http/http_client.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "transport/http/curl_engine.h"
#include "transport/http/curl_library.h"
#include "transport/http/exchange.h"
#include "transport/http/plain_engine.h"
#include "transport/http/proxy_bypass.h"

namespace rpc {

namespace {

constexpr std::uint32_t largest_piece = 64 * 1024;

bool succeed() {
  set_last_error(InternetError::success);
  return true;
}

bool fail(std::uint32_t code) {
  set_last_error(code);
  return false;
}

InternetHandle fail_handle(std::uint32_t code) {
  set_last_error(code);
  return {};
}

bool has_line_breaks(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// A blank or control byte in a host or path would end or extend the URL.
bool has_blanks_or_controls(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

// The first of the two variables that is set and not empty.
std::string environment(const char* first, const char* second) {
  for (const char* name : {first, second})
    if (const char* value = std::getenv(name); value && *value) return value;
  return {};
}

std::atomic<std::uint32_t> g_engine_choice{EngineChoice::automatic};

// What a session hands down to its connections and their requests. Shared, so that closing the
// session first leaves its children working.
struct SessionCore {
  std::string agent;
  CurlSettings curl_settings;  // no proxy texts for a direct session
  PlainEngine plain;
  CurlEngine curl;
};

}  // namespace

class InternetObject {
public:
  enum class Kind { session, connection, request };

  InternetObject(Kind kind, std::shared_ptr<SessionCore> core, Settings settings)
      : m_kind(kind), m_core(std::move(core)), m_settings(std::move(settings)) {}
  virtual ~InternetObject() = default;

  Kind kind() const { return m_kind; }
  const std::shared_ptr<SessionCore>& core() const { return m_core; }
  Settings& settings() { return m_settings; }

private:
  Kind m_kind;
  std::shared_ptr<SessionCore> m_core;
  Settings m_settings;
};

void InternetObjectCloser::operator()(InternetObject* object) const noexcept { delete object; }

namespace {

class Session final : public InternetObject {
public:
  explicit Session(std::shared_ptr<SessionCore> core)
      : InternetObject(Kind::session, std::move(core), Settings{}) {}
};

struct Target {
  std::string host;
  std::uint16_t port = 0;
  std::string user;
  std::string password;
};

class Connection final : public InternetObject {
public:
  Connection(InternetObject& session, Target where)
      : InternetObject(Kind::connection, session.core(), session.settings()),
        target(std::move(where)) {}

  const Target target;
};

struct RequestSetup {
  std::string verb;
  std::string object;  // starts with "/"
  std::string accept;  // the Accept header's value, empty for none
  std::uint32_t flags = 0;
};

class Request final : public InternetObject {
public:
  Request(Connection& connection, RequestSetup how)
      : InternetObject(Kind::request, connection.core(), connection.settings()),
        target(connection.target), setup(std::move(how)),
        security_flags(setup.flags & (SecurityFlag::ignore_cert_cn_invalid |
                                      SecurityFlag::ignore_cert_date_invalid)) {}

  bool secure() const { return (setup.flags & InternetFlag::secure) != 0; }

  const Target target;
  const RequestSetup setup;
  std::uint32_t security_flags;
  std::vector<HeaderLine> header_lines;  // gathered over all sends
  bool sent = false;
  Reply reply;
};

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

// Splits the caller's header text into lines and checks each is "name: value".
bool add_header_lines(std::string_view text, std::vector<HeaderLine>& lines) {
  std::vector<HeaderLine> added;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        line.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos)
      return false;
    const std::string_view name = line.substr(0, colon);
    if (name.find_first_of(" \t;") != std::string_view::npos) return false;
    added.push_back({std::string(name), std::string(trim_blanks(line.substr(colon + 1)))});
  }
  lines.insert(lines.end(), added.begin(), added.end());
  return true;
}

// The plain engine takes plain http that goes straight to the server and asks for no login;
// libcurl everything else.
bool goes_plain(const Exchange& exchange, const SessionCore& core) {
  if (g_engine_choice.load() != EngineChoice::automatic) return false;
  if (exchange.secure || !exchange.user.empty()) return false;
  const CurlSettings& settings = core.curl_settings;
  return settings.http_proxy.empty() || proxy_bypassed(exchange.host, settings.bypass);
}

bool perform(Request& request, const void* body, std::size_t body_size) {
  SessionCore& core = *request.core();
  const bool secure = request.secure();
  const Target& target = request.target;
  const Exchange exchange{
      .verb = request.setup.verb,
      .host = target.host,
      .port = target.port != 0 ? target.port : std::uint16_t(secure ? 443 : 80),
      .object = request.setup.object,
      .secure = secure,
      .accept = request.setup.accept,
      .agent = core.agent,
      .headers = request.header_lines,
      .keep_connection = (request.setup.flags & InternetFlag::keep_connection) != 0,
      .user = target.user,
      .password = target.password,
      .security_flags = request.security_flags,
      .body = body,
      .body_size = body_size,
      .settings = request.settings(),
  };
  Reply reply;
  const std::uint32_t result = goes_plain(exchange, core) ? core.plain.perform(exchange, reply)
                                                          : core.curl.perform(exchange, core.curl_settings, reply);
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
  if (has_line_breaks(agent) || has_line_breaks(proxy) || has_line_breaks(proxy_bypass))
    return fail_handle(InternetError::invalid_parameter);
  try {
    auto core = std::make_shared<SessionCore>();
    core->agent = agent;
    CurlSettings& settings = core->curl_settings;
    settings.ca_file = environment("CURL_CA_BUNDLE", "SSL_CERT_FILE");
    switch (access_type) {
      case InternetOpenType::preconfig:
        settings.http_proxy = environment("http_proxy", "HTTP_PROXY");
        settings.https_proxy = environment("https_proxy", "HTTPS_PROXY");
        settings.bypass = environment("no_proxy", "NO_PROXY");
        break;
      case InternetOpenType::direct:
        break;
      case InternetOpenType::proxy:
        if (proxy.empty()) return fail_handle(InternetError::invalid_parameter);
        settings.http_proxy = settings.https_proxy = proxy;
        // The bypass list may be separated by blanks or semicolons; libcurl wants commas.
        settings.bypass = proxy_bypass;
        std::replace_if(settings.bypass.begin(), settings.bypass.end(),
                        [](char c) { return c == ';' || c == ' '; }, ',');
        break;
      default:
        return fail_handle(InternetError::invalid_parameter);
    }
    InternetHandle session(new Session(std::move(core)));
    set_last_error(InternetError::success);
    return session;
  } catch (const std::bad_alloc&) {
    return fail_handle(InternetError::not_enough_memory);
  }
}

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
  if (verb.empty()) verb = "GET";
  if (!std::all_of(verb.begin(), verb.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; }))
    return fail_handle(InternetError::invalid_parameter);
  if (has_blanks_or_controls(object)) return fail_handle(InternetError::invalid_url);
  try {
    std::string accept;
    for (const std::string& type : accept_types) {
      if (has_line_breaks(type) || type.find(',') != std::string::npos)
        return fail_handle(InternetError::invalid_parameter);
      if (type.empty()) continue;
      if (!accept.empty()) accept += ", ";
      accept += type;
    }
    std::string target(object);
    if (target.empty() || target.front() != '/') target.insert(0, 1, '/');
    InternetHandle request(new Request(
        *c, RequestSetup{std::string(verb), std::move(target), std::move(accept), flags}));
    set_last_error(InternetError::success);
    return request;
  } catch (const std::bad_alloc&) {
    return fail_handle(InternetError::not_enough_memory);
  }
}

bool internet_set_option(InternetObject* object, std::uint32_t option, std::uint32_t value) {
  if (!object) {
    // Without a handle, the options of the whole process.
    if (option != InternetOption::engine) return fail(InternetError::invalid_handle);
    if (value != EngineChoice::automatic && value != EngineChoice::curl)
      return fail(InternetError::invalid_parameter);
    g_engine_choice.store(value);
    return succeed();
  }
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
      if (!request) return false;
      request->security_flags = value;
      break;
    }
    default:
      return fail(InternetError::invalid_parameter);
  }
  return succeed();
}

bool internet_set_option(InternetObject* object, std::uint32_t option, std::string_view value) {
  if (!object) {
    if (option != InternetOption::curl_library) return fail(InternetError::invalid_handle);
    if (value.find('\0') != std::string_view::npos) return fail(InternetError::invalid_parameter);
    try {
      set_curl_library_name(std::string(value).c_str());
    } catch (const std::bad_alloc&) {
      return fail(InternetError::not_enough_memory);
    }
    return succeed();
  }
  if (option != InternetOption::trusted_ca_file || has_line_breaks(value))
    return fail(InternetError::invalid_parameter);
  try {
    object->settings().trusted_ca_file = value;
  } catch (const std::bad_alloc&) {
    return fail(InternetError::not_enough_memory);
  }
  return succeed();
}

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
  if (!body && body_size != 0) return fail(InternetError::invalid_parameter);
  try {
    if (!add_header_lines(headers, r->header_lines)) return fail(InternetError::invalid_header);
    return perform(*r, body, body_size);
  } catch (const std::bad_alloc&) {
    return fail(InternetError::not_enough_memory);
  }
}

std::uint32_t internet_error_dlg(InternetObject*, std::uint32_t error, std::uint32_t) {
  set_last_error(InternetError::success);
  if (is_certificate_error(error) || error == InternetError::client_auth_cert_needed)
    return InternetError::cancelled;
  return 0;
}

bool http_query_info(InternetObject* request, std::uint32_t level, std::uint32_t& number) {
  const Request* r = sent_request(request);
  if (!r) return false;
  switch (level & ~HttpQuery::flag_number) {
    case HttpQuery::status_code:
      number = r->reply.status;
      return succeed();
    case HttpQuery::content_length:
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

bool internet_query_data_available(InternetObject* request, std::uint32_t& available) {
  const Request* r = sent_request(request);
  if (!r) return false;
  const Reply& reply = r->reply;
  const std::size_t remaining = reply.body.size() - reply.read_offset;
  if (remaining == 0 && reply.body_error != 0) return fail(reply.body_error);
  available = std::uint32_t(std::min<std::size_t>(remaining, largest_piece));
  return succeed();
}

bool internet_read_file(InternetObject* request, void* buffer, std::uint32_t size,
                        std::uint32_t& read) {
  read = 0;
  Request* r = sent_request(request);
  if (!r) return false;
  if (!buffer && size != 0) return fail(InternetError::invalid_parameter);
  Reply& reply = r->reply;
  const std::size_t remaining = reply.body.size() - reply.read_offset;
  if (remaining == 0 && reply.body_error != 0) return fail(reply.body_error);
  read = std::uint32_t(std::min<std::size_t>(remaining, size));
  if (read != 0) std::memcpy(buffer, reply.body.data() + reply.read_offset, read);
  reply.read_offset += read;
  return succeed();
}

bool internet_close_handle(InternetHandle& handle) {
  if (!handle) return fail(InternetError::invalid_handle);
  handle.reset();
  return succeed();
}

}  // namespace rpc
