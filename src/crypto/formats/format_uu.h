// uuencode and xxencode bodies: lines of at most 45 bytes, each a length character and four
// characters per three bytes, written one after the other with no line breaks and no begin or
// end line. The two differ only in their character tables.
#pragma once
#include "crypto/formats/string_format.h"

namespace rpc {

class TROStringFormat_UU : public TROStringFormat {
public:
  static constexpr std::int32_t id = 21845;

  std::string ToBytes(std::string_view text) const override;
  std::string ToText(std::string_view bytes) const override;
  std::string_view FormatName() const override;
  std::int32_t FormatId() const override;
  bool IsValidInput(std::string_view data, bool to_bytes) const override;
  // The 64 value characters (value = position), then the blanks a text may contain.
  virtual std::string_view CharTable() const;
};

class TROStringFormat_XX : public TROStringFormat_UU {
public:
  static constexpr std::int32_t id = 22616;

  std::string_view FormatName() const override;
  std::int32_t FormatId() const override;
  std::string_view CharTable() const override;
};

}  // namespace rpc
