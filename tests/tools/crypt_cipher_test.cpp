// dovranex-crypt cipher, ciphers and envelope as a process: bytes in and out, MACs, the list,
// sealing and opening, and the exit codes of usage errors and failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace rpc {
namespace {

using test::ProgramResult;

// Each pair of hex digits becomes one byte, so "0AFF" gives 0x0A, 0xFF. A trailing odd digit is
// skipped because the loop needs i + 1 < size.
std::string unhex(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) out += char(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
  return out;
}

// Each test's input files are removed in TearDown, after the test.
class CryptCipher : public ::testing::Test {
protected:
  void TearDown() override {
    for (const auto& p : m_files) std::filesystem::remove(p);
  }

  // dovranex-crypt with `input` on standard input.
  ProgramResult crypt(const std::string& input, const std::vector<std::string>& args) {
    // The process id plus the count of files so far makes names unique across test processes and
    // across the calls of one test.
    const auto path = std::filesystem::temp_directory_path() /
                      ("crypt_cipher_test_" + std::to_string(::getpid()) + "_" + std::to_string(m_files.size()));
    // Binary mode writes bytes such as '\n' and '\0' unchanged.
    std::ofstream(path, std::ios::binary) << input;
    m_files.push_back(path);
    // run_program gives the child an empty standard input, so /bin/sh runs first. "sh" is $0 and
    // the file path is $1. The script saves $1, shifts it off, and execs the tool with the
    // remaining arguments and standard input read from the file.
    std::vector<std::string> argv{"/bin/sh", "-c", "f=$1; shift; exec \"$@\" < \"$f\"", "sh", path.string(),
                                  DOVRANEX_CRYPT};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_program(argv);
  }

private:
  std::vector<std::filesystem::path> m_files;
};

TEST_F(CryptCipher, CodesStandardInputWithTheGivenKeyAndVector) {
  const std::string key = "000102030405060708090A0B0C0D0E0F";
  const std::string block = unhex("00112233445566778899AABBCCDDEEFF");
  // The key is 32 hex digits, i.e. 16 bytes, and the input is one 16-byte block. The ECB output is
  // compared with the standard's known answer.
  const ProgramResult ecb = crypt(block, {"cipher", "TROCipher_Rijndael", "cmECB", key, "encrypt"});
  EXPECT_EQ(ecb.exit_code, 0) << ecb.err;
  EXPECT_EQ(ecb.out, unhex("69C4E0D86A7B0430D8CDB78070B4C55A"));  // FIPS 197 C.1

  // CBC with a zero vector over one block is the same block; without --iv the vector is E(FF..FF).
  const std::string zero_iv(32, '0');
  // The same cipher is named "TROCipher_Rijndael" and "rijndael" here, so the test expects the
  // name lookup to accept both.
  EXPECT_EQ(crypt(block, {"cipher", "rijndael", "cmCBC", key, "encrypt", "--iv", zero_iv}).out, ecb.out);
  EXPECT_NE(crypt(block, {"cipher", "rijndael", "cmCBC", key, "encrypt"}).out, ecb.out);

  std::string text;
  for (int i = 0; i < 5000; ++i) text += char(i * 7);
  // The key of 48 hex digits is 24 bytes. Chained XOR output must keep the input's length of 5000
  // bytes.
  const ProgramResult sealed = crypt(text, {"cipher", "DES Triple 24byte", "cmChainedXor", std::string(48, 'A'), "encrypt"});
  ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
  EXPECT_EQ(sealed.out.size(), text.size());
  // Decoding under "TROCipher_3TDES" must undo encoding under "DES Triple 24byte", so both names
  // must reach the same cipher.
  const ProgramResult opened = crypt(sealed.out, {"cipher", "TROCipher_3TDES", "cmChainedXor", std::string(48, 'A'), "decrypt"});
  EXPECT_EQ(opened.out, text);
}

TEST_F(CryptCipher, MacModesPrintTheFinalFeedback) {
  // CBC-MAC of whole blocks with a zero vector is the last CBC block.
  const std::string key = "2B7E151628AED2A6ABF7158809CF4F3C";
  // 32 bytes: two 16-byte blocks.
  const std::string data = unhex("6BC1BEE22E409F96E93D7E117393172AAE2D8A571E03AC9C9EB76FAC45AF8E51");
  const std::string zero_iv(32, '0');
  const ProgramResult cbc = crypt(data, {"cipher", "Rijndael", "cmCBC", key, "encrypt", "--iv", zero_iv});
  const ProgramResult mac = crypt(data, {"cipher", "Rijndael", "cmCBCMAC", key, "encrypt", "--iv", zero_iv});
  ASSERT_EQ(mac.exit_code, 0) << mac.err;
  std::string last_block;
  // substr(16) keeps the second, last, CBC block and writes it as lower-case hex. The MAC mode is
  // expected to print that text plus a newline.
  for (unsigned char c : cbc.out.substr(16)) {
    static const char digits[] = "0123456789abcdef";
    last_block += digits[c >> 4];
    last_block += digits[c & 15];
  }
  EXPECT_EQ(mac.out, last_block + "\n");
}

TEST_F(CryptCipher, CiphersListsTheRegistry) {
  const ProgramResult r = crypt("", {"ciphers"});
  EXPECT_EQ(r.exit_code, 0);
  // Each registry entry is a name followed by '=' and the line end. Only these four names are
  // checked, not the whole list.
  for (const char* line : {"Blowfish=\n", "Twofish=\n", "Rijndael=\n", "DES Triple 24byte=\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST_F(CryptCipher, EnvelopeSealsAndOpens) {
  const std::string message = std::string("RO107") + std::string(300, 'x');
  const std::string public_key_note =
      "dovranex-crypt: no --key given: sealing with the built-in default key, which is public; "
      "anyone with this program can open the envelope\n";
  for (const char* method : {"tetRijndael", "tetBlowfish", "tetTwoFish", "tetDES"}) {
    SCOPED_TRACE(method);
    const ProgramResult sealed = crypt(message, {"envelope", "seal", "--method", method, "--compress"});
    ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
    EXPECT_EQ(sealed.err, public_key_note);
    EXPECT_EQ(sealed.out.substr(0, 7), "radaruv");
    // The message is 5 + 300 = 305 bytes, so each sealed envelope, --compress included, must be
    // 320 bytes.
    EXPECT_EQ(sealed.out.size(), 15 + message.size());
    EXPECT_EQ(crypt(sealed.out, {"envelope", "open"}).out, message);
    const ProgramResult keyed = crypt(message, {"envelope", "seal", "--method", method, "--key", "0123456789ABCDEF"});
    // With a key given, the warning about the public default key must not appear.
    EXPECT_EQ(keyed.err, "");
    EXPECT_EQ(crypt(keyed.out, {"envelope", "open", "--key", "0123456789ABCDEF"}).out, message);
  }
  // An empty key text is the default key too.
  EXPECT_EQ(crypt(message, {"envelope", "seal", "--method", "tetBlowfish", "--key", ""}).err, public_key_note);
  const ProgramResult plain = crypt(message, {"envelope", "seal"});  // tetNone, no compression: no key used
  EXPECT_EQ(plain.out, message);
  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(crypt(message, {"envelope", "open"}).out, message);  // no envelope: passed through
}

TEST_F(CryptCipher, UsageErrorsAndFailures) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  // Exit code 2 marks usage errors the tool detects itself. Code 1 marks failures raised by the
  // cipher or envelope code, whose own message is printed. An empty expected text only requires
  // standard error to be non-empty.
  const Case cases[] = {
      {{"cipher", "Enigma", "cmCBC", "00", "encrypt"}, 2,
       "dovranex-crypt: unknown cipher \"Enigma\"; dovranex-crypt ciphers lists them\n"},
      {{"cipher", "Blowfish", "cmCTS", "00", "encrypt"}, 2, ""},
      {{"cipher", "Blowfish", "cmCBC", "0g", "encrypt"}, 2, "dovranex-crypt: KEYHEX is not hexadecimal: \"0g\"\n"},
      {{"cipher", "Blowfish", "cmCBC", "00", "sideways"}, 2, ""},
      {{"cipher", "Blowfish", "cmCBC", "00", "encrypt", "--iv", "0011"}, 2,
       "dovranex-crypt: --iv must hold 8 bytes for this cipher\n"},
      {{"cipher", "Blowfish", "cmCBC", "", "encrypt"}, 1, "TROCipher_Blowfish needs a key of at least one byte\n"},
      {{"cipher", "Blowfish", "cmECB", "00", "encrypt"}, 1,
       "TROCipher_Blowfish cannot code 3 bytes in ECB mode: the length must be a whole number of 8-byte blocks\n"},
      {{"envelope", "wrap"}, 2, ""},
      {{"envelope", "seal", "--method", "tetEnigma"}, 2, "dovranex-crypt: unknown method \"tetEnigma\"\n"},
      {{"envelope", "seal", "--method", "tetBlowfish", "--key", "0g"}, 1, "Input is not an valid Hexadecimal Format.\n"},
  };
  for (const Case& c : cases) {
    // The first two arguments and the last one are enough to tell the cases apart in the trace.
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args.back());
    // Every case gets "abc" as input, which is why the ECB case reports 3 bytes.
    const ProgramResult r = crypt("abc", c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.out, "");
    if (!c.err.empty()) {
      EXPECT_EQ(r.err, c.err);
    } else {
      EXPECT_NE(r.err, "");
    }
  }
  // The std::string(ptr, 4) constructor keeps the zero bytes that a plain literal would stop at.
  const std::string bad_flags = std::string("radaruv") + std::string("\x04\x00\x00\x00", 4) + "rest";
  const ProgramResult r = crypt(bad_flags, {"envelope", "open"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "Invalid response type: Newer Velmora Server?\n");
}

}  // namespace
}  // namespace rpc
