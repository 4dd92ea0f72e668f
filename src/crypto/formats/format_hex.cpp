#include "crypto/formats/format_hex.h"

namespace rpc {

namespace {

// The 48 characters a hexadecimal text may hold: digits, "X" (a digit of value 16), "$", the
// other letter case, and the separators and brackets people write around key texts.
constexpr std::string_view hex_table =
    "0123456789ABCDEFX$ abcdefhHx()[]{},;:-_/\\*+\"'\t\n\r";
constexpr std::string_view hex_lower_table =
    "0123456789abcdefX$ ABCDEFhHx()[]{},;:-_/\\*+\"'\t\n\r";
static_assert(hex_table.size() == 48 && hex_lower_table.size() == 48);

// Digits 0-16 and "$" (17), looked up after folding to upper case. Both letter cases decode
// through it, so lowercase text reads in either class.
constexpr std::string_view decode_digits = hex_table.substr(0, 18);

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string TROStringFormat_HEX::ToBytes(std::string_view text) const {
  std::string out;
  out.reserve(text.size() / 2 + 1);
  bool restarted = false;
  bool high_nibble = true;
  for (char c : text) {
    const std::size_t digit = decode_digits.find(ascii_upper(c));
    if (digit == std::string_view::npos) continue;  // separators and brackets
    if (digit == 17) {
      // "$" marks where a Pascal-style key text starts: drop what came before it, once.
      if (!restarted) {
        restarted = true;
        out.clear();
        high_nibble = true;
      }
      continue;
    }
    if (high_nibble) {
      out.push_back(static_cast<char>((digit << 4) & 0xFF));
    } else {
      // "X" as the second digit sets bit 4: peers decode "0x12" as 10 12 and so must we.
      out.back() = static_cast<char>(static_cast<unsigned char>(out.back()) | digit);
    }
    high_nibble = !high_nibble;
  }
  if (!high_nibble) out.pop_back();  // a lone digit makes no byte
  return out;
}

std::string TROStringFormat_HEX::ToText(std::string_view bytes) const {
  const std::string_view digits = CharTable().substr(0, 16);
  std::string out(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out[2 * i] = digits[b >> 4];
    out[2 * i + 1] = digits[b & 15];
  }
  return out;
}

std::string_view TROStringFormat_HEX::FormatName() const { return "Hexadecimal"; }

std::int32_t TROStringFormat_HEX::FormatId() const { return id; }

bool TROStringFormat_HEX::IsValidInput(std::string_view data, bool to_bytes) const {
  if (!to_bytes) return true;
  const std::string_view table = CharTable();
  for (char c : data)
    if (table.find(c) == std::string_view::npos) return false;
  return true;
}

std::string_view TROStringFormat_HEX::CharTable() const { return hex_table; }

std::string_view TROStringFormat_HEXL::FormatName() const { return "Hexadecimal lowercase"; }

std::int32_t TROStringFormat_HEXL::FormatId() const { return id; }

std::string_view TROStringFormat_HEXL::CharTable() const { return hex_lower_table; }

}  // namespace rpc
