// The stream classes: round trips in odd pieces, interop, the position of the underlying stream,
// seeks and misuse, progress, faulty input and the inflate limit.
#include "compression/zstream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "compression/zlib_routines.h"
#include "compression/zlib_test_support.h"
#include "support/expect_raises.h"

namespace rpc {
namespace {

using test::expect_raises;
using test::expect_raises_exactly;

// The exact text both stream classes raise for an operation they do not support.
const char* const invalid_operation = "Invalid ZStream operation!";

// 310000 bytes in all, text around a stretch of noise.
std::string sample() { return test::log_text(120000) + test::noise(150000, 11) + test::log_text(40000); }

// Writes `data` through a compression stream in uneven pieces.
std::string stream_compress(const std::string& data, int level_code) {
  TMemoryStream destination;
  {
    TZCompressionStream z(level_code, destination);
    std::size_t at = 0;
    // Pieces of 1, 7, 70000 and 3 bytes cross buffer boundaries unevenly. min turns pieces into 0
    // for short or empty data.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{70000}, std::size_t{3}}) {
      piece = std::min(piece, data.size() - at);
      EXPECT_EQ(z.Write(data.data() + at, piece), piece);
      at += piece;
    }
    z.WriteBuffer(data.data() + at, data.size() - at);
  }
  return destination.ToString();
}

// Reads everything through a decompression stream in uneven pieces.
std::string stream_decompress(TStream& source) {
  TZDecompressionStream z(source);
  std::string out;
  std::vector<char> buffer(100000);
  // Piece sizes run 1, 8, 57, 400, 2801 and so on, never above 99991, so they always fit the
  // 100000-byte buffer. The first short read is taken as the end.
  for (std::size_t piece = 1;; piece = piece * 7 % 99991 + 1) {
    const std::size_t n = z.Read(buffer.data(), piece);
    out.append(buffer.data(), n);
    if (n < piece) break;
  }
  return out;
}

TEST(ZStreams, RoundTripAtEveryLevelAndInteropWithAnotherZlib) {
  const std::string data = sample();
  // Each code is checked against Python's inflate and against our own stream decompression.
  // Python's level-9 output is then read back through the stream class.
  for (int code = 0; code <= 3; ++code) {
    SCOPED_TRACE(code);
    const std::string compressed = stream_compress(data, code);
    EXPECT_TRUE(test::python_inflate(compressed) == data);
    TMemoryStream source(compressed);
    EXPECT_TRUE(stream_decompress(source) == data);
  }
  TMemoryStream theirs(test::python_deflate(data, 9));
  EXPECT_TRUE(stream_decompress(theirs) == data);
}

TEST(ZStreams, EmptyInputMatchesTheRoutines) {
  // The stream class and CompressStream must give identical bytes for empty input.
  EXPECT_EQ(stream_compress("", level_code_default), test::compress("", level_code_default));
  TMemoryStream source(test::compress("", level_code_default));
  EXPECT_EQ(stream_decompress(source), "");
}

TEST(TZCompressionStream, PutsTheDestinationBackWhereItLeftIt) {
  // Someone else moves the destination between writes; the compressed data must still come out
  // whole and in order.
  const std::string data = test::noise(300000, 21);
  TMemoryStream destination(std::string_view("head"));
  destination.SetPosition(4);
  {
    TZCompressionStream z(level_code_fastest, destination);
    z.WriteBuffer(data.data(), 150000);
    destination.SetPosition(0);
    z.WriteBuffer(data.data() + 150000, 150000);
    destination.SetPosition(1);
  }
  const std::string written = destination.ToString();
  EXPECT_EQ(written.substr(0, 4), "head");
  EXPECT_TRUE(test::python_inflate(written.substr(4)) == data);
}

TEST(TZCompressionStream, SeekTellsTheBytesWrittenAndMisuseRaises) {
  TMemoryStream destination;
  TZCompressionStream z(level_code_default, destination);
  const std::string data = test::log_text(1000);
  z.WriteBuffer(data.data(), 1000);
  // The one seek allowed reports the count of uncompressed bytes accepted, 1000, not the
  // compressed size.
  EXPECT_EQ(z.Seek(0, TSeekOrigin::soCurrent), 1000);
  EXPECT_EQ(z.Position(), 1000);
  char byte;
  expect_raises_exactly<EZCompressionError>([&] { z.Read(&byte, 1); }, invalid_operation);
  expect_raises_exactly<EZCompressionError>([&] { z.Seek(1, TSeekOrigin::soCurrent); }, invalid_operation);
  expect_raises_exactly<EZCompressionError>([&] { z.Seek(0, TSeekOrigin::soBeginning); }, invalid_operation);
  expect_raises_exactly<EZCompressionError>([&] { z.Seek(0, TSeekOrigin::soEnd); }, invalid_operation);
  expect_raises_exactly<EZCompressionError>([&] { z.Size(); }, invalid_operation);
  // Level code 4 is already refused when the stream is built.
  expect_raises_exactly<EZCompressionError>([] { TMemoryStream d; TZCompressionStream bad(4, d); }, "stream error");
}

TEST(TZCompressionStream, FinishCompletesTheDataAndReportsAFailingDestination) {
  TMemoryStream destination;
  TZCompressionStream z(level_code_best, destination);
  z.WriteBuffer("abc", 3);
  z.finish();
  EXPECT_EQ(test::python_inflate(destination.ToString()), "abc");
  // After finish, the position still reports the 3 bytes written, and any further Write is
  // refused.
  EXPECT_EQ(z.Seek(0, TSeekOrigin::soCurrent), 3);
  expect_raises_exactly<EZCompressionError>([&] { z.Write("d", 1); }, invalid_operation);

  // Incompressible data beyond the buffer: writes fail in Write, the rest in finish(); the zlib
  // state is released either way (the sanitizer's leak check watches).
  const std::string data = test::noise(200000, 4);
  test::FullStream full(100000);
  // Stored output of 200000 noise bytes passes the 100000-byte capacity while WriteBuffer is still
  // running.
  TZCompressionStream failing(level_code_store, full);
  expect_raises<EWriteError>([&] { failing.WriteBuffer(data.data(), data.size()); }, "Stream write error");
  test::FullStream almost(66000);
  TZCompressionStream at_finish(level_code_store, almost);
  // Judging by the progress test, the first 65536-byte output buffer fits within 66000. The rest
  // of the 68000 bytes stays in the stream until finish, and that write overruns.
  at_finish.WriteBuffer(data.data(), 68000);
  expect_raises<EWriteError>([&] { at_finish.finish(); }, "Stream write error");
}

TEST(TZDecompressionStream, LeavesTheSourceAtTheFirstByteAfterTheData) {
  // Small data ends inside the first buffer read; noise ends in a later one.
  for (const std::string& data : {test::log_text(5000), test::noise(200000, 9)}) {
    SCOPED_TRACE(data.size());
    const std::string compressed = test::compress(data, level_code_default);
    TMemoryStream source("HEAD" + compressed + "TAIL and more");
    source.SetPosition(4);
    TZDecompressionStream z(source);
    std::string out(data.size(), '\0');
    z.ReadBuffer(out.data(), out.size());
    EXPECT_TRUE(out == data);
    char extra;
    EXPECT_EQ(z.Read(&extra, 1), 0u);
    // The stream may read ahead into "TAIL and more", but it must leave the source just after the
    // compressed bytes: 4 plus their size.
    EXPECT_EQ(source.Position(), static_cast<std::int64_t>(4 + compressed.size()));
    char tail[4];
    source.ReadBuffer(tail, 4);
    EXPECT_EQ(std::string(tail, 4), "TAIL");
  }
}

TEST(TZDecompressionStream, PutsTheSourceBackWhereItLeftIt) {
  const std::string data = test::noise(300000, 31);
  TMemoryStream source(test::compress(data, level_code_fastest));
  TZDecompressionStream z(source);
  std::string out(data.size(), '\0');
  z.ReadBuffer(out.data(), 100000);
  // The source is moved away mid-read. The next read must continue from where the stream itself
  // left off, or the output would break.
  source.SetPosition(0);
  z.ReadBuffer(out.data() + 100000, out.size() - 100000);
  EXPECT_TRUE(out == data);
}

TEST(TZDecompressionStream, SeeksForwardRestartAndMisuse) {
  const std::string data = test::log_text(200000);
  // The compressed data does not start at the source's first byte: a restart goes back to it.
  TMemoryStream source("prefix" + test::compress(data, level_code_default));
  source.SetPosition(6);
  TZDecompressionStream z(source);
  char piece[16];
  const auto next = [&] {
    z.ReadBuffer(piece, sizeof piece);
    return std::string(piece, sizeof piece);
  };
  // Forward seeks work by decompressing and discarding. A seek from the beginning that is ahead of
  // the position does the same.
  EXPECT_EQ(z.Seek(100, TSeekOrigin::soCurrent), 100);
  EXPECT_EQ(next(), data.substr(100, 16));
  EXPECT_EQ(z.Seek(50000, TSeekOrigin::soBeginning), 50000);
  EXPECT_EQ(next(), data.substr(50000, 16));
  // From the beginning only forward of where it stands: to the same place is refused.
  expect_raises_exactly<EZDecompressionError>([&] { z.Seek(50016, TSeekOrigin::soBeginning); }, invalid_operation);
  // A refused seek leaves the position unchanged.
  EXPECT_EQ(z.Position(), 50016);
  // Seeking to 0 from the beginning restarts at the first compressed byte, position 6 of the
  // source, not 0.
  EXPECT_EQ(z.Seek(0, TSeekOrigin::soBeginning), 0);
  EXPECT_EQ(next(), data.substr(0, 16));
  // Seeking to the end decompresses everything and returns the total size.
  EXPECT_EQ(z.Seek(0, TSeekOrigin::soEnd), 200000);

  // A step back from the current position, any offset from the end other than 0, and a backward
  // seek from the beginning are all refused.
  for (const auto& [offset, origin] : {std::pair{-1, TSeekOrigin::soCurrent}, std::pair{1, TSeekOrigin::soEnd},
                                       std::pair{-1, TSeekOrigin::soEnd}, std::pair{199999, TSeekOrigin::soBeginning}}) {
    SCOPED_TRACE(offset);
    expect_raises_exactly<EZDecompressionError>([&] { z.Seek(offset, origin); }, invalid_operation);
  }
  expect_raises_exactly<EZDecompressionError>([&] { z.Write("x", 1); }, invalid_operation);

  z.Seek(0, TSeekOrigin::soBeginning);
  // After a restart, a seek 1 byte past the data's end runs out of data and raises EReadError.
  expect_raises<EReadError>([&] { z.Seek(200001, TSeekOrigin::soCurrent); }, "Stream read error");
}

TEST(ZStreams, ProgressFiresAfterEachBufferExchange) {
  const std::string data = test::noise(300000, 41);
  TMemoryStream destination;
  std::vector<std::int64_t> written_at;
  {
    TZCompressionStream z(level_code_fastest, destination);
    z.OnProgress = [&](TObject& sender) {
      EXPECT_EQ(&sender, &z);
      // One entry is recorded each time a 65536-byte output buffer goes out. The final partial
      // buffer, written at destruction, adds no entry.
      written_at.push_back(destination.Size());
    };
    z.WriteBuffer(data.data(), data.size());
  }
  const std::vector<std::int64_t> full_buffers{65536, 131072, 196608, 262144};
  EXPECT_EQ(written_at, full_buffers);  // 300000 noise bytes deflate to a little more

  TMemoryStream source(destination.ToString());
  TZDecompressionStream z(source);
  std::vector<std::int64_t> read_to;
  z.OnProgress = [&](TObject& sender) {
    EXPECT_EQ(&sender, &z);
    read_to.push_back(source.Position());
  };
  z.Seek(0, TSeekOrigin::soEnd);
  // Each 65536-byte read of the source fires once. The final short read ends at the source's full
  // size.
  const std::vector<std::int64_t> reads{65536, 131072, 196608, 262144, source.Size()};
  EXPECT_EQ(read_to, reads);
}

TEST(TZDecompressionStream, FaultyInputRaises) {
  const std::string good = test::compress(sample(), level_code_default);
  std::string corrupt = good;
  corrupt[good.size() / 2] ^= 0x55;
  struct Case {
    const char* name;
    std::string input;
    const char* text;
  };
  const Case cases[] = {
      {"corrupt", corrupt, "data error"},
      {"bad header check", "\x78\x9D" + good.substr(2), "data error"},
      {"dictionary", std::string("\x78\xBB\x12\x34\x56\x78\x4B\x04\x00", 9), "need dictionary"},
  };
  std::vector<char> out(1 << 20);
  // A flipped byte in the middle, a bad header check and a dictionary request each raise on the
  // first Read with zlib's exact text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream source(c.input);
    TZDecompressionStream z(source);
    expect_raises_exactly<EZDecompressionError>([&] { z.Read(out.data(), out.size()); }, c.text);
  }
  // A cut-off stream simply ends early; a reader that wants more learns it from ReadBuffer.
  TMemoryStream cut(good.substr(0, good.size() / 2));
  // A cut-off stream raises no zlib error in the stream. The shortfall appears only as EReadError
  // from ReadBuffer.
  TZDecompressionStream z(cut);
  expect_raises<EReadError>([&] { z.ReadBuffer(out.data(), out.size()); }, "Stream read error");
}

TEST(TZDecompressionStream, WhatZlibHoldsAtTheEndOfTheSourceComesOutInSmallReads) {
  // zlib takes input ahead of the output it has room for: at the end of the source it may still
  // hold the code of a bad distance, or the last characters of a stream cut before its check.
  const std::string bad_distance("\x78\x9C\x4B\x00\x17\x00", 6);
  const std::string no_check = test::compress("hello world, hello world", level_code_default);
  // Pieces of 1, 2 and 4096 bytes show that what zlib still holds is neither lost nor delayed past
  // the end. The bad distance must raise, and the cut stream must give all of its text.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
    SCOPED_TRACE(piece);
    TMemoryStream corrupt(bad_distance);
    TZDecompressionStream bad(corrupt);
    std::vector<char> buffer(piece);
    expect_raises_exactly<EZDecompressionError>([&] { while (bad.Read(buffer.data(), piece) > 0) {} },
                                                "data error");
    TMemoryStream cut(no_check.substr(0, no_check.size() - 4));
    TZDecompressionStream z(cut);
    std::string text;
    for (std::size_t n; (n = z.Read(buffer.data(), piece)) > 0;) text.append(buffer.data(), n);
    EXPECT_EQ(text, "hello world, hello world");
  }
}

TEST(TZDecompressionStream, OutputLimitStopsABombEarly) {
  test::ZeroStream zeros(std::int64_t{64} << 20);
  TMemoryStream bomb;
  CompressStream(zeros, bomb, level_code_best);
  for (const bool to_end : {false, true}) {
    SCOPED_TRACE(to_end);
    bomb.SetPosition(0);
    // The limit is 1 MiB, matching 1048576 in the expected text. It applies both to reads driven
    // by CopyFrom and to a seek to the end.
    TZDecompressionStream z(bomb, 1 << 20);
    TMemoryStream destination;
    expect_raises_exactly<EZDecompressionError>(
        [&] {
          if (to_end)
            z.Seek(0, TSeekOrigin::soEnd);
          else
            destination.CopyFrom(z, std::int64_t{64} << 20);
        },
        "Decompressed data exceeds the limit of 1048576 bytes");
    EXPECT_LE(destination.Size(), (1 << 20) + 1);
  }
  // The limit counts from a restart.
  TMemoryStream source(test::compress(std::string(1000, 'q'), level_code_default));
  // With a limit of 1000, reading 1000 bytes, restarting and reading 1000 again passes, because
  // the count starts over at the restart. A final read then returns 0.
  TZDecompressionStream z(source, 1000);
  char buffer[1000];
  z.ReadBuffer(buffer, 1000);
  z.Seek(0, TSeekOrigin::soBeginning);
  z.ReadBuffer(buffer, 1000);
  EXPECT_EQ(z.Read(buffer, 1), 0u);
}

}  // namespace
}  // namespace rpc
