#include "compression/zlib_routines.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <typeinfo>

#include "compression/zlib_calls.h"

namespace rpc {

namespace {

// Both routines work through fixed 32768-byte chunks, in and out, whatever the data's size.
constexpr std::size_t chunk_size = 32768;
using Chunk = std::array<Bytef, chunk_size>;

// The stream as a plain memory stream whose block may be used directly, else nothing. A descendant
// may have its own say on reading and writing: it gets plain reads and writes.
TMemoryStream* plain_memory_stream(TStream& stream) {
  return typeid(stream) == typeid(TMemoryStream) ? static_cast<TMemoryStream*>(&stream) : nullptr;
}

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

// Where the routines' input comes from: 32768-byte chunks read into the routine's own buffer, or,
// from a memory stream, the same chunks straight out of its block (the position moves on alike).
class InputChunks {
public:
  InputChunks(TStream& source, bool direct) : m_source(source) {
    if (direct) m_memory = plain_memory_stream(source);
  }

  // The bytes still to come, when the source can tell without reading them.
  std::optional<std::uint64_t> remaining() const {
    if (!m_memory) return std::nullopt;
    return static_cast<std::uint64_t>(std::max<std::int64_t>(m_memory->Remaining(), 0));
  }

  // Offers the next chunk to zlib; 0 at the end of the source.
  std::size_t next(z_stream& z) {
    std::size_t count;
    if (m_memory) {
      const std::int64_t at = m_memory->Position();
      count = static_cast<std::size_t>(std::clamp<std::int64_t>(m_memory->Size() - at, 0, chunk_size));
      m_memory->SetPosition(at + static_cast<std::int64_t>(count));
      z.next_in = m_memory->Memory() + at;
    } else {
      count = m_source.Read(m_chunk.data(), chunk_size);
      z.next_in = m_chunk.data();
    }
    z.avail_in = static_cast<uInt>(count);
    return count;
  }

private:
  TStream& m_source;
  TMemoryStream* m_memory = nullptr;
  Chunk m_chunk;
};

// Where zlib's output goes, bounded by a limit on its total. Normally the routine's own
// 32768-byte chunk, written to the destination. When appending to a memory stream, the stream's
// own block instead, offered in steps that double up to 1 MiB: the copy is saved, and inflating
// into small pieces costs zlib about a sixth of its speed (it must keep its window apart). Growing
// the block zeroes it, so a step is kept near the output still expected, when that is known.
class OutputChunks {
public:
  OutputChunks(TStream& destination, bool direct, std::uint64_t limit)
      : m_destination(destination), m_limit(limit) {
    TMemoryStream* memory = direct ? plain_memory_stream(destination) : nullptr;
    if (memory && memory->Position() == memory->Size()) {
      m_memory = memory;
      m_base = static_cast<std::uint64_t>(memory->Size());
    }
  }
  OutputChunks(const OutputChunks&) = delete;
  OutputChunks& operator=(const OutputChunks&) = delete;
  // The memory stream ends after the bytes taken, also when the routine failed.
  ~OutputChunks() {
    if (!m_memory) return;
    m_memory->SetSize(static_cast<std::int64_t>(m_base + m_taken));
    m_memory->SetPosition(static_cast<std::int64_t>(m_base + m_taken));
  }

  // Points zlib at free room: never more than one byte past what the limit still allows, which
  // is enough to tell that the data goes beyond it. `expected` is a guess at the output still to
  // come, 0 when there is none.
  void offer(z_stream& z, std::uint64_t expected = 0) {
    const std::uint64_t allowed = m_limit - m_taken;
    const std::uint64_t most = allowed == UINT64_MAX ? allowed : allowed + 1;
    if (!m_memory) {
      z.next_out = m_chunk.data();
      z.avail_out = static_cast<uInt>(std::min<std::uint64_t>(chunk_size, most));
    } else {
      if (m_free == 0) {
        m_step = std::min(m_step * 2, max_step);
        std::uint64_t size = m_step;
        if (expected > 0) size = std::clamp<std::uint64_t>(expected + expected / 16, chunk_size, m_step);
        m_free = static_cast<std::size_t>(std::min(size, most));
        m_memory->SetSize(static_cast<std::int64_t>(m_base + m_taken + m_free));
      }
      z.next_out = m_memory->Memory() + m_base + m_taken;
      z.avail_out = static_cast<uInt>(m_free);
    }
    m_offered = z.avail_out;
  }

  // Takes what zlib wrote; raises before keeping anything past the limit.
  void take(const z_stream& z) {
    const std::size_t count = m_offered - z.avail_out;
    if (count > m_limit - m_taken) raise_output_limit<EZCompressionError>(m_limit);
    if (m_memory)
      m_free -= count;
    else
      m_destination.WriteBuffer(m_chunk.data(), count);
    m_taken += count;
  }

private:
  static constexpr std::size_t max_step = std::size_t{1} << 20;

  TStream& m_destination;
  std::uint64_t m_limit;
  std::uint64_t m_taken = 0;
  std::size_t m_offered = 0;
  TMemoryStream* m_memory = nullptr;
  std::uint64_t m_base = 0;
  std::size_t m_free = 0;
  std::size_t m_step = chunk_size / 2;
  Chunk m_chunk;
};

}  // namespace

void CompressStream(TStream& source, TStream& destination, int level_code) {
  // Straight through memory blocks only when they are two streams: one block must not move under
  // the other's feet.
  const bool direct = &source != &destination;
  InputChunks in(source, direct);
  OutputChunks out(destination, direct, no_inflate_limit);
  z_stream z{};
  zlib_calls::deflate_init<EZCompressionError>(z, level_code);
  ZStateGuard guard(z, &deflateEnd);

  while (in.next(z) > 0) {
    // Filled output may leave more behind: go round until deflate has room to spare.
    do {
      out.offer(z);
      if (z.avail_in > 0) zlib_check<EZCompressionError>(deflate(&z, Z_NO_FLUSH));
      out.take(z);
    } while (z.avail_in > 0 || z.avail_out == 0);
  }

  int result;
  do {
    out.offer(z);
    result = zlib_check<EZCompressionError>(deflate(&z, Z_FINISH));
    out.take(z);
  } while (result != Z_STREAM_END || z.avail_out == 0);
}

void DecompressStream(TStream& source, TStream& destination, std::uint64_t output_limit) {
  const bool direct = &source != &destination;
  InputChunks in(source, direct);
  OutputChunks out(destination, direct, output_limit);
  z_stream z{};
  zlib_check<EZCompressionError>(inflateInit(&z));
  ZStateGuard guard(z, &inflateEnd);

  // The output still to come, guessed from the ratio so far when the input's size is known.
  const auto expected = [&]() -> std::uint64_t {
    const auto left = in.remaining();
    if (!left || z.total_in == 0) return 0;
    const double ratio = static_cast<double>(z.total_out) / static_cast<double>(z.total_in);
    return static_cast<std::uint64_t>(std::min(ratio * static_cast<double>(*left + z.avail_in), 1e18));
  };

  // Once inflate reports the end of the data, the rest of the source is not ours: it is ignored
  // (not read further, not an error). Inflating on would only report the end again, forever.
  int result = Z_OK;
  while (result != Z_STREAM_END && in.next(z) > 0) {
    do {
      out.offer(z, expected());
      result = inflate(&z, Z_NO_FLUSH);
      // Without input, filling the output last round may have taken the last of it: inflate then
      // has nothing to do and says so with Z_BUF_ERROR, which only means "feed me".
      if (result == Z_BUF_ERROR && z.avail_in == 0) {
        result = Z_OK;
        break;
      }
      zlib_calls::inflate_check<EZCompressionError>(result);
      out.take(z);
    } while (result != Z_STREAM_END && (z.avail_in > 0 || z.avail_out == 0));
  }

  // The source is exhausted. A complete stream reports its end here; a cut-off one cannot make
  // progress and raises "buffer error".
  while (result != Z_STREAM_END || z.avail_out == 0) {
    out.offer(z);
    result = zlib_calls::inflate_check<EZCompressionError>(inflate(&z, Z_FINISH));
    out.take(z);
  }
}

}  // namespace rpc
