// Base64 (RFC 2045 alphabet, "=" fill, no line breaks). Decoding skips the separators that
// validation admits.
#pragma once
#include "crypto/formats/format_hex.h"

namespace rpc {

class TROStringFormat_MIME64 : public TROStringFormat_HEX {
public:
  static constexpr std::int32_t id = 4196;

  std::string ToBytes(std::string_view text) const override;
  std::string ToText(std::string_view bytes) const override;
  std::string_view FormatName() const override;
  std::int32_t FormatId() const override;
  std::string_view CharTable() const override;
};

}  // namespace rpc
