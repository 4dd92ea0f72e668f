// String formats: the decoding rules people rely on for key texts, the errors, and round trips.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "crypto/formats/format_hex.h"
#include "crypto/formats/string_format.h"
#include "support/expect_raises.h"

namespace rpc {
namespace {

using test::expect_raises;

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

struct DecodeCase {
  std::int32_t id;
  std::string text;
  std::string expected;
};

TEST(FormatToBytes, DecodesLenientText) {
  const DecodeCase cases[] = {
      {16, "0A 1b-FF", bytes({0x0A, 0x1B, 0xFF})},
      {16, "12$34", bytes({0x34})},
      {16, "$12$34", bytes({0x12, 0x34})},  // only the first "$" restarts
      {16, "123", bytes({0x12})},
      {16, "0x12", bytes({0x10, 0x12})},  // "X" is digit 16: bit 4 of the first byte
      {16, "X1", bytes({0x01})},          // as a high digit it leaves nothing
      {16, "{0a,\t1B}\r\n", bytes({0x0A, 0x1B})},
      {16, "12h", bytes({0x12})},
      {1016, "ab01", bytes({0xAB, 0x01})},
      {1016, "AB01", bytes({0xAB, 0x01})},
      {-1, "YWJj", "abc"},
      {4196, "YWI=", "ab"},
      {4196, "YQ==", "a"},
      {4196, "YW Jj\r\n", "abc"},  // separators do not cost bytes
      {4196, "YWJjZA", "abcd"},    // missing fill
      {21845, "#86)C", "abc"},
      {21845, "!80``", "a"},       // zero-filled tail read as empty lines
      {21845, "#86 )\tC", "abc"},  // blanks inside a line
      {22616, "1MK7X", "abc"},
      {1, std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id) + " text \"" + c.text + "\"");
    EXPECT_EQ(FormatToBytes(c.text, c.id), c.expected);
  }
}

TEST(BytesToFormat, Encodes) {
  EXPECT_EQ(BytesToFormat(bytes({0xAB, 0x01}), 16), "AB01");
  EXPECT_EQ(BytesToFormat(bytes({0xAB, 0x01}), 1016), "ab01");
  EXPECT_EQ(BytesToFormat("abc", -1), "YWJj");
  EXPECT_EQ(BytesToFormat("ab", 4196), "YWI=");
  EXPECT_EQ(BytesToFormat("abc", 21845), "#86)C");  // "#": the length character of 3 bytes
  EXPECT_EQ(BytesToFormat("abc", 22616), "1MK7X");
  EXPECT_EQ(BytesToFormat(std::string(46, 'a'), 21845).substr(0, 1), "M");  // 45-byte lines
  EXPECT_EQ(BytesToFormat(std::string(46, 'a'), 21845).substr(61, 1), "!");
}

TEST(StringFormats, EmptyAndZeroTerminatedInput) {
  EXPECT_EQ(BytesToFormat(nullptr, 5, 16), "");
  EXPECT_EQ(BytesToFormat("ab", 0, 16), "");
  EXPECT_EQ(BytesToFormat("ab", 0), "");
  EXPECT_EQ(FormatToBytes("zz", 0), "");  // id 0: nothing, not even validation
  EXPECT_EQ(FormatToBytes("", 99), "");
  EXPECT_EQ(BytesToFormat("ab\0cd", -1, 16), "6162");
  EXPECT_EQ(FormatToBytes("6162\0" "63", -1, 16), "ab");
}

TEST(StringFormats, Errors) {
  expect_raises<EROStringFormat>([] { FormatToBytes("0g", 16); }, "Input is not an valid Hexadecimal Format.");
  expect_raises<EROStringFormat>([] { FormatToBytes("ab!", 1016); },
                                 "Input is not an valid Hexadecimal lowercase Format.");
  expect_raises<EROStringFormat>([] { FormatToBytes("YW.j", -1); }, "Input is not an valid MIME Base 64 Format.");
  expect_raises<EROStringFormat>([] { FormatToBytes("12", 99); }, "String Format \"99\" not exists.");
  expect_raises<EROStringFormat>([] { BytesToFormat("12", 99); }, "String Format \"99\" not exists.");
  // uuencode: a length character above 45, a line shorter than its length promises, a blank
  // where a length character belongs, a character outside the table.
  for (const char* text : {"N", "#86)", "#86)C\n", "#86)C~"})
    expect_raises<EROStringFormat>([&] { FormatToBytes(text, 21845); }, "Input is not an valid UU Coding Format.");
  expect_raises<EROStringFormat>([] { FormatToBytes("1MK`X", 22616); }, "Input is not an valid XX Coding Format.");
}

// A length character the decoder cannot use raises even when validation is bypassed, and a
// short last group never reads past the text.
TEST(StringFormats, UuDecoderAloneIsSafe) {
  const TROStringFormat& uu = StringFormat(21845);
  expect_raises<EROStringFormat>([&] { uu.ToBytes(" #86)C"); }, "Input is not an valid UU Coding Format.");
  EXPECT_EQ(uu.ToBytes("#86"), bytes({0x61, 0x60, 0x00}));
}

TEST(StringFormats, RoundTripEveryLength) {
  std::mt19937 random(7);
  for (std::int32_t id : {1, 16, 1016, 4196, 21845, 22616}) {
    for (std::size_t length : {1, 2, 3, 4, 5, 44, 45, 46, 89, 90, 91, 135, 256}) {
      std::string data(length, '\0');
      for (char& c : data) c = static_cast<char>(random());
      SCOPED_TRACE("id " + std::to_string(id) + " length " + std::to_string(length));
      const std::string text = BytesToFormat(data, id);
      EXPECT_TRUE(StringFormat(id).IsValidInput(text, true));
      EXPECT_EQ(FormatToBytes(text, id), data);
    }
  }
}

TEST(StringFormatRegistry, RegisterReplacesAndUnregisterRemoves) {
  struct Reversed : TROStringFormat {
    std::string ToText(std::string_view b) const override { return {b.rbegin(), b.rend()}; }
    std::int32_t FormatId() const override { return 16; }
  };
  static const Reversed reversed;
  const TROStringFormat* hex = FindStringFormat(16);
  RegisterStringFormat(reversed);
  EXPECT_EQ(BytesToFormat("ab", 16), "ba");
  UnregisterStringFormat(reversed);
  EXPECT_EQ(FindStringFormat(16), nullptr);
  RegisterStringFormat(*hex);
  EXPECT_EQ(BytesToFormat("ab", 16), "6162");
}

}  // namespace
}  // namespace rpc
