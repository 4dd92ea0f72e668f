/*
 * Implements the base string format, which passes bytes through unchanged, and the conversion
 * entry points. Each entry point looks a format up by id through StringFormat, which raises an
 * error when no class has the id, and then runs the format's ToText or ToBytes. The
 * pointer-and-length overloads only turn their input into a view and defer to the view overloads.
 */
#include "crypto/formats/string_format.h"

#include <cstring>

#include "crypto/formats/crypto_texts.h"

namespace rpc {

std::string TROStringFormat::ToBytes(std::string_view text) const { return std::string(text); }

std::string TROStringFormat::ToText(std::string_view bytes) const { return std::string(bytes); }

std::string_view TROStringFormat::FormatName() const { return "copy Input to Output"; }

std::int32_t TROStringFormat::FormatId() const { return id; }

bool TROStringFormat::IsValidInput(std::string_view, bool) const { return true; }

const TROStringFormat& StringFormat(std::int32_t format_id) {
  const TROStringFormat* format = FindStringFormat(format_id);
  if (format == nullptr) throw EROStringFormat(crypto_texts::string_format_not_exists, {format_id});
  return *format;
}

namespace {

std::string_view input_of(const void* data, std::int32_t length) {
  const char* text = static_cast<const char*>(data);
  // A negative length reads up to the first zero byte, so the input must then be zero-terminated;
  // e.g. length -1 over "ab\0" gives a view of 2 bytes.
  if (length < 0) return {text, std::strlen(text)};
  return {text, static_cast<std::size_t>(length)};
}

}  // namespace

std::string BytesToFormat(std::string_view bytes, std::int32_t format_id) {
  if (bytes.empty() || format_id == 0) return {};
  return StringFormat(format_id).ToText(bytes);
}

std::string FormatToBytes(std::string_view text, std::int32_t format_id) {
  if (text.empty() || format_id == 0) return {};
  const TROStringFormat& format = StringFormat(format_id);
  // Text is checked with IsValidInput before ToBytes runs, and the error names the format rather
  // than its id.
  if (!format.IsValidInput(text, true))
    throw EROStringFormat(crypto_texts::invalid_format_input, {format.FormatName()});
  return format.ToBytes(text);
}

std::string BytesToFormat(const void* bytes, std::int32_t length, std::int32_t format_id) {
  if (bytes == nullptr || length == 0) return {};
  return BytesToFormat(input_of(bytes, length), format_id);
}

std::string FormatToBytes(const void* text, std::int32_t length, std::int32_t format_id) {
  if (text == nullptr || length == 0) return {};
  return FormatToBytes(input_of(text, length), format_id);
}

}  // namespace rpc
