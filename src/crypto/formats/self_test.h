// Known-answer self-tests: every cipher and hash class carries a case of its own
// (SelfTestData), and running it gives one outcome per class, ok or the first difference.
#pragma once
#include <string>
#include <string_view>

namespace rpc {

struct SelfTestOutcome {
  std::string class_name;
  std::string difference;  // empty: the class gave its known answer

  bool ok() const { return difference.empty(); }
};

// Empty when `got` equals `expected` (both raw bytes); otherwise the first difference, as
// "encrypt: byte 3 is 5A, expected 7B", or the two lengths when one is a prefix of the other.
std::string first_difference(std::string_view what, std::string_view got, std::string_view expected);

// The bytes of hexadecimal text in a known-answer case.
std::string self_test_bytes(std::string_view hex);

}  // namespace rpc
