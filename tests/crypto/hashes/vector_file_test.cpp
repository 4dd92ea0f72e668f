// The vector-file reader refuses files it cannot read completely.
#include "support/vector_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace rpc {
namespace {

// Fixture that writes each test text to its own temporary file and deletes them all after the
// test; tests pass it the written path.
class VectorFileTest : public ::testing::Test {
protected:
  std::string write(const std::string& text) {
    // The process id and a per-fixture counter give every file a distinct name, both between test
    // processes running at once and between several writes in one test.
    const auto path = std::filesystem::temp_directory_path() /
                      ("vector_file_test_" + std::to_string(::getpid()) + "_" + std::to_string(m_count++) + ".vec");
    // The temporary ofstream is flushed and closed at the end of this statement, so the file is
    // complete before its path is handed to the reader.
    std::ofstream(path) << text;
    m_paths.push_back(path);
    return path.string();
  }
  void TearDown() override {
    for (const auto& p : m_paths) std::filesystem::remove(p);
  }

  // Hash and Digest are required in every case and Repeat is optional, as the missing-Digest error
  // and the default Repeat of 1 below show.
  const test::VectorKeys keys{{"Hash", "Digest"}, {"Repeat"}};

private:
  int m_count = 0;
  std::vector<std::filesystem::path> m_paths;
};

TEST_F(VectorFileTest, ReadsCasesWithTheirLines) {
  // Comment and blank lines separate cases; each case's location is the line of its first key (3
  // and 7 here). Hex digits may be mixed case, and an empty value reads as no bytes.
  const std::string file = write("# source: test\n\nHash = A\nDigest = 0aFF\n\n# a note\nHash = B\nRepeat = 3\nDigest =\n");
  const auto cases = test::read_vector_file(file, keys);
  ASSERT_EQ(cases.size(), 2u);
  EXPECT_EQ(cases[0].location(), file + ":3");
  EXPECT_EQ(cases[0].bytes("Digest"), (std::vector<std::uint8_t>{0x0A, 0xFF}));
  EXPECT_EQ(cases[0].number("Repeat", 1), 1);
  EXPECT_EQ(cases[1].location(), file + ":7");
  EXPECT_EQ(cases[1].number("Repeat"), 3);
  EXPECT_TRUE(cases[1].bytes("Digest").empty());
}

// Each error message is the file path, the line of the fault and a reason; a file with no case at
// all gives no line number.
TEST_F(VectorFileTest, RefusesWhatItCannotRead) {
  const struct {
    const char* text;
    const char* error;  // the end of the message
  } bad[] = {
      {"Hash = A\nDigest = 00\n", ":1: no \"# source:\" line"},
      {"# source: t\nHash = A\nDigest = 00\nKey = 1\n", ":4: unknown key \"Key\""},
      {"# source: t\nHash = A\n\nHash = B\nDigest = 00\n", ":2: missing key \"Digest\""},
      {"# source: t\nHash = A\nHash = B\nDigest = 00\n", ":3: key \"Hash\" given twice"},
      {"# source: t\nHash A\n", ":2: not a \"Key = value\" line"},
      {"# source: t\n", ": no cases"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.text);
    const std::string file = write(b.text);
    try {
      test::read_vector_file(file, keys);
      ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), file + b.error);
    }
  }
  // Bad values are found only when read: this file loads, and the errors come from the accessors
  // below.
  const auto cases = test::read_vector_file(write("# source: t\nHash = A\nDigest = 0G\nRepeat = x\n"), keys);
  EXPECT_THROW(cases[0].bytes("Digest"), std::runtime_error);
  EXPECT_THROW(cases[0].number("Repeat"), std::runtime_error);
  EXPECT_THROW(cases[0].text("Other"), std::runtime_error);
}

}  // namespace
}  // namespace rpc
