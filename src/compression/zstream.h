// Streams that compress what is written to them into another stream, or inflate what is read
// from another stream, with zlib (RFC 1950 framing). The encryption envelope uses them.
#pragma once
#include <zlib.h>

#include <array>
#include <cstdint>
#include <functional>

#include "compression/compression_errors.h"
#include "compression/zlib_common.h"
#include "runtime/stream.h"

namespace rpc {

// The shared part: the underlying stream (not owned), where this object left it, the zlib state
// and the exchange buffer. Other users of the underlying stream may move its position between
// our calls; each call puts it back where we left it.
class TCustomZStream : public TStream {
  RPC_CLASS(TCustomZStream)
public:
  static constexpr std::size_t buffer_size = 65536;

  TCustomZStream(const TCustomZStream&) = delete;
  TCustomZStream& operator=(const TCustomZStream&) = delete;

  // Fired by Progress after each buffer exchange with the underlying stream.
  std::function<void(TObject& Sender)> OnProgress;

protected:
  explicit TCustomZStream(TStream& stream);

  virtual void Progress();

  // Moves the underlying stream back to where this object left it, if someone moved it.
  void restore_position();
  void remember_position() { m_position = m_stream.Position(); }

  TStream& m_stream;
  std::int64_t m_position;
  z_stream m_zstream{};
  std::array<Bytef, buffer_size> m_buffer;
};

// Write-only: deflates everything written into the destination. The compressed data is complete
// once finish() ran, which the destructor does when nobody did; call it yourself to learn of a
// failure, since a destructor cannot pass one on.
class TZCompressionStream : public TCustomZStream {
  RPC_CLASS(TZCompressionStream)
public:
  // `level_code` as in zlib_common.h; a code outside the table raises "stream error".
  TZCompressionStream(int level_code, TStream& destination);
  ~TZCompressionStream() override;

  // Raises EZCompressionError "Invalid ZStream operation!".
  std::size_t Read(void* buffer, std::size_t count) override;
  // Takes all `count` bytes; raises EWriteError when the destination takes fewer.
  std::size_t Write(const void* buffer, std::size_t count) override;
  // Only offset 0 from the current position: the number of bytes written so far.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

  // Writes the rest of the compressed data and ends the zlib state, also when a write fails.
  // Writing afterwards is a misuse.
  void finish();

private:
  bool m_finished = false;
};

// Read-only: inflates the zlib stream found at the source's position. Reading stops at the end of
// the compressed data and leaves the source at the first byte after it.
class TZDecompressionStream : public TCustomZStream {
  RPC_CLASS(TZDecompressionStream)
public:
  // Reading more than `output_limit` bytes in all raises EZDecompressionError with the limit
  // text, so that hostile input cannot make a reader allocate without bound.
  explicit TZDecompressionStream(TStream& source, std::uint64_t output_limit = default_inflate_limit);
  ~TZDecompressionStream() override;

  // The bytes produced, fewer than `count` only at the end of the data or of the source.
  std::size_t Read(void* buffer, std::size_t count) override;
  // Raises EZDecompressionError "Invalid ZStream operation!".
  std::size_t Write(const void* buffer, std::size_t count) override;
  // Offset 0 from the beginning restarts; forward moves (from the current position, or from the
  // beginning to at least the bytes produced) read and discard; offset 0 from the end reads to the
  // end. Returns the bytes produced so far; anything else is a misuse.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

  std::uint64_t output_limit() const { return m_output_limit; }

private:
  void discard(std::uint64_t count);

  std::int64_t m_start;  // the source's position where the compressed data begins
  std::uint64_t m_output_limit;
  std::uint64_t m_produced = 0;
  bool m_end_of_data = false;
};

}  // namespace rpc
