/*
 * Encodes and decodes uuencode and xxencode bodies with one set of code that reads the alphabet
 * through the virtual CharTable, so XX only swaps the table. Encoding cuts the bytes into lines of
 * 45 and writes a length character, then four characters per three bytes. Decoding reads a length
 * and decodes groups until that many bytes are out, skipping blanks between data characters.
 * Validation checks the characters and each line's data count without decoding.
 */
#include "crypto/formats/format_uu.h"

#include <algorithm>

#include "crypto/formats/crypto_texts.h"

namespace rpc {

namespace {

// "`" stands for 0 so that no value is written as a blank; "!" to "_" are 1 to 63.
constexpr std::string_view uu_table =
    "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    " \t\n\r";
// Value characters are at positions 0 to 63, followed by the other characters validation admits.
constexpr std::string_view xx_table =
    "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    " \"()[]'\t\n\r";
static_assert(uu_table.size() == 68 && xx_table.size() == 74);

// The most bytes one line carries, so a length character whose value is above 45 is rejected.
constexpr std::size_t line_bytes = 45;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string TROStringFormat_UU::ToText(std::string_view bytes) const {
  const std::string_view table = CharTable();
  std::string out;
  out.reserve((bytes.size() + line_bytes - 1) / line_bytes + (bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += line_bytes) {
    const std::size_t count = std::min(line_bytes, bytes.size() - at);
    // The length character is the value of the line's byte count, such as table[45] for a full
    // line.
    out += table[count];
    for (std::size_t i = 0; i < count; i += 3) {
      std::uint32_t v = 0;
      for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t p = at + i + k;
        // Bytes past the line's end read as zero, so the last group is always whole: 4 bytes give
        // a length character and 8 data characters, the last two of value 0.
        v = v << 8 | (i + k < count ? static_cast<unsigned char>(bytes[p]) : 0u);
      }
      out += table[v >> 18];
      out += table[(v >> 12) & 63];
      out += table[(v >> 6) & 63];
      out += table[v & 63];
    }
  }
  return out;
}

std::string TROStringFormat_UU::ToBytes(std::string_view text) const {
  const std::string_view values = CharTable().substr(0, 64);
  const auto invalid = [&] {
    return EROStringFormat(crypto_texts::invalid_format_input, {FormatName()});
  };
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::size_t i = 0;
  while (i < text.size()) {
    // A length character is read without skipping blanks before it, and a value of 0 makes an
    // empty line.
    const std::size_t count = values.find(text[i++]);
    if (count == std::string_view::npos || count > line_bytes) throw invalid();
    for (std::size_t left = count; left > 0;) {
      std::uint32_t v = 0;
      for (int k = 0; k < 4; ++k) {
        while (i < text.size() && is_blank(text[i])) ++i;
        std::size_t value = 0;  // a group cut short by the end of the text reads as zeros
        if (i < text.size()) {
          value = values.find(text[i++]);
          if (value == std::string_view::npos) throw invalid();
        }
        v = v << 6 | static_cast<std::uint32_t>(value);
      }
      // The last group of a line yields only what the count has left: for a count of 4, the second
      // group keeps one of its three bytes.
      const std::size_t take = std::min<std::size_t>(left, 3);
      for (std::size_t k = 0; k < take; ++k) out += static_cast<char>((v >> (16 - 8 * k)) & 0xFF);
      left -= take;
    }
  }
  return out;
}

std::string_view TROStringFormat_UU::FormatName() const { return "UU Coding"; }

std::int32_t TROStringFormat_UU::FormatId() const { return id; }

// Every character must be in the table; each line needs the data characters its length
// character promises. What is left of a zero-filled group then reads as empty lines.
bool TROStringFormat_UU::IsValidInput(std::string_view data, bool to_bytes) const {
  if (!to_bytes) return true;
  const std::string_view table = CharTable();
  for (char c : data)
    if (table.find(c) == std::string_view::npos) return false;
  std::size_t i = 0;
  while (i < data.size()) {
    // Every character is in the table by now, so a blank here has a position above 45 and fails
    // the check.
    const std::size_t count = table.find(data[i++]);
    if (count > line_bytes) return false;
    // need is 4*count/3 rounded up. A count of 4 needs 6 data characters while ToText writes 8, so
    // the two extra value-0 characters then pass as two empty lines.
    for (std::size_t need = (4 * count + 2) / 3; need > 0; ++i) {
      if (i >= data.size()) return false;
      if (!is_blank(data[i])) --need;
    }
  }
  return true;
}

std::string_view TROStringFormat_UU::CharTable() const { return uu_table; }

std::string_view TROStringFormat_XX::FormatName() const { return "XX Coding"; }

std::int32_t TROStringFormat_XX::FormatId() const { return id; }

std::string_view TROStringFormat_XX::CharTable() const { return xx_table; }

}  // namespace rpc
