#include "crypto/formats/format_mime64.h"

#include <array>

namespace rpc {

namespace {

// The alphabet, the fill character, then the separators a Base64 text may carry.
constexpr std::string_view mime64_table =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    "="
    " $()[]{},;:-_\\*\"'\t\n\r";
static_assert(mime64_table.size() == 85);

constexpr char fill = '=';
constexpr int not_a_letter = -1;
constexpr int fill_value = 64;

constexpr std::array<int, 256> make_values() {
  std::array<int, 256> values{};
  for (int& v : values) v = not_a_letter;
  for (int i = 0; i < 65; ++i) values[static_cast<unsigned char>(mime64_table[i])] = i;
  return values;
}
constexpr std::array<int, 256> letter_values = make_values();

}  // namespace

std::string TROStringFormat_MIME64::ToText(std::string_view bytes) const {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                            static_cast<unsigned char>(bytes[i + 2]);
    out += mime64_table[v >> 18];
    out += mime64_table[(v >> 12) & 63];
    out += mime64_table[(v >> 6) & 63];
    out += mime64_table[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += mime64_table[v >> 18];
    out += mime64_table[(v >> 12) & 63];
    out += rest == 2 ? mime64_table[(v >> 6) & 63] : fill;
    out += fill;
  }
  return out;
}

// Letters and "=" are read in groups of four; every other character is a separator and skipped.
// Each "=" shortens its group's three bytes by one. A group cut short by the end of the text is
// completed with "=", which is what filling the text up to a multiple of four does for a text
// without separators; with separators, counting the fill per group keeps the bytes that the
// letters carry instead of cutting real data off the end.
std::string TROStringFormat_MIME64::ToBytes(std::string_view text) const {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::array<int, 4> group{};
  std::size_t count = 0;
  auto flush = [&] {
    int fills = 0;
    std::uint32_t v = 0;
    for (int value : group) {
      if (value == fill_value) {
        ++fills;
        value = 0;
      }
      v = v << 6 | static_cast<std::uint32_t>(value);
    }
    const int keep = 3 - fills;
    for (int k = 0; k < keep; ++k) out += static_cast<char>((v >> (16 - 8 * k)) & 0xFF);
    count = 0;
  };
  for (char c : text) {
    const int value = letter_values[static_cast<unsigned char>(c)];
    if (value == not_a_letter) continue;
    group[count++] = value;
    if (count == 4) flush();
  }
  if (count > 0) {
    while (count < 4) group[count++] = fill_value;
    flush();
  }
  return out;
}

std::string_view TROStringFormat_MIME64::FormatName() const { return "MIME Base 64"; }

std::int32_t TROStringFormat_MIME64::FormatId() const { return id; }

std::string_view TROStringFormat_MIME64::CharTable() const { return mime64_table; }

}  // namespace rpc
