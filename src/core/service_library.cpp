/*
 * Builds a service library from an XML service description with a small hand scanner instead of a
 * full parser. Read loads the whole stream from its start and skips the prolog with root_start. It
 * requires the root element to be service-description and takes that element's library attribute
 * as the name. It then collects the name attribute of every later start tag named exactly service,
 * wherever it appears in the text. An unclosed tag or prolog construct, bad attribute quoting, or
 * a wrong root raises the invalid service description error.
 */
#include "core/service_library.h"

#include <optional>
#include <string_view>

#include "core/errors.h"

namespace rpc {

const TClass& TRODLLibrary::StaticClass() {
  static const TClass info{"TRODLLibrary", &TObject::StaticClass(), nullptr};
  return info;
}

const TClass& TXMLToRODL::StaticClass() {
  static const TClass info{"TXMLToRODL", &TObject::StaticClass(), nullptr};
  return info;
}

namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

[[noreturn]] void invalid_description() { RaiseError(texts::invalid_service_description); }

// The start tag of element `name` at or after `from` ("<name" followed by a blank, "/" or ">"),
// without its brackets and name; `from` moves past it. Nothing when there is none.
std::optional<std::string_view> next_start_tag(std::string_view text, std::string_view name, std::size_t& from) {
  const std::string opening = "<" + std::string(name);
  // Longer names that share the prefix are skipped. Searching for "service" also hits
  // "<service-description", whose next character '-' is rejected, so the search resumes one
  // character past that match.
  for (std::size_t at = text.find(opening, from); at != std::string_view::npos; at = text.find(opening, at + 1)) {
    const std::size_t after = at + opening.size();
    // A match that ends the text cannot be a tag, so the search stops with nothing.
    if (after >= text.size()) break;
    if (!is_blank(text[after]) && text[after] != '/' && text[after] != '>') continue;
    const std::size_t end = text.find('>', after);
    if (end == std::string_view::npos) invalid_description();
    from = end + 1;
    return text.substr(after, end - after);
  }
  return std::nullopt;
}

// The value of attribute `name` in a start tag, quoted with ' or ".
std::string attribute(std::string_view tag, std::string_view name) {
  std::size_t i = 0;
  while (i < tag.size()) {
    while (i < tag.size() && (is_blank(tag[i]) || tag[i] == '/')) ++i;
    const std::size_t name_start = i;
    while (i < tag.size() && !is_blank(tag[i]) && tag[i] != '=') ++i;
    const std::string_view found = tag.substr(name_start, i - name_start);
    while (i < tag.size() && is_blank(tag[i])) ++i;
    // An attribute without "=" stops the scan, so later attributes are never looked at and the
    // result is empty.
    if (i >= tag.size() || tag[i] != '=') break;
    ++i;
    while (i < tag.size() && is_blank(tag[i])) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) invalid_description();
    const std::size_t close = tag.find(tag[i], i + 1);
    if (close == std::string_view::npos) invalid_description();
    // Names match case-sensitively and the first occurrence wins; an absent attribute yields an
    // empty string.
    if (found == name) return std::string(tag.substr(i + 1, close - i - 1));
    i = close + 1;
  }
  return {};
}

// Past the XML declaration, processing instructions, comments and the document type.
std::size_t root_start(std::string_view text) {
  std::size_t i = 0;
  for (;;) {
    while (i < text.size() && is_blank(text[i])) ++i;
    std::string_view close;
    if (text.substr(i, 4) == "<!--") close = "-->";
    else if (text.substr(i, 2) == "<?") close = "?>";
    else if (text.substr(i, 2) == "<!") close = ">";
    else return i;
    const std::size_t end = text.find(close, i + 2);
    if (end == std::string_view::npos) invalid_description();
    i = end + close.size();
  }
}

}  // namespace

std::unique_ptr<TRODLLibrary> TXMLToRODL::Read(TStream& aStream) const {
  std::string document(static_cast<std::size_t>(aStream.Size()), '\0');
  aStream.SetPosition(0);
  aStream.ReadBuffer(document.data(), document.size());

  const std::string_view text = document;
  std::size_t at = root_start(text);
  const std::size_t root = at;
  const std::optional<std::string_view> root_tag = next_start_tag(text, "service-description", at);
  // next_start_tag may find the element further on, so the compare checks that it begins exactly
  // where root_start stopped; the 20 characters are "<service-description".
  if (!root_tag || text.compare(root, 20, "<service-description") != 0) invalid_description();

  auto library = std::make_unique<TRODLLibrary>();
  library->Name = attribute(*root_tag, "library");
  while (const std::optional<std::string_view> service = next_start_tag(text, "service", at))
    library->Services.push_back(attribute(*service, "name"));
  return library;
}

}  // namespace rpc
