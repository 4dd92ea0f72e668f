/*
 * Provides the fixtures for the zlib tests. Sample data comes from an xorshift generator with
 * fixed seeds, so every run sees the same bytes. Python's zlib is reached through two temporary
 * files: the input is written to one, a one-line script gets both paths as arguments, and the
 * result is read back from the other. compress and decompress run the stream routines over
 * strings, either through TMemoryStream directly or through a ForwardingStream. ZeroStream and
 * FullStream stand for a huge source and a destination that fills up.
 */
#include "compression/zlib_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "compression/zlib_routines.h"

namespace rpc::test {

namespace {

// The xorshift32 shifts 13, 17 and 5. A zero state stays zero forever, which is why noise forces
// the seed odd.
std::uint32_t next_random(std::uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// A scratch file that removes itself.
class TempFile {
public:
  // mkstemp fills in the XXXXXX and creates the file, so the name is reserved. The descriptor is
  // closed at once because the file is later reopened by path. A failure to create the file
  // throws.
  TempFile() {
    std::string templ = (std::filesystem::temp_directory_path() / "dovranex-zlib-XXXXXX").string();
    const int fd = mkstemp(templ.data());
    if (fd < 0) throw std::runtime_error("cannot create a temporary file");
    close(fd);
    m_path = templ;
  }
  // Copying is deleted so that only one object ever removes the file.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { std::filesystem::remove(m_path); }

  const std::string& path() const { return m_path; }
  void write(std::string_view bytes) const {
    // Opening the file truncates it, so each write replaces the whole content.
    std::ofstream(m_path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read() const {
    std::ifstream in(m_path, std::ios::binary);
    // Reads the whole file, and gives an empty string if the file is empty or cannot be opened.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

private:
  std::string m_path;
};

// Debian's interpreter when present: a version manager's shim may stand for no interpreter.
std::string python() {
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

std::string run_python(const std::string& script, std::string_view input) {
  TempFile in;
  TempFile out;
  in.write(input);
  // The script goes inside single quotes, so it must contain none; the scripts use escaped double
  // quotes. The two paths become sys.argv[1] and sys.argv[2].
  const std::string command = python() + " -c '" + script + "' " + in.path() + " " + out.path();
  const int status = std::system(command.c_str());
  // A nonzero status fails the calling test, but whatever the output file holds is still returned.
  EXPECT_EQ(status, 0) << command;
  return out.read();
}

}  // namespace

std::string log_text(std::size_t size) {
  static const char* const levels[] = {"INFO", "DEBUG", "WARN", "ERROR"};
  static const char* const events[] = {"dispatched ExecuteCommand", "probe answered PROBEDOK",
                                       "reply decompressed", "locator disabled after failure",
                                       "channel busy, retrying"};
  std::string text;
  std::uint32_t state = 2463534242u;
  for (int line = 0; text.size() < size; ++line) {
    const std::uint32_t r = next_random(state);
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "2024-05-%02d %02d:%02d:%02d.%03u [%s] channel %u: %s in %u ms\n",
                  1 + line / 86400 % 28, line / 3600 % 24, line / 60 % 60, line % 60, r % 1000,
                  levels[r % 4], r / 7 % 16, events[r / 11 % 5], r / 13 % 500);
    text += buffer;
  }
  text.resize(size);
  return text;
}

std::string noise(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed | 1;
  // Each byte is the top 8 bits of the next state.
  for (char& c : bytes) c = static_cast<char>(next_random(state) >> 24);
  return bytes;
}

std::string python_inflate(std::string_view compressed) {
  // The script exits with a message, and so with a nonzero status, if the stream is incomplete or
  // has trailing bytes. That makes python_inflate stricter than DecompressStream.
  return run_python(
      "import sys, zlib\n"
      "o = zlib.decompressobj()\n"
      "r = o.decompress(open(sys.argv[1], \"rb\").read()) + o.flush()\n"
      "if not o.eof or o.unused_data: sys.exit(\"incomplete stream or bytes after its end\")\n"
      "open(sys.argv[2], \"wb\").write(r)\n",
      compressed);
}

std::string python_deflate(std::string_view data, int level) {
  return run_python("import sys, zlib\n"
                    "open(sys.argv[2], \"wb\").write(zlib.compress(open(sys.argv[1], \"rb\").read(), " +
                        std::to_string(level) + "))\n",
                    data);
}

// The memory path also checks that the whole source was read and that the destination was left at
// its end. The other path wraps both sides in ForwardingStream.
std::string compress(std::string_view data, int level_code, Destination kind) {
  if (kind == Destination::memory) {
    TMemoryStream source(data);
    TMemoryStream destination;
    CompressStream(source, destination, level_code);
    EXPECT_EQ(source.Position(), source.Size());
    EXPECT_EQ(destination.Position(), destination.Size());
    return destination.ToString();
  }
  ForwardingStream source(data);
  ForwardingStream destination;
  CompressStream(source, destination, level_code);
  return destination.ToString();
}

// The default limit of UINT64_MAX lets the output grow without bound.
std::string decompress(std::string_view compressed, Destination kind, std::uint64_t output_limit) {
  TMemoryStream source(compressed);
  if (kind == Destination::memory) {
    TMemoryStream destination;
    DecompressStream(source, destination, output_limit);
    EXPECT_EQ(destination.Position(), destination.Size());
    return destination.ToString();
  }
  ForwardingStream other_source(compressed);
  ForwardingStream destination;
  DecompressStream(other_source, destination, output_limit);
  return destination.ToString();
}

std::size_t ZeroStream::Read(void* buffer, std::size_t count) {
  // Returns what remains up to count, and 0 once the position is at or past the end. For example,
  // size 10, position 8 and count 5 give 2 bytes.
  const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(m_size - m_position, 0, static_cast<std::int64_t>(count)));
  std::memset(buffer, 0, n);
  m_position += static_cast<std::int64_t>(n);
  return n;
}

std::int64_t ZeroStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const std::int64_t base = origin == TSeekOrigin::soBeginning ? 0
                            : origin == TSeekOrigin::soCurrent ? m_position
                                                               : m_size;
  // A seek may land past the end, where reads then return 0. Only negative results are clamped, to
  // 0.
  m_position = std::max<std::int64_t>(base + offset, 0);
  return m_position;
}

std::size_t FullStream::Write(const void* buffer, std::size_t count) {
  const auto at = static_cast<std::size_t>(Position());
  // Accepts at most the capacity minus the current position, and nothing past the capacity. For
  // example, capacity 50000, position 49000 and count 4096 give 1000. Because it counts from the
  // position, rewriting earlier bytes uses the same room.
  return TMemoryStream::Write(buffer, std::min(count, m_capacity - std::min(m_capacity, at)));
}

}  // namespace rpc::test
