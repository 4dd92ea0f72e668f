// Filling of message templates: "%s" takes a text, "%d" an integer, "%%" is a percent sign.
// The arguments are never read as templates themselves, so data cannot inject directives.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace rpc {

class FormatArg {
public:
  FormatArg(std::string_view text) : m_text(text), m_is_text(true) {}
  FormatArg(const char* text) : m_text(text), m_is_text(true) {}
  FormatArg(const std::string& text) : m_text(text), m_is_text(true) {}
  template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
  FormatArg(T number) : m_number(static_cast<std::int64_t>(number)) {}

  // Both conversions exist so that a mismatched directive still prints something sensible.
  std::string text() const;

private:
  std::string_view m_text;
  std::int64_t m_number = 0;
  bool m_is_text = false;
};

// A directive without a matching argument, or an unknown one, is copied as it stands.
std::string format(std::string_view templ, std::initializer_list<FormatArg> args = {});

}  // namespace rpc
