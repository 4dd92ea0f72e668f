// String formats: conversions between raw bytes and text, found by a numeric id. The base class
// copies bytes unchanged; its descendants are hexadecimal, Base64, uuencode and xxencode.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/exception.h"

namespace rpc {

RPC_EXCEPTION(EROStringFormat, Exception);

// A format has no instance data: one constant object of each class stands for the class, and
// the registry hands out those objects.
class TROStringFormat {
public:
  static constexpr std::int32_t id = 1;

  constexpr TROStringFormat() = default;
  TROStringFormat(const TROStringFormat&) = delete;
  TROStringFormat& operator=(const TROStringFormat&) = delete;
  virtual ~TROStringFormat() = default;

  // Text to bytes. Expects text that IsValidInput accepted, but never reads past it.
  virtual std::string ToBytes(std::string_view text) const;
  // Bytes to text; any bytes are accepted.
  virtual std::string ToText(std::string_view bytes) const;
  virtual std::string_view FormatName() const;
  virtual std::int32_t FormatId() const;
  // Whether `data` may be converted; `to_bytes` tells the direction (text to bytes when true).
  virtual bool IsValidInput(std::string_view data, bool to_bytes) const;
};

// The format registered under `format_id` (-1: the default format); none when no class has it.
const TROStringFormat* FindStringFormat(std::int32_t format_id);
// As FindStringFormat, raising "String Format "%d" not exists." when it finds none.
const TROStringFormat& StringFormat(std::int32_t format_id);

// Registers a format, replacing an entry of the same id; Unregister removes it again.
void RegisterStringFormat(const TROStringFormat& format);
void UnregisterStringFormat(const TROStringFormat& format);

// The id that -1 stands for.
inline constexpr std::int32_t default_string_format = 4196;

// The two conversion entry points. A length below zero means up to the first zero byte; no
// input, a length of zero or format id 0 give an empty result.
std::string BytesToFormat(const void* bytes, std::int32_t length, std::int32_t format_id);
std::string FormatToBytes(const void* text, std::int32_t length, std::int32_t format_id);
std::string BytesToFormat(std::string_view bytes, std::int32_t format_id = -1);
std::string FormatToBytes(std::string_view text, std::int32_t format_id = -1);

}  // namespace rpc
