/*
 * Tests memory stream reading, writing, seeking and resizing, the read errors of ReadBuffer and
 * CopyFrom, and file stream creation, reading and the error for a missing file.
 */
#include "runtime/stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "runtime/exception.h"
#include "support/expect_raises.h"

namespace rpc {

TEST(MemoryStream, ReadsWritesSeeksAndGrowsWithZeros) {
  TMemoryStream s;
  s.WriteBuffer("abc", 3);
  EXPECT_EQ(s.Size(), 3);
  EXPECT_EQ(s.Position(), 3);
  s.SetPosition(5);  // past the end: the gap reads as zeros once written behind
  s.WriteBuffer("z", 1);
  EXPECT_EQ(s.ToString(), std::string("abc\0\0z", 6));
  s.SetPosition(1);
  char two[2];
  EXPECT_EQ(s.Read(two, 2), 2u);
  EXPECT_EQ(std::string(two, 2), "bc");
  // Seeking -1 from the end of the six-byte stream lands at 5, leaving one byte to read.
  EXPECT_EQ(s.Seek(-1, TSeekOrigin::soEnd), 5);
  EXPECT_EQ(s.Read(two, 2), 1u);  // short read at the end is no error
  EXPECT_EQ(s.Remaining(), 0);
  // Shrinking below the position pulls the position back to the new end.
  s.SetSize(2);
  EXPECT_EQ(s.Position(), 2);
  EXPECT_EQ(s.ToString(), "ab");
  s.SetSize(4);
  EXPECT_EQ(s.ToString(), std::string("ab\0\0", 4));
}

TEST(MemoryStream, BufferReadsAndCopiesRaiseTheClassLibraryErrors) {
  TMemoryStream s(std::string_view("xy"));
  char buffer[3];
  test::expect_raises<EReadError>([&] { s.ReadBuffer(buffer, 3); }, "Stream read error");
  TMemoryStream target;
  s.SetPosition(1);
  // From position 1 only one byte remains, so copying two raises.
  test::expect_raises<EReadError>([&] { target.CopyFrom(s, 2); }, "Stream read error");
  EXPECT_EQ(target.CopyFrom(s, 0), 2);  // 0 copies the whole source from its start
  EXPECT_EQ(target.ToString(), "xy");
}

TEST(FileStream, WritesReadsAndReportsMissingFiles) {
  const auto path = (std::filesystem::temp_directory_path() / "rpc_file_stream_test.bin").string();
  {
    TFileStream f(path, TFileMode::fmCreate);
    f.WriteBuffer("hello", 5);
    EXPECT_EQ(f.Size(), 5);
  }
  {
    TFileStream f(path, TFileMode::fmOpenRead);
    char text[5];
    f.ReadBuffer(text, 5);
    EXPECT_EQ(std::string(text, 5), "hello");
    EXPECT_THROW(f.ReadBuffer(text, 1), EReadError);
  }
  // The file is removed so that the next open fails.
  std::remove(path.c_str());
  try {
    TFileStream f(path, TFileMode::fmOpenRead);
    ADD_FAILURE() << "opened a missing file";
  } catch (const EFOpenError& e) {
    // Only the prefix up to the quoted path and its period is checked.
    EXPECT_EQ(e.Message().rfind("Cannot open file \"" + path + "\". ", 0), 0u) << e.Message();
  }
}

}  // namespace rpc
