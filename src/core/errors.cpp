/*
 * Raises the framework's errors and keeps the list of exception classes that a server error's
 * class name is matched against. NotSupported and HexStringToBinary raise through RaiseError. The
 * registry starts with EROSessionNotFound and is searched in the order classes were added, so the
 * first class added under a name wins.
 */
#include "core/errors.h"

#include <algorithm>
#include <vector>

namespace rpc {

void RaiseError(std::string_view templ, std::initializer_list<FormatArg> args) {
  throw EROException(templ, args);
}

void NotSupported(std::string_view text) {
  if (text.empty()) RaiseError(texts::not_supported);
  RaiseError(std::string(text) + " " + std::string(texts::not_supported));
}

void RaiseInvalidStreamError(std::string_view templ, std::initializer_list<FormatArg> args, TStream& stream) {
  constexpr std::size_t dump_limit = 500;
  // The dump starts at the stream's beginning, not its position, and leaves the position after the
  // bytes read; a shorter stream gives a shorter dump.
  stream.SetPosition(0);
  std::string dump(dump_limit, '\0');
  dump.resize(stream.Read(dump.data(), dump_limit));
  for (char& c : dump) {
    const auto b = static_cast<unsigned char>(c);
    if (b != 13 && (b < 32 || b > 127)) c = '.';
  }
  throw EROInvalidStream(format(templ, args) + "\r\r" + dump);
}

namespace {

// Filled at start-up with the one class this system registers.
std::vector<const TClass*>& exception_registry() {
  static std::vector<const TClass*> registry{&EROSessionNotFound::StaticClass()};
  return registry;
}

}  // namespace

void RegisterExceptionClass(const TClass& exception_class) {
  exception_registry().push_back(&exception_class);
}

void UnregisterExceptionClass(const TClass& exception_class) {
  auto& registry = exception_registry();
  auto found = std::find(registry.begin(), registry.end(), &exception_class);
  // Only the first matching entry goes, so a class registered twice stays findable until it is
  // unregistered twice.
  if (found != registry.end()) registry.erase(found);
}

const TClass& FindROExceptionClass(std::string_view name) {
  for (const TClass* c : exception_registry())
    if (SameTextAscii(c->ClassName(), name)) return *c;
  return EROUnregisteredServeException::StaticClass();
}

std::string HexStringToBinary(std::string_view text) {
  std::string digits;
  digits.reserve(text.size());
  for (char c : text)
    if (c != '\n' && c != '\r' && c != ' ') digits += c;
  if (digits.size() % 2 != 0) RaiseError(texts::string_length_must_be_2n);
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    RaiseError("'%s' is not a valid hexadecimal digit", {std::string(1, c)});
  };
  std::string out(digits.size() / 2, '\0');
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(value(digits[2 * i]) << 4 | value(digits[2 * i + 1]));
  return out;
}

}  // namespace rpc
