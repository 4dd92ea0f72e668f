// Hexadecimal text in upper and lower case. Decoding is lenient: it skips separators and
// punctuation, takes "X" as a digit and restarts at the first "$", so key texts written as
// "$1234", "0x12" or "12-34-56" all read.
#pragma once
#include "crypto/formats/string_format.h"

namespace rpc {

class TROStringFormat_HEX : public TROStringFormat {
public:
  static constexpr std::int32_t id = 16;

  std::string ToBytes(std::string_view text) const override;
  std::string ToText(std::string_view bytes) const override;
  std::string_view FormatName() const override;
  std::int32_t FormatId() const override;
  // Text is valid when every character is in CharTable; bytes always are.
  bool IsValidInput(std::string_view data, bool to_bytes) const override;
  virtual std::string_view CharTable() const;
};

class TROStringFormat_HEXL : public TROStringFormat_HEX {
public:
  static constexpr std::int32_t id = 1016;

  std::string_view FormatName() const override;
  std::int32_t FormatId() const override;
  std::string_view CharTable() const override;
};

}  // namespace rpc
