// The whole-stream routines: level codes, interop with another zlib, faulty input, the inflate
// limit.
#include "compression/zlib_routines.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "compression/zlib_test_support.h"
#include "support/expect_raises.h"

namespace rpc {
namespace {

using test::expect_raises;
using test::expect_raises_exactly;

// Mixes 180000 bytes of log text, which deflate shrinks, with 70000 bytes of noise, which it
// cannot, so that one stream holds both compressed and nearly incompressible stretches.
std::string sample() { return test::log_text(150000) + test::noise(70000, 7) + test::log_text(30000); }

// Each level code runs through both the memory path and the other-stream path, which must give
// identical bytes. Python's zlib and our own DecompressStream must both restore the input.
TEST(CompressStream, EveryLevelCodeMakesAStreamAnotherZlibInflates) {
  // The second header byte tells the level zlib was given (FLEVEL); code 0 must write stored
  // blocks (block type 00 in the first block header).
  struct Case {
    int code;
    std::uint8_t flags;
    bool stored;
  };
  const std::string data = sample();
  // Codes 0 and 1 expect the same second header byte, so for those two only the block type in the
  // third byte tells stored output from compressed output.
  for (const Case c : {Case{0, 0x01, true}, Case{1, 0x01, false}, Case{2, 0x9C, false}, Case{3, 0xDA, false}}) {
    SCOPED_TRACE(c.code);
    const std::string compressed = test::compress(data, c.code);
    EXPECT_TRUE(test::compress(data, c.code, test::Destination::other) == compressed);
    // Stops the case before compressed[2] is read from a result that is too short.
    ASSERT_GT(compressed.size(), 3u);
    EXPECT_EQ(static_cast<std::uint8_t>(compressed[0]), 0x78);
    EXPECT_EQ(static_cast<std::uint8_t>(compressed[1]), c.flags);
    EXPECT_EQ((compressed[2] & 0x06) == 0, c.stored);
    if (c.stored) {
      // Stored blocks add framing and never shrink anything, so even the log text comes out larger
      // than the input.
      EXPECT_GT(compressed.size(), data.size());
    }
    EXPECT_TRUE(test::python_inflate(compressed) == data);
    EXPECT_TRUE(test::decompress(compressed) == data);
  }
}

// Position 8 is just past "skipped|", so only "kept" may be compressed. Position 6 is the end of
// "header", so the stream must follow those bytes and not overwrite them.
TEST(CompressStream, StartsAtTheSourcePositionAndAppendsAtTheDestinationPosition) {
  TMemoryStream source(std::string_view("skipped|kept"));
  source.SetPosition(8);
  TMemoryStream destination(std::string_view("header"));
  destination.SetPosition(6);
  CompressStream(source, destination, level_code_default);
  const std::string written = destination.ToString();
  EXPECT_EQ(written.substr(0, 6), "header");
  EXPECT_EQ(test::decompress(written.substr(6)), "kept");
}

// The eight expected bytes pin the exact default-level output for empty input. Every code from 0
// to 3 must still give a whole stream that Python inflates to nothing.
TEST(CompressStream, EmptySourceMakesACompleteEmptyStream) {
  EXPECT_EQ(test::compress("", level_code_default), std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8));
  for (int code = 0; code <= 3; ++code) EXPECT_EQ(test::python_inflate(test::compress("", code)), "");
  EXPECT_EQ(test::decompress(test::compress("", level_code_best)), "");
}

TEST(CompressStream, FailuresRaise) {
  // -1 and 4 lie just outside the accepted codes 0 to 3, and they must fail with zlib's exact
  // "stream error" text.
  for (int code : {-1, 4}) {
    SCOPED_TRACE(code);
    expect_raises_exactly<EZCompressionError>([&] { test::compress("x", code); }, "stream error");
  }
  // A destination that takes fewer bytes than offered loses data: that must not pass silently.
  TMemoryStream source(test::noise(100000, 3));
  // Noise does not compress, so 100000 noise bytes give more than the 50000 that FullStream
  // accepts. A write then comes back short, and that must raise EWriteError.
  test::FullStream full(50000);
  expect_raises<EWriteError>([&] { CompressStream(source, full, level_code_default); }, "Stream write error");
}

TEST(DecompressStream, InflatesWhatAnotherZlibDeflated) {
  const std::string data = sample();
  // Python's levels 0, 1, 6 and 9 cover stored output through best compression. Each result is
  // inflated into both destination kinds.
  for (int level : {0, 1, 6, 9}) {
    SCOPED_TRACE(level);
    const std::string compressed = test::python_deflate(data, level);
    for (const auto kind : test::destinations) EXPECT_TRUE(test::decompress(compressed, kind) == data);
  }
}

TEST(DecompressStream, FaultyInputRaisesZlibsText) {
  const std::string good = test::compress(sample(), level_code_default);
  std::string bad_check = good;
  // Flipping the lowest bit of the last byte spoils only the checksum and leaves the data intact.
  bad_check.back() ^= 1;
  struct Case {
    const char* name;
    std::string input;
    const char* text;
  };
  // Input that simply runs out expects "buffer error". Bytes that are present but wrong expect
  // "data error".
  const Case cases[] = {
      {"empty", "", "buffer error"},
      {"half a header", good.substr(0, 1), "buffer error"},
      {"header only", good.substr(0, 2), "buffer error"},
      {"cut in the middle", good.substr(0, good.size() / 2), "buffer error"},
      {"checksum missing", good.substr(0, good.size() - 4), "buffer error"},
      {"last checksum byte missing", good.substr(0, good.size() - 1), "buffer error"},
      {"bad header check", "\x78\x9D" + good.substr(2), "data error"},
      {"wrong checksum", bad_check, "data error"},
      {"block type 3", std::string("\x78\x9C\x07\x00", 4), "data error"},
      {"stored length mismatch", std::string("\x78\x01\x01\x05\x00\x00\x00hello", 12), "data error"},
      // Asks for a preset dictionary, which nothing here can supply.
      {"dictionary", std::string("\x78\xBB\x12\x34\x56\x78\x4B\x04\x00", 9), "need dictionary"},
  };
  // Every faulty input must give the same exact text whichever kind of destination receives the
  // output.
  for (const Case& c : cases)
    for (const auto kind : test::destinations) {
      SCOPED_TRACE(c.name);
      expect_raises_exactly<EZCompressionError>([&] { test::decompress(c.input, kind); }, c.text);
    }
}

TEST(DecompressStream, WritesAtTheDestinationPosition) {
  const std::string compressed = test::compress("abc", level_code_default);
  TMemoryStream inside(std::string_view("0123456789"));
  inside.SetPosition(2);
  TMemoryStream appended(std::string_view("head"));
  appended.SetPosition(4);
  // A fresh source is built each pass because reading the compressed data consumes it. Writing
  // "abc" at position 2 of "0123456789" overwrites "234" and leaves the position at 5. At position
  // 4 of "head" it appends, and the position ends at 7.
  for (TMemoryStream* destination : {&inside, &appended}) {
    TMemoryStream source(compressed);
    DecompressStream(source, *destination);
  }
  EXPECT_EQ(inside.ToString(), "01abc56789");
  EXPECT_EQ(inside.Position(), 5);
  EXPECT_EQ(appended.ToString(), "headabc");
  EXPECT_EQ(appended.Position(), 7);
}

TEST(DecompressStream, KeepsWhatWasWrittenBeforeAFailure) {
  // 1 MiB of text cut 10 bytes short makes the failure come late, after much output has been
  // written.
  const std::string data = test::log_text(1 << 20);
  const std::string good = test::compress(data, level_code_default);
  TMemoryStream source(std::string_view(good).substr(0, good.size() - 10));
  TMemoryStream memory;
  test::ForwardingStream other;
  for (TStream* destination : std::initializer_list<TStream*>{&memory, &other}) {
    // The first attempt consumed the source, so it is rewound before the second destination is
    // tried.
    source.SetPosition(0);
    expect_raises<EZCompressionError>([&] { DecompressStream(source, *destination); }, "buffer error");
  }
  for (const std::string& written : {memory.ToString(), other.ToString()}) {
    // Both destinations must keep more than half of the data, and what they keep must match the
    // start of the input byte for byte.
    EXPECT_GT(written.size(), data.size() / 2);
    EXPECT_TRUE(data.compare(0, written.size(), written) == 0);
  }
  // The memory destination stays at its end, so nothing was rewound or dropped after the failure.
  EXPECT_EQ(memory.Position(), memory.Size());
}

TEST(DecompressStream, IgnoresBytesAfterTheEndOfTheData) {
  const std::string data = sample();
  // A single byte, 100000 bytes of noise and a second complete stream all follow the first stream.
  // Each must be ignored, and the output must equal only the first stream's data.
  for (const std::string& after : {std::string("x"), test::noise(100000, 5), test::compress("more", 2)})
    for (const auto kind : test::destinations) {
      SCOPED_TRACE(after.size());
      EXPECT_TRUE(test::decompress(test::compress(data, level_code_default) + after, kind) == data);
    }
}

// Raw deflate of `data` ended by a sync flush, which leaves the stream on a byte boundary.
std::string raw_deflate_sync(const std::string& data) {
  z_stream z{};
  // A negative window size of -15 tells zlib to write raw deflate, with no zlib header or
  // checksum, so the caller can frame the data itself.
  EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // All input and ample output room are given to one call, so Z_OK is expected and no loop is
  // needed.
  EXPECT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
  // Shrinks the buffer to the bytes deflate actually produced.
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

// The whole first byte is 1 for a final block and 0 otherwise, with block type 00. It can fill a
// byte because the data before it ends on a byte boundary. LEN follows low byte first, then its
// one's complement NLEN. For "tail", n=4 gives 01 04 00 FB FF. Data longer than 65535 bytes would
// be cut by the 16-bit cast.
std::string stored_block(std::string_view data, bool last) {
  const auto n = static_cast<std::uint16_t>(data.size());
  std::string block{static_cast<char>(last ? 1 : 0), static_cast<char>(n & 0xFF), static_cast<char>(n >> 8),
                    static_cast<char>(~n & 0xFF), static_cast<char>((~n >> 8) & 0xFF)};
  return block + std::string(data);
}

TEST(DecompressStream, OutputFilledExactlyAtTheEndOfAnInputChunk) {
  // The first 32768 input bytes inflate to exactly 32768 output bytes with nothing pending, so
  // the next inflate call has nothing to do: that is a call for more input, not an error. Built
  // from a deflated run, a few stored bytes to fix the count, and empty stored blocks as padding.
  constexpr std::size_t chunk = 32768;
  std::string stream;
  std::string expected;
  // k from 0 to 4 trades 'a' bytes for stored 'b' bytes, so the output of the first chunk stays
  // exactly 32768. The first k is kept for which the head fits and the room left is a multiple of
  // 5, the size of an empty stored block.
  for (std::size_t k = 0; k < 5 && stream.empty(); ++k) {
    const std::string run(chunk - k, 'a');
    const std::string head = "\x78\x01" + raw_deflate_sync(run) + (k ? stored_block(std::string(k, 'b'), false) : "");
    if (head.size() > chunk || (chunk - head.size()) % 5 != 0) continue;
    stream = head;
    while (stream.size() < chunk) stream += stored_block("", false);
    expected = run + std::string(k, 'b');
  }
  // Fails the test if no k in 0 to 4 gave an exact fit.
  ASSERT_EQ(stream.size(), chunk);
  stream += stored_block("tail", true);
  expected += "tail";
  // The checksum covers all of the output, starting from 1. The shifts 24, 16, 8 and 0 append it
  // most significant byte first.
  const uLong check = adler32(1, reinterpret_cast<const Bytef*>(expected.data()), static_cast<uInt>(expected.size()));
  for (int shift : {24, 16, 8, 0}) stream += static_cast<char>((check >> shift) & 0xFF);

  for (const auto kind : test::destinations) EXPECT_TRUE(test::decompress(stream, kind) == expected);
}

TEST(DecompressStream, OutputLimitStopsABombEarly) {
  // 64 MiB of zeros deflate to about 64 KiB; only the limit's worth may ever be written.
  test::ZeroStream zeros(std::int64_t{64} << 20);
  TMemoryStream bomb;
  CompressStream(zeros, bomb, level_code_best);
  ASSERT_LT(bomb.Size(), 100000);
  TMemoryStream memory;
  test::ForwardingStream other;
  for (TStream* destination : std::initializer_list<TStream*>{&memory, &other}) {
    bomb.SetPosition(0);
    expect_raises_exactly<EZCompressionError>([&] { DecompressStream(bomb, *destination, 1 << 20); },
                                              "Decompressed data exceeds the limit of 1048576 bytes");
    // The limit must stop writing as well as raise, so no destination holds more than 1048576
    // bytes.
    EXPECT_LE(destination->Size(), 1 << 20);
  }

  // Output of exactly the limit passes; one byte more does not.
  const std::string small = test::compress(std::string(100000, 'z'), level_code_default);
  // 100000 'z' bytes against limits of 100000 and 99999 place the boundary exactly: equality
  // passes.
  for (const auto kind : test::destinations) {
    EXPECT_EQ(test::decompress(small, kind, 100000).size(), 100000u);
    expect_raises<EZCompressionError>([&] { test::decompress(small, kind, 99999); },
                                      "Decompressed data exceeds the limit of 99999 bytes");
  }
}

}  // namespace
}  // namespace rpc
