/*
 * Fills a template left to right: each %s or %d takes the next argument, whichever letter it is,
 * and a lone trailing % is copied.
 */
#include "runtime/format.h"

namespace rpc {

std::string FormatArg::text() const {
  // Numbers print in decimal, e.g. -5 as "-5".
  return m_is_text ? std::string(m_text) : std::to_string(m_number);
}

std::string format(std::string_view templ, std::initializer_list<FormatArg> args) {
  std::string out;
  out.reserve(templ.size() + 16);
  auto next = args.begin();
  for (std::size_t i = 0; i < templ.size(); ++i) {
    const char c = templ[i];
    if (c != '%' || i + 1 == templ.size()) {
      out += c;
      continue;
    }
    const char d = templ[i + 1];
    if (d == '%') {
      out += '%';
      ++i;
    } else if ((d == 's' || d == 'd') && next != args.end()) {
      out += next->text();
      ++next;
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace rpc
