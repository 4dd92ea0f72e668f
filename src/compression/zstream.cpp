#include "compression/zstream.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "compression/zlib_calls.h"

namespace rpc {

namespace {

// Seeking forward reads and throws away in pieces of this size.
constexpr std::size_t discard_piece = 8192;

template <class E>
[[noreturn]] void raise_invalid_operation() {
  throw E(std::string(zlib_texts::invalid_operation));
}

}  // namespace

const TClass& TCustomZStream::StaticClass() {
  static const TClass info{"TCustomZStream", &TStream::StaticClass(), nullptr, {}, false};
  return info;
}

const TClass& TZCompressionStream::StaticClass() {
  static const TClass info{"TZCompressionStream", &TCustomZStream::StaticClass(), nullptr, {}, false};
  return info;
}

const TClass& TZDecompressionStream::StaticClass() {
  static const TClass info{"TZDecompressionStream", &TCustomZStream::StaticClass(), nullptr, {}, false};
  return info;
}

TCustomZStream::TCustomZStream(TStream& stream) : m_stream(stream), m_position(stream.Position()) {}

void TCustomZStream::Progress() {
  if (OnProgress) OnProgress(*this);
}

void TCustomZStream::restore_position() {
  if (m_stream.Position() != m_position) m_stream.SetPosition(m_position);
}

// ---- compression ----

TZCompressionStream::TZCompressionStream(int level_code, TStream& destination)
    : TCustomZStream(destination) {
  m_zstream.next_out = m_buffer.data();
  m_zstream.avail_out = buffer_size;
  zlib_calls::deflate_init<EZCompressionError>(m_zstream, level_code);
}

TZCompressionStream::~TZCompressionStream() {
  // A failure here has nowhere to go; finish() has already ended the zlib state either way.
  // Callers that must know call finish() first.
  try {
    finish();
  } catch (...) {
  }
}

std::size_t TZCompressionStream::Read(void*, std::size_t) {
  raise_invalid_operation<EZCompressionError>();
}

std::size_t TZCompressionStream::Write(const void* buffer, std::size_t count) {
  if (m_finished) raise_invalid_operation<EZCompressionError>();
  restore_position();
  auto* next = static_cast<const Bytef*>(buffer);
  std::size_t left = count;
  // zlib counts its input in 32 bits: hand over larger writes piecewise.
  while (left > 0) {
    const auto piece = static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX));
    m_zstream.next_in = const_cast<Bytef*>(next);  // zlib never writes through next_in
    m_zstream.avail_in = piece;
    while (m_zstream.avail_in > 0) {
      zlib_check<EZCompressionError>(deflate(&m_zstream, Z_NO_FLUSH));
      if (m_zstream.avail_out == 0) {
        m_stream.WriteBuffer(m_buffer.data(), buffer_size);
        m_zstream.next_out = m_buffer.data();
        m_zstream.avail_out = buffer_size;
        remember_position();
        Progress();
      }
    }
    next += piece;
    left -= piece;
  }
  return count;
}

std::int64_t TZCompressionStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  if (offset != 0 || origin != TSeekOrigin::soCurrent) raise_invalid_operation<EZCompressionError>();
  return static_cast<std::int64_t>(m_zstream.total_in);
}

void TZCompressionStream::finish() {
  if (m_finished) return;
  m_finished = true;
  // deflateEnd leaves total_in alone, so Seek still answers afterwards.
  const std::unique_ptr<z_stream, int (*)(z_streamp)> end(&m_zstream, &deflateEnd);
  m_zstream.next_in = nullptr;
  m_zstream.avail_in = 0;
  restore_position();
  while (zlib_check<EZCompressionError>(deflate(&m_zstream, Z_FINISH)) != Z_STREAM_END) {
    m_stream.WriteBuffer(m_buffer.data(), buffer_size - m_zstream.avail_out);
    m_zstream.next_out = m_buffer.data();
    m_zstream.avail_out = buffer_size;
  }
  m_stream.WriteBuffer(m_buffer.data(), buffer_size - m_zstream.avail_out);
  remember_position();
}

// ---- decompression ----

TZDecompressionStream::TZDecompressionStream(TStream& source, std::uint64_t output_limit)
    : TCustomZStream(source), m_start(m_position), m_output_limit(output_limit) {
  m_zstream.next_in = m_buffer.data();
  m_zstream.avail_in = 0;
  zlib_check<EZDecompressionError>(inflateInit(&m_zstream));
}

TZDecompressionStream::~TZDecompressionStream() { inflateEnd(&m_zstream); }

std::size_t TZDecompressionStream::Read(void* buffer, std::size_t count) {
  if (count == 0 || m_end_of_data) return 0;
  // At most one byte past the limit is asked for: enough to tell that the data goes beyond it.
  // zlib counts its output in 32 bits: a larger request is answered in part.
  const std::uint64_t allowed = m_output_limit - m_produced;
  const auto wanted = static_cast<uInt>(
      std::min<std::uint64_t>({count, allowed == UINT64_MAX ? allowed : allowed + 1, UINT_MAX}));
  m_zstream.next_out = static_cast<Bytef*>(buffer);
  m_zstream.avail_out = wanted;
  restore_position();

  while (m_zstream.avail_out > 0 && !m_end_of_data) {
    bool source_ended = false;
    if (m_zstream.avail_in == 0) {
      const std::size_t got = m_stream.Read(m_buffer.data(), buffer_size);
      source_ended = got == 0;
      m_zstream.next_in = m_buffer.data();
      m_zstream.avail_in = static_cast<uInt>(got);
      if (!source_ended) {
        remember_position();
        Progress();
      }
    }
    const uInt room = m_zstream.avail_out;
    int result = inflate(&m_zstream, Z_NO_FLUSH);
    // zlib takes input ahead of the output it has room for: at the end of the source it may
    // still hold output, or an error, from input taken earlier. "Buffer error" then says that it
    // holds nothing more.
    if (source_ended && result == Z_BUF_ERROR) break;
    result = zlib_calls::inflate_check<EZDecompressionError>(result);
    m_produced += room - m_zstream.avail_out;
    if (m_produced > m_output_limit) raise_output_limit<EZDecompressionError>(m_output_limit);
    if (result == Z_STREAM_END) m_end_of_data = true;
  }

  // Hand back what was read past the end of the compressed data: it belongs to whoever reads the
  // source next.
  if (m_end_of_data && m_zstream.avail_in > 0) {
    m_stream.Seek(-static_cast<std::int64_t>(m_zstream.avail_in), TSeekOrigin::soCurrent);
    remember_position();
    m_zstream.avail_in = 0;
  }
  return wanted - m_zstream.avail_out;
}

std::size_t TZDecompressionStream::Write(const void*, std::size_t) {
  raise_invalid_operation<EZDecompressionError>();
}

void TZDecompressionStream::discard(std::uint64_t count) {
  std::array<std::uint8_t, discard_piece> scrap;
  while (count > 0) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, discard_piece));
    ReadBuffer(scrap.data(), piece);
    count -= piece;
  }
}

std::int64_t TZDecompressionStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const auto produced = static_cast<std::int64_t>(m_produced);
  if (offset == 0 && origin == TSeekOrigin::soBeginning) {
    // Start over where the compressed data began (which need not be the source's first byte).
    zlib_check<EZDecompressionError>(inflateReset(&m_zstream));
    m_zstream.avail_in = 0;
    m_stream.SetPosition(m_start);
    m_position = m_start;
    m_produced = 0;
    m_end_of_data = false;
  } else if (origin == TSeekOrigin::soCurrent && offset >= 0) {
    discard(static_cast<std::uint64_t>(offset));
  } else if (origin == TSeekOrigin::soBeginning && offset > produced) {
    discard(static_cast<std::uint64_t>(offset - produced));
  } else if (origin == TSeekOrigin::soEnd && offset == 0) {
    std::array<std::uint8_t, discard_piece> scrap;
    while (Read(scrap.data(), scrap.size()) > 0) {
    }
  } else {
    raise_invalid_operation<EZDecompressionError>();
  }
  return static_cast<std::int64_t>(m_produced);
}

}  // namespace rpc
