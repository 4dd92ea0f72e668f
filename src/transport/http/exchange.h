// What one send of a request hands to an engine of the internet-client layer, and the reply it
// gets back. The layer's handles (http_client.cpp) gather the request; an engine performs the
// whole exchange at once and leaves the reply in memory for the queries and reads that follow.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transport/http/http_client.h"

namespace rpc {

// Options of a handle, copied from parent to child when the child is opened.
struct Settings {
  std::uint32_t connect_timeout = 60000;
  std::uint32_t send_timeout = 30000;
  std::uint32_t receive_timeout = 30000;
  std::uint32_t error_mask = 0;
  std::uint32_t max_reply_size = default_max_reply_size;
  std::string trusted_ca_file;
};

// One extra request header line as the caller gave it; the value without surrounding blanks.
struct HeaderLine {
  std::string name;
  std::string value;
};

struct Reply {
  std::uint32_t status = 0;
  std::string reason;
  std::optional<std::uint64_t> content_length;
  bool complete_headers = false;  // a final (non-1xx) status line and its headers have arrived
  std::string body;
  std::size_t read_offset = 0;
  std::uint32_t body_error = 0;  // how the body ended, reported once its bytes are read
};

struct Exchange {
  std::string verb;
  std::string host;    // without brackets for an IPv6 literal
  std::uint16_t port = 0;  // never 0: the scheme's default is filled in
  std::string object;  // the request target: "/" and what follows
  bool secure = false;
  std::string accept;  // the Accept header's value, empty for none
  std::string agent;   // empty: no User-Agent header
  std::vector<HeaderLine> headers;  // the caller's lines, gathered over all sends
  bool keep_connection = false;
  std::string user;
  std::string password;
  std::uint32_t security_flags = 0;
  const void* body = nullptr;
  std::size_t body_size = 0;
  Settings settings;
};

// Whether the caller's header lines name the header, in any case.
bool names_header(const Exchange& exchange, std::string_view name);

// The host as a URL and a Host header write it: an IPv6 address in brackets.
std::string bracketed_host(const std::string& host);

// A header value without the blanks and tabs around it.
std::string_view trim_blanks(std::string_view text);

}  // namespace rpc
