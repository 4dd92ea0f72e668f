// Vector files: a "# source:" line naming where the values come from, then one block of
// "Key = value" lines per case, blocks separated by blank lines, "#" lines as comments. The
// reader knows which keys a file may hold: a missing or an unknown key fails the read, and
// every case knows its file and line, for SCOPED_TRACE.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rpc::test {

// The test data folder: $DOVRANEX_TEST_DATA, else tests/data of the source tree.
inline std::filesystem::path test_data_dir() {
  if (const char* dir = std::getenv("DOVRANEX_TEST_DATA")) return dir;
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data";
}

struct VectorKeys {
  std::vector<std::string> required;
  std::vector<std::string> optional;
};

class VectorCase {
public:
  VectorCase(std::string file, int line) : m_file(std::move(file)), m_line(line) {}

  // "hashes/md5.vec:12": the case's first line.
  std::string location() const { return m_file + ":" + std::to_string(m_line); }

  bool has(std::string_view key) const { return m_values.find(std::string(key)) != m_values.end(); }
  const std::string& text(std::string_view key) const {
    const auto it = m_values.find(std::string(key));
    if (it == m_values.end()) fail("no key \"" + std::string(key) + "\"");
    return it->second;
  }
  // The value as hexadecimal bytes; an odd count or a character that is no digit fails.
  std::vector<std::uint8_t> bytes(std::string_view key) const {
    const std::string& hex = text(key);
    if (hex.size() % 2 != 0) fail("odd number of hexadecimal digits for \"" + std::string(key) + "\"");
    std::vector<std::uint8_t> out(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = static_cast<std::uint8_t>(nibble(hex[2 * i], key) << 4 | nibble(hex[2 * i + 1], key));
    return out;
  }
  std::int64_t number(std::string_view key) const {
    const std::string& value = text(key);
    std::size_t used = 0;
    std::int64_t n = 0;
    try {
      n = std::stoll(value, &used, 0);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != value.size()) fail("\"" + std::string(key) + "\" is not a number");
    return n;
  }
  std::int64_t number(std::string_view key, std::int64_t fallback) const {
    return has(key) ? number(key) : fallback;
  }

  // Used by the reader.
  void set(std::string key, std::string value) { m_values[std::move(key)] = std::move(value); }
  [[noreturn]] void fail(const std::string& message) const { throw std::runtime_error(location() + ": " + message); }

private:
  int nibble(char c, std::string_view key) const {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    fail("\"" + std::string(key) + "\" is not hexadecimal");
  }

  std::string m_file;
  int m_line;
  std::map<std::string, std::string> m_values;
};

// Reads `relative` (e.g. "hashes/md5.vec") below the test data folder.
inline std::vector<VectorCase> read_vector_file(const std::string& relative, const VectorKeys& keys) {
  const std::filesystem::path path = test_data_dir() / relative;
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path.string() + ": cannot open");
  auto known = [&](const std::string& key) {
    for (const auto* list : {&keys.required, &keys.optional})
      for (const std::string& k : *list)
        if (k == key) return true;
    return false;
  };
  auto trim = [](std::string s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
  };
  std::vector<VectorCase> cases;
  bool open_case = false;
  auto close_case = [&] {
    if (!open_case) return;
    for (const std::string& k : keys.required)
      if (!cases.back().has(k)) cases.back().fail("missing key \"" + k + "\"");
    open_case = false;
  };
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = relative + ":" + std::to_string(number);
    if (number == 1) {
      if (line.rfind("# source:", 0) != 0) throw std::runtime_error(where + ": no \"# source:\" line");
      continue;
    }
    const std::string content = trim(line);
    if (content.empty()) {
      close_case();
      continue;
    }
    if (content[0] == '#') continue;
    const auto equals = content.find('=');
    if (equals == std::string::npos) throw std::runtime_error(where + ": not a \"Key = value\" line");
    const std::string key = trim(content.substr(0, equals));
    if (!known(key)) throw std::runtime_error(where + ": unknown key \"" + key + "\"");
    if (!open_case) {
      cases.emplace_back(relative, number);
      open_case = true;
    }
    if (cases.back().has(key)) throw std::runtime_error(where + ": key \"" + key + "\" given twice");
    cases.back().set(key, trim(content.substr(equals + 1)));
  }
  close_case();
  if (cases.empty()) throw std::runtime_error(relative + ": no cases");
  return cases;
}

}  // namespace rpc::test
