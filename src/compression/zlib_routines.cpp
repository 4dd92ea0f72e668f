#include "compression/zlib_routines.h"

#include <zlib.h>

#include <array>

#include "compression/zlib_calls.h"

namespace rpc {

namespace {

// Both routines work through fixed 32768-byte chunks, in and out, whatever the data's size.
constexpr std::size_t chunk_size = 32768;
using Chunk = std::array<Bytef, chunk_size>;

// Ends a deflate or inflate state on every path out of a routine.
class ZStateGuard {
public:
  using EndFn = int (*)(z_streamp);
  ZStateGuard(z_stream& z, EndFn end) : m_z(z), m_end(end) {}
  ZStateGuard(const ZStateGuard&) = delete;
  ZStateGuard& operator=(const ZStateGuard&) = delete;
  ~ZStateGuard() { m_end(&m_z); }

private:
  z_stream& m_z;
  EndFn m_end;
};

}  // namespace

void CompressStream(TStream& source, TStream& destination, int level_code) {
  Chunk in;
  Chunk out;
  z_stream z{};
  zlib_calls::deflate_init<EZCompressionError>(z, level_code);
  ZStateGuard guard(z, &deflateEnd);

  const auto write_out = [&] { destination.WriteBuffer(out.data(), chunk_size - z.avail_out); };

  for (std::size_t count = source.Read(in.data(), chunk_size); count > 0;
       count = source.Read(in.data(), chunk_size)) {
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(count);
    // A full output chunk may leave more behind: go round until deflate has room to spare.
    do {
      z.next_out = out.data();
      z.avail_out = chunk_size;
      if (z.avail_in > 0) zlib_check<EZCompressionError>(deflate(&z, Z_NO_FLUSH));
      write_out();
    } while (z.avail_in > 0 || z.avail_out == 0);
  }

  int result;
  do {
    z.next_out = out.data();
    z.avail_out = chunk_size;
    result = zlib_check<EZCompressionError>(deflate(&z, Z_FINISH));
    write_out();
  } while (result != Z_STREAM_END || z.avail_out == 0);
}

void DecompressStream(TStream& source, TStream& destination, std::uint64_t output_limit) {
  Chunk in;
  Chunk out;
  z_stream z{};
  zlib_check<EZCompressionError>(inflateInit(&z));
  ZStateGuard guard(z, &inflateEnd);

  std::uint64_t produced = 0;
  // Checked before the bytes are written, so a bomb never lands more than the limit.
  const auto write_out = [&] {
    const std::size_t count = chunk_size - z.avail_out;
    if (count > output_limit - produced) raise_output_limit<EZCompressionError>(output_limit);
    produced += count;
    destination.WriteBuffer(out.data(), count);
  };

  // Once inflate reports the end of the data, the rest of the source is not ours: it is ignored
  // (not read further, not an error). Inflating on would only report the end again, forever.
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    const std::size_t count = source.Read(in.data(), chunk_size);
    if (count == 0) break;
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(count);
    do {
      z.next_out = out.data();
      z.avail_out = chunk_size;
      result = inflate(&z, Z_NO_FLUSH);
      // Without input, a full output chunk last round may have been the last of it: inflate then
      // has nothing to do and says so with Z_BUF_ERROR, which only means "feed me".
      if (result == Z_BUF_ERROR && z.avail_in == 0) {
        result = Z_OK;
        break;
      }
      zlib_calls::inflate_check<EZCompressionError>(result);
      write_out();
    } while (result != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
  }

  // The source is exhausted. A complete stream reports its end here; a cut-off one cannot make
  // progress and raises "buffer error".
  while (result != Z_STREAM_END || z.avail_out == 0) {
    z.next_out = out.data();
    z.avail_out = chunk_size;
    result = zlib_calls::inflate_check<EZCompressionError>(inflate(&z, Z_FINISH));
    write_out();
  }
}

}  // namespace rpc
