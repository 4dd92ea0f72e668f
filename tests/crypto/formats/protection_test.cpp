// The protection chain: chain set-up, the hook order around buffers, streams, files and strings,
// and what happens when a hook fails.
#include "crypto/formats/protection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "crypto/formats/string_format.h"
#include "support/expect_raises.h"

namespace rpc {
namespace {

using test::expect_raises;

// XORs every chunk with 0x5A (whatever the action) and writes each hook it sees to a log.
class Recorder : public TROProtection {
public:
  // The log is held by reference, so it must outlive every Recorder; in these tests it is the
  // fixture's member.
  Recorder(std::string name, std::vector<std::string>& log, RefPtr<TROProtection> chained = nullptr)
      : TROProtection(std::move(chained)), m_name(std::move(name)), m_log(log) {}
  // Logging on destruction lets the tests see exactly when reference counting releases a member of
  // a chain.
  ~Recorder() override { m_log.push_back(m_name + " freed"); }

  void StartAction(TROProtectionAction action) override {
    // The entry is logged before the base call, so the log shows this member starting before the
    // one chained behind it.
    m_log.push_back(m_name + " start " + std::to_string(action));
    TROProtection::StartAction(action);
  }
  void FinishAction(TROProtectionAction action) override {
    m_log.push_back(m_name + " finish " + std::to_string(action));
    TROProtection::FinishAction(action);
  }
  void ProcessChunk(std::uint8_t* data, std::size_t size, TROProtectionAction action) override {
    m_log.push_back(m_name + " chunk " + std::to_string(size));
    // fail_at_chunk counts down, and 0 never fails. With 2, the second chunk throws. That chunk is
    // logged before the throw but is never XORed.
    if (fail_at_chunk > 0 && --fail_at_chunk == 0) throw EAbort("hook failed");
    // XOR with 0x5A is its own inverse, so encode and decode give the same bytes, and two chained
    // Recorders cancel each other out.
    for (std::size_t i = 0; i < size; ++i) data[i] ^= 0x5A;
    TROProtection::ProcessChunk(data, size, action);
  }

  int fail_at_chunk = 0;

private:
  std::string m_name;
  std::vector<std::string>& m_log;
};

std::string xored(std::string text) {
  for (char& c : text) c = static_cast<char>(c ^ 0x5A);
  return text;
}

// Each byte is i*7 plus one for every 251 bytes. For example, i = 256 gives 1793, which is byte 1
// rather than byte 0 like i = 0, so chunks that are shifted or repeated change the result.
std::string pattern(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  return data;
}

class ProtectionTest : public ::testing::Test {
protected:
  // The log is shared by every Recorder in a test and lives in the fixture, so it still exists
  // when the Recorders are freed at the end of the test body.
  std::vector<std::string> log;
};

TEST_F(ProtectionTest, CircularChainIsRefusedAndTheOldChainStays) {
  // The chain is a → b → c. Each refused link would close a loop, including a pointing at itself.
  auto c = make_ref<Recorder>("c", log);
  auto b = make_ref<Recorder>("b", log, c);
  auto a = make_ref<Recorder>("a", log, b);
  const char* circular = "Circular Protection detected, Protection Object is invalid.";
  expect_raises<EROProtection>([&] { b->SetProtection(a); }, circular);
  expect_raises<EROProtection>([&] { c->SetProtection(a); }, circular);
  expect_raises<EROProtection>([&] { a->SetProtection(a); }, circular);
  EXPECT_EQ(b->Protection().get(), c.get());
  EXPECT_EQ(c->Protection().get(), nullptr);
  b->SetProtection(c);  // the object already chained: nothing changes
  EXPECT_EQ(b->Protection().get(), c.get());
}

TEST_F(ProtectionTest, ChainKeepsItsMembersAliveUntilTheLastReference) {
  {
    // b is referenced only through a's chain, yet it is not freed while a holds it.
    auto a = make_ref<Recorder>("a", log, make_ref<Recorder>("b", log));
    EXPECT_TRUE(log.empty());
    a->SetProtection(make_ref<Recorder>("c", log));  // replacing releases the old one
    EXPECT_EQ(log, std::vector<std::string>{"b freed"});
  }
  // Leaving the scope frees a first, then c, which only a held.
  EXPECT_EQ(log, (std::vector<std::string>{"b freed", "a freed", "c freed"}));
}

TEST_F(ProtectionTest, BufferRunsTheHooksThroughTheChain) {
  auto a = make_ref<Recorder>("a", log, make_ref<Recorder>("b", log));
  std::string data = "abc";
  // The return value is the number of bytes processed, 3 here.
  EXPECT_EQ(a->ProcessBuffer(data.data(), data.size(), actEncode), 3u);
  EXPECT_EQ(data, "abc");  // XORed twice, once by each member
  EXPECT_EQ(log, (std::vector<std::string>{"a start 0", "b start 0", "a chunk 3", "b chunk 3",
                                           "a finish 0", "b finish 0"}));
}

TEST_F(ProtectionTest, StreamIsCodedInPlaceInChunks) {
  auto p = make_ref<Recorder>("p", log);
  const std::string data = pattern(10000);
  TMemoryStream stream(data);
  // With no destination and -1 as the count, the whole stream is coded in place: 10000 = 4096 +
  // 4096 + 1808.
  p->ProcessStream(&stream, nullptr, -1, actEncode);
  EXPECT_EQ(stream.ToString(), xored(data));
  EXPECT_EQ(log, (std::vector<std::string>{"p start 0", "p chunk 4096", "p chunk 4096", "p chunk 1808",
                                           "p finish 0"}));
}

TEST_F(ProtectionTest, StreamIntoAnotherStreamFromTheCurrentPosition) {
  auto p = make_ref<Recorder>("p", log);
  TMemoryStream source(pattern(5000));
  TMemoryStream dest("head");
  source.SetPosition(1000);
  dest.SetPosition(4);
  // 4000 bytes remain after position 1000, so the request for 4500 is clipped. The output goes
  // after "head" at position 4, and the source keeps its bytes.
  p->ProcessStream(&source, &dest, 4500, actEncode);  // more than remains: stops at the end
  EXPECT_EQ(dest.ToString(), "head" + xored(pattern(5000).substr(1000)));
  EXPECT_EQ(source.ToString(), pattern(5000));
}

TEST_F(ProtectionTest, CalculateNeverWritesBack) {
  auto p = make_ref<Recorder>("p", log);
  const std::string data = pattern(5000);
  TMemoryStream stream(data);
  TMemoryStream dest;
  // Action 3 (calculate) still runs one chunk per 4096 bytes (4096 + 904 = 5000), but neither
  // stream changes even though Recorder XORs each chunk.
  p->ProcessStream(&stream, &dest, -1, actCalculate);
  EXPECT_EQ(stream.ToString(), data);
  EXPECT_EQ(dest.Size(), 0);
  EXPECT_EQ(log, (std::vector<std::string>{"p start 3", "p chunk 4096", "p chunk 904", "p finish 3"}));
}

TEST_F(ProtectionTest, FailingHookStillFinishesTheAction) {
  auto p = make_ref<Recorder>("p", log);
  // 9000 bytes give chunks of 4096, 4096 and 808; the second one throws. Source and destination
  // are the same stream.
  p->fail_at_chunk = 2;
  TMemoryStream stream(pattern(9000));
  expect_raises<EAbort>([&] { p->ProcessStream(&stream, &stream, -1, actEncode); }, "hook failed");
  EXPECT_EQ(log.back(), "p finish 0");
  log.clear();
  // This time the first and only chunk of a decode (action 1) fails, and finish still runs after
  // it.
  p->fail_at_chunk = 1;
  std::string data = "abc";
  expect_raises<EAbort>([&] { p->ProcessBuffer(data.data(), data.size(), actDecode); }, "hook failed");
  EXPECT_EQ(log, (std::vector<std::string>{"p start 1", "p chunk 3", "p finish 1"}));
}

TEST_F(ProtectionTest, StringsGoThroughTheFormat) {
  auto p = make_ref<Recorder>("p", log);
  // Encoding XORs the bytes and then formats them with BytesToFormat's default id. Decoding parses
  // that format back and then XORs again, so the round trip gives "abc".
  const std::string sealed = p->ProcessString("abc", actEncode);
  EXPECT_EQ(sealed, BytesToFormat(xored("abc")));
  EXPECT_EQ(p->ProcessString(sealed, actDecode), "abc");
  EXPECT_EQ(p->ProcessString("abc", actScramble, 16), BytesToFormat(xored("abc"), 16));
  EXPECT_EQ(p->ProcessString("", actEncode), "");
  expect_raises<EROStringFormat>([&] { p->ProcessString("0g", actDecode, 16); },
                                 "Input is not an valid Hexadecimal Format.");
}

class ProtectionFileTest : public ProtectionTest {
protected:
  void SetUp() override {
    // The random seed and the test name go into the directory name, so each test gets its own
    // directory.
    m_dir = std::filesystem::temp_directory_path() /
            ("protection_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_dir);
  }
  // remove_all also removes whatever a failing test left behind.
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  std::string path(const std::string& name) const { return (m_dir / name).string(); }
  void write(const std::string& name, const std::string& data) const {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is read.
    std::ofstream(path(name), std::ios::binary) << data;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path m_dir;
};

TEST_F(ProtectionFileTest, CodesIntoAnotherFileAndInPlace) {
  auto p = make_ref<Recorder>("p", log);
  const std::string data = pattern(6000);
  write("plain", data);
  // The old file is 9000 bytes, longer than the 6000 written. Reading back exactly xored(data)
  // shows that it was truncated.
  write("coded", std::string(9000, 'x'));  // an existing longer file is replaced
  p->ProcessFile(path("plain"), path("coded"), actEncode);
  EXPECT_EQ(read("coded"), xored(data));
  EXPECT_EQ(read("plain"), data);

  // A blank destination codes the file in place; decoding turns coded back into the plain data.
  p->ProcessFile(path("coded"), " ", actDecode);
  EXPECT_EQ(read("coded"), data);
  // Another spelling of the same file is coded in place, never emptied first.
  p->ProcessFile(path("coded"), (m_dir / "." / "coded").string(), actEncode);
  EXPECT_EQ(read("coded"), xored(data));
}

TEST_F(ProtectionFileTest, CalculateReadsOnly) {
  auto p = make_ref<Recorder>("p", log);
  write("plain", pattern(100));
  // A calculation only reads, so the named destination file is never created.
  p->ProcessFile(path("plain"), path("other"), actCalculate);
  EXPECT_EQ(read("plain"), pattern(100));
  EXPECT_FALSE(std::filesystem::exists(path("other")));
  EXPECT_EQ(log, (std::vector<std::string>{"p start 3", "p chunk 100", "p finish 3"}));
}

TEST_F(ProtectionFileTest, ErrorsLeaveNothingOpen) {
  auto p = make_ref<Recorder>("p", log);
  write("plain", pattern(6000));
  // 6000 bytes give chunks of 4096 and 1904, so the failure comes on the last one.
  p->fail_at_chunk = 2;
  expect_raises<EAbort>([&] { p->ProcessFile(path("plain"), path("coded"), actEncode); }, "hook failed");
  EXPECT_EQ(log.back(), "p finish 0");
  std::filesystem::remove(path("coded"));  // closed: removable and gone
  EXPECT_FALSE(std::filesystem::exists(path("coded")));
  // A missing source raises EFOpenError, and the destination is not created.
  EXPECT_THROW(p->ProcessFile(path("missing"), path("coded"), actEncode), EFOpenError);
  EXPECT_FALSE(std::filesystem::exists(path("coded")));
}

}  // namespace
}  // namespace rpc
