/*
 * Implements the internet-client functions over the one FakeInternetLayer script instead of a
 * network. Opening a request records its flags, each send pops the next scripted result, each
 * prompt pops the next scripted answer, and reads serve the layer's reply text. Every handle is a
 * heap InternetObject that holds only the security flags written to it and its read position in
 * the reply. The last error is a thread-local code: calls that succeed clear it and calls that
 * fail set it. Tests reset the layer between cases, so the recorded vectors show, in order, what
 * the channel asked for during one case.
 */
#include "transport/fake_internet_layer.h"

#include <algorithm>
#include <cstring>

#include "transport/http/http_client.h"

namespace rpc {

// Per-handle state. read_at is the offset into the layer's reply and is reset to 0 by every send,
// so a resent request is read again from the start.
struct InternetObject {
  std::uint32_t security_flags = 0;
  std::size_t read_at = 0;
};

namespace {

// thread_local: each thread sees only the code set by its own calls, and every successful call
// sets it back to 0.
thread_local std::uint32_t error_code = 0;

bool succeed() {
  error_code = 0;
  return true;
}

InternetHandle make_object() {
  error_code = 0;
  return InternetHandle(new InternetObject);
}

}  // namespace

namespace test {

FakeInternetLayer& fake_internet_layer() {
  // A function-local static, built on first use and shared by every caller in the program; it is
  // never rebuilt, only assigned over by the tests.
  static FakeInternetLayer layer;
  return layer;
}

}  // namespace test

using test::fake_internet_layer;

std::uint32_t last_error() { return error_code; }
void set_last_error(std::uint32_t code) { error_code = code; }
std::string error_text(std::uint32_t code) { return "Fake layer error " + std::to_string(code) + "."; }

void InternetObjectCloser::operator()(InternetObject* object) const noexcept { delete object; }

InternetHandle internet_open(std::string_view, std::uint32_t, std::string_view, std::string_view) {
  return make_object();
}

std::uint32_t internet_attempt_connect() { return 0; }

InternetHandle internet_connect(InternetObject*, std::string_view, std::uint16_t, std::string_view, std::string_view) {
  return make_object();
}

InternetHandle http_open_request(InternetObject*, std::string_view, std::string_view, const std::vector<std::string>&,
                                 std::uint32_t flags) {
  fake_internet_layer().open_flags.push_back(flags);
  return make_object();
}

bool internet_set_option(InternetObject* object, std::uint32_t option, std::uint32_t value) {
  // Only the security-flags option is stored on the handle and recorded; every other option
  // succeeds without effect.
  if (option == InternetOption::security_flags) {
    object->security_flags = value;
    fake_internet_layer().security_flags.push_back(value);
  }
  return succeed();
}

bool internet_set_option(InternetObject*, std::uint32_t, std::string_view) { return succeed(); }

bool internet_query_option(InternetObject* object, std::uint32_t option, std::uint32_t& value) {
  // For any other option, value is left as the caller passed it.
  if (option == InternetOption::security_flags) value = object->security_flags;
  return succeed();
}

bool http_send_request(InternetObject* request, std::string_view headers, const void*, std::size_t) {
  auto& layer = fake_internet_layer();
  // The header text is recorded before the script is consulted, so failed sends appear in
  // sent_headers as well.
  layer.sent_headers.emplace_back(headers);
  request->read_at = 0;
  // An empty script means every send succeeds.
  if (layer.send_results.empty()) return succeed();
  const std::uint32_t result = layer.send_results.front();
  layer.send_results.pop_front();
  if (result == 0) return succeed();
  // A non-zero result becomes the last error, and the call returns false.
  error_code = result;
  return false;
}

std::uint32_t internet_error_dlg(InternetObject*, std::uint32_t error, std::uint32_t) {
  auto& layer = fake_internet_layer();
  layer.prompts.push_back(error);
  // With no scripted answer the prompt returns 0, which the tests treat as "go on".
  if (layer.prompt_answers.empty()) return 0;
  const std::uint32_t answer = layer.prompt_answers.front();
  layer.prompt_answers.pop_front();
  return answer;
}

bool http_query_info(InternetObject*, std::uint32_t level, std::uint32_t& number) {
  // The number flag is masked off, so a query answers the same with or without it. The status is
  // always 200, and the length is the reply's size; any other header fails with header_not_found.
  switch (level & ~HttpQuery::flag_number) {
    case HttpQuery::status_code: number = 200; return succeed();
    case HttpQuery::content_length: number = static_cast<std::uint32_t>(fake_internet_layer().reply.size()); return succeed();
    default: error_code = InternetError::header_not_found; return false;
  }
}

bool http_query_info(InternetObject*, std::uint32_t level, std::string& text) {
  if (level != HttpQuery::status_text) {
    error_code = InternetError::header_not_found;
    return false;
  }
  text = "OK";
  return succeed();
}

bool internet_query_data_available(InternetObject* request, std::uint32_t& available) {
  // What is left of the reply from this handle's read position; 0 once it has all been read.
  available = static_cast<std::uint32_t>(fake_internet_layer().reply.size() - request->read_at);
  return succeed();
}

bool internet_read_file(InternetObject* request, void* buffer, std::uint32_t size, std::uint32_t& read) {
  const std::string& reply = fake_internet_layer().reply;
  // Copies at most size bytes. For example, reply "ok" with read_at 1 and size 8 gives read = 1,
  // and a further call gives 0.
  read = static_cast<std::uint32_t>(std::min<std::size_t>(size, reply.size() - request->read_at));
  std::memcpy(buffer, reply.data() + request->read_at, read);
  request->read_at += read;
  return succeed();
}

bool internet_close_handle(InternetHandle& handle) {
  // An empty handle fails with invalid_handle and leaves nothing to reset.
  if (!handle) {
    error_code = InternetError::invalid_handle;
    return false;
  }
  handle.reset();
  return succeed();
}

}  // namespace rpc
