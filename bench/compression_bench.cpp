// Whole-body compression against bare zlib on the same bytes: CompressStream / DecompressStream
// (and the stream classes) next to compress2 / uncompress, over 1 MiB of log-like text.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "compression/zlib_routines.h"
#include "compression/zstream.h"

namespace {

using namespace rpc;

// One mebibyte, 1,048,576 bytes: log_text cuts its text to exactly this length, and
// zlib_uncompress sizes its output buffer to it, so that buffer has no spare room.
constexpr std::size_t data_size = 1 << 20;

// Deterministic log lines: timestamps, levels, channels and events varied by a xorshift.
const std::string& log_text() {
  // Built once, on the first call, and shared by every benchmark, so all rows compress the same
  // bytes and none of them times the text's construction.
  static const std::string text = [] {
    static const char* const levels[] = {"INFO", "DEBUG", "WARN", "ERROR"};
    static const char* const events[] = {"dispatched ExecuteCommand to http://127.0.0.1:9300/BIN",
                                         "probe answered PROBEDOK", "reply decompressed",
                                         "locator disabled after failure", "channel busy, retrying"};
    std::string s;
    // A xorshift generator: the three shift-and-XOR steps below advance the state once per line,
    // so the text is the same on every run.
    std::uint32_t state = 2463534242u;
    // Lines are appended until the text reaches at least data_size, so the last line usually
    // overshoots; the resize below trims it to exactly 1 MiB, which can end the text mid-line.
    for (int line = 0; s.size() < data_size; ++line) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      char buffer[200];
      std::snprintf(buffer, sizeof buffer, "2024-05-%02d %02d:%02d:%02d.%03u [%s] channel %u: %s in %u ms\n",
                    1 + line / 86400 % 28, line / 3600 % 24, line / 60 % 60, line % 60, state % 1000,
                    levels[state % 4], state / 7 % 16, events[state / 11 % 5], state / 13 % 500);
      s += buffer;
    }
    s.resize(data_size);
    return s;
  }();
  return text;
}

// Compresses at the default level code; the decompression rows use this as their input, so their
// ratio is always the default level's.
std::string compressed_text() {
  TMemoryStream source(log_text());
  TMemoryStream destination;
  CompressStream(source, destination, level_code_default);
  return destination.ToString();
}

// Counts the uncompressed 1 MiB for each iteration, so compress and decompress rows have the same
// throughput basis. The ratio is original over compressed: 1,048,576 bytes squeezed to 100,000
// reports about 10.5.
void report(benchmark::State& state, std::size_t compressed_size) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data_size));
  state.counters["ratio"] = static_cast<double>(data_size) / static_cast<double>(compressed_size);
}

void CompressStream_(benchmark::State& state) {
  // The argument is a level code from 0 to 3, passed unchanged to CompressStream.
  const int code = static_cast<int>(state.range(0));
  TMemoryStream source(log_text());
  TMemoryStream destination;
  for (auto _ : state) {
    // Rewinding the source and truncating the destination gives each pass the full input and an
    // empty output, so the final Size is one pass's output, not an accumulation.
    source.SetPosition(0);
    destination.SetSize(0);
    CompressStream(source, destination, code);
    benchmark::DoNotOptimize(destination.Memory());
  }
  report(state, static_cast<std::size_t>(destination.Size()));
}

void zlib_compress2(benchmark::State& state) {
  // Translates the level code into zlib's own level, so each zlib_compress2 row matches the
  // CompressStream row with the same argument.
  const int level = *zlib_level(static_cast<int>(state.range(0)));
  const std::string& data = log_text();
  // compressBound is zlib's worst-case output size, so compress2 cannot run out of room even at
  // level code 0.
  std::vector<Bytef> out(compressBound(data.size()));
  uLongf size = 0;
  for (auto _ : state) {
    // compress2 uses size as both capacity in and produced length out, so it must be reset before
    // each call; the value left after the loop is reported.
    size = out.size();
    if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(), level) != Z_OK)
      state.SkipWithError("compress2 failed");
    benchmark::DoNotOptimize(out.data());
  }
  report(state, size);
}

void TZCompressionStream_(benchmark::State& state) {
  const int code = static_cast<int>(state.range(0));
  const std::string& data = log_text();
  TMemoryStream destination;
  for (auto _ : state) {
    destination.SetSize(0);
    // The stream is constructed inside the loop, so each pass also times its setup; finish flushes
    // the remaining compressed output, and without it the destination would lack its tail.
    TZCompressionStream z(code, destination);
    z.WriteBuffer(data.data(), data.size());
    z.finish();
    benchmark::DoNotOptimize(destination.Memory());
  }
  report(state, static_cast<std::size_t>(destination.Size()));
}

void DecompressStream_(benchmark::State& state) {
  // Compressed before the timed loop, so only decompression is measured.
  const std::string compressed = compressed_text();
  TMemoryStream source(compressed);
  TMemoryStream destination;
  for (auto _ : state) {
    source.SetPosition(0);
    destination.SetSize(0);
    DecompressStream(source, destination);
    benchmark::DoNotOptimize(destination.Memory());
  }
  // Checked after timing: if the last pass's output differs from the original text, the row is
  // marked as an error instead of reporting a speed.
  if (destination.ToString() != log_text()) state.SkipWithError("round trip differs");
  report(state, compressed.size());
}

void zlib_uncompress(benchmark::State& state) {
  const std::string compressed = compressed_text();
  std::vector<Bytef> out(data_size);
  for (auto _ : state) {
    // Reset on each pass because uncompress overwrites size with the length it produced.
    uLongf size = out.size();
    if (uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) != Z_OK)
      state.SkipWithError("uncompress failed");
    benchmark::DoNotOptimize(out.data());
  }
  report(state, compressed.size());
}

void TZDecompressionStream_(benchmark::State& state) {
  const std::string compressed = compressed_text();
  TMemoryStream source(compressed);
  TMemoryStream destination;
  for (auto _ : state) {
    source.SetPosition(0);
    destination.SetSize(0);
    TZDecompressionStream z(source);
    // Copies exactly data_size bytes, the known decompressed length.
    destination.CopyFrom(z, data_size);
    benchmark::DoNotOptimize(destination.Memory());
  }
  report(state, compressed.size());
}

// Level codes 0..3: store, fastest, zlib's default, best.
BENCHMARK(CompressStream_)->Name("CompressStream")->DenseRange(0, 3);
// The same level codes as CompressStream, so the rows line up level by level.
BENCHMARK(zlib_compress2)->Name("zlib_compress2")->DenseRange(0, 3);
BENCHMARK(TZCompressionStream_)->Name("TZCompressionStream")->DenseRange(0, 3);
BENCHMARK(DecompressStream_)->Name("DecompressStream");
BENCHMARK(zlib_uncompress)->Name("zlib_uncompress");
BENCHMARK(TZDecompressionStream_)->Name("TZDecompressionStream");

}  // namespace
