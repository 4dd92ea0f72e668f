// dovranex-crypt as a process: its output, its error texts and its exit codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace rpc {
namespace {

using test::ProgramResult;

class CryptTool : public ::testing::Test {
protected:
  void TearDown() override {
    for (const auto& p : m_files) std::filesystem::remove(p);
  }

  // Returns the path of a new file holding `content`. TearDown removes it.
  std::string file_with(const std::string& content) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("crypt_tool_test_" + std::to_string(::getpid()) + "_" + std::to_string(m_files.size()));
    std::ofstream(path, std::ios::binary) << content;
    m_files.push_back(path);
    return path.string();
  }

  // The tool is started directly, so its standard input is empty.
  ProgramResult crypt(std::vector<std::string> args) {
    args.insert(args.begin(), DOVRANEX_CRYPT);
    return test::run_program(args);
  }

  // With `input` on standard input (run_program starts programs with it empty).
  ProgramResult crypt_with_input(const std::string& input, const std::vector<std::string>& args) {
    // The shell script takes the file path as $1, shifts it away and execs the tool with standard
    // input read from that file.
    std::vector<std::string> argv{"/bin/sh", "-c", "f=$1; shift; exec \"$@\" < \"$f\"", "sh", file_with(input),
                                  DOVRANEX_CRYPT};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_program(argv);
  }

private:
  std::vector<std::filesystem::path> m_files;
};

TEST_F(CryptTool, HashOfAFileAndOfStandardInput) {
  // A hash is selected by class name with a file argument, and by registry name with standard
  // input. Digests are printed as lower-case hex plus a newline.
  const ProgramResult by_class = crypt({"hash", "TROHash_MD5", file_with("abc")});
  EXPECT_EQ(by_class.exit_code, 0) << by_class.err;
  EXPECT_EQ(by_class.out, "900150983cd24fb0d6963f7d28e17f72\n");
  const ProgramResult by_name = crypt_with_input("abc", {"hash", "Ripe Message Digest 256"});
  EXPECT_EQ(by_name.exit_code, 0) << by_name.err;
  EXPECT_EQ(by_name.out, "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65\n");
  EXPECT_EQ(crypt_with_input("abc", {"hash", "crc-32"}).out, "c2412435\n");
}

TEST_F(CryptTool, HashesListsTheRegistry) {
  const ProgramResult r = crypt({"hashes"});
  EXPECT_EQ(r.exit_code, 0);
  // The first line pairs a registry name with its kind after '='. 28 line ends fix the registry at
  // 28 entries, so adding or removing a hash means changing this number.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Message Digest 4=RO_Hash");
  EXPECT_NE(r.out.find("\nCRC-16 Standard=Checksum\n"), std::string::npos);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 28);
}

// One line per registered cipher, then per registered hash: the class name and "ok".
TEST_F(CryptTool, SelftestRunsEveryClassOfBothRegistries) {
  const ProgramResult r = crypt({"selftest"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
  // Selftest must print exactly one line for each line of "ciphers" and "hashes" together.
  EXPECT_EQ(lines(r.out), lines(crypt({"ciphers"}).out) + lines(crypt({"hashes"}).out));
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "TROCipher_Gost ok");
  for (const char* line : {"\nTROCipher_DESX ok\n", "\nTROCipher_Diamond2Lite ok\n", "\nTROHash_MD4 ok\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  std::size_t ok_lines = 0;
  // Each " ok\n" found is counted. Equality with the line count means every line ends in "ok".
  for (std::size_t at = r.out.find(" ok\n"); at != std::string::npos; at = r.out.find(" ok\n", at + 1)) ++ok_lines;
  EXPECT_EQ(std::ptrdiff_t(ok_lines), lines(r.out));
}

TEST_F(CryptTool, FormatEncodesAndDecodes) {
  EXPECT_EQ(crypt_with_input("abc", {"format", "encode", "-1"}).out, "YWJj");
  EXPECT_EQ(crypt_with_input("abc", {"format", "encode", "21845"}).out, "#86)C");
  // Per this expectation, the decoder skips spaces and dashes and accepts both letter cases.
  EXPECT_EQ(crypt_with_input("0A 1b-FF", {"format", "decode", "16"}).out, "\x0A\x1B\xFF");
  const std::string bytes("\x00\x01\xFE\xFF", 4);
  // Encoding and then decoding with the same id must return the four bytes unchanged, 0x00 and
  // 0xFF included.
  EXPECT_EQ(crypt_with_input(crypt_with_input(bytes, {"format", "encode", "22616"}).out, {"format", "decode", "22616"}).out,
            bytes);
}

TEST_F(CryptTool, FailuresAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int exit_code;
    std::string err;  // what standard error begins with
  };
  const Case cases[] = {
      {{"format", "decode", "16"}, "0g", 1, "Input is not an valid Hexadecimal Format.\n"},
      {{"format", "encode", "99"}, "abc", 1, "String Format \"99\" not exists.\n"},
      {{"hash", "TROHash_MD5", "/nonexistent/file"}, "", 1, "Cannot open file \"/nonexistent/file\"."},
      {{"format", "encode"}, "", 2, "dovranex-crypt: usage: dovranex-crypt format encode|decode ID\n"},
      {{"format", "encode", "x16"}, "", 2, "dovranex-crypt: format id \"x16\" is not a number\n"},
      {{"hash", "MD5"}, "", 2, "dovranex-crypt: unknown hash \"MD5\""},
      {{"hash"}, "", 2, "dovranex-crypt: usage: dovranex-crypt hash NAME [FILE]\n"},
      {{"selftest", "all"}, "", 2, "dovranex-crypt: usage: dovranex-crypt selftest\n"},
      {{"sign"}, "", 2, "dovranex-crypt: unknown command \"sign\""},
      {{}, "", 2, "dovranex-crypt: missing command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    // Every case goes through crypt_with_input, even those with empty input.
    const ProgramResult r = crypt_with_input(c.input, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    // Only a prefix of standard error is compared. Expected texts without a line end therefore fix
    // just the start of the message.
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CryptTool, Help) {
  const ProgramResult tool = crypt({"--help"});
  // Help goes to standard output with exit code 0. The lengths 46 and 39 below are exactly those
  // of the two expected usage lines.
  EXPECT_EQ(tool.exit_code, 0);
  for (const char* command : {"\n  hash ", "\n  hashes ", "\n  format ", "\n  selftest "})
    EXPECT_NE(tool.out.find(command), std::string::npos) << command;
  const ProgramResult format = crypt({"format", "--help"});
  EXPECT_EQ(format.exit_code, 0);
  EXPECT_EQ(format.out.substr(0, 46), "Usage: dovranex-crypt format encode|decode ID\n");
  EXPECT_EQ(crypt({"hash", "--help"}).out.substr(0, 39), "Usage: dovranex-crypt hash NAME [FILE]\n");
}

}  // namespace
}  // namespace rpc
