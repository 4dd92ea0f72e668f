/*
 * Compares a known-answer result with its expected bytes, reporting the first differing byte in
 * hexadecimal or else the two lengths, and turns a case's hexadecimal text into bytes.
 */
#include "crypto/formats/self_test.h"

#include <algorithm>

#include "crypto/formats/format_hex.h"
#include "runtime/format.h"

namespace rpc {

std::string first_difference(std::string_view what, std::string_view got, std::string_view expected) {
  const TROStringFormat_HEX hex;
  // Only the common prefix is compared byte by byte; e.g. got "ab" and expected "abc" differ in no
  // byte, so the length report follows.
  const std::size_t common = std::min(got.size(), expected.size());
  for (std::size_t i = 0; i < common; ++i)
    if (got[i] != expected[i])
      return format("%s: byte %d is %s, expected %s",
                    {what, i, hex.ToText(got.substr(i, 1)), hex.ToText(expected.substr(i, 1))});
  if (got.size() != expected.size())
    return format("%s: %d bytes, expected %d", {what, got.size(), expected.size()});
  return {};
}

std::string self_test_bytes(std::string_view hex) { return TROStringFormat_HEX().ToBytes(hex); }

}  // namespace rpc
