/*
 * Implements the stream base and its memory and file streams. The base builds Size, exact-length
 * reads and writes, and copying on top of the virtual Read, Write and Seek; ReadBuffer and
 * WriteBuffer turn a short transfer into an error. The memory stream keeps a growable block whose
 * first m_size bytes are data, and the file stream maps onto C stdio through fseeko and ftello, or
 * _fseeki64 and _ftelli64 on Windows.
 */
#include "runtime/stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/exception.h"

#ifdef _WIN32
#include <io.h>
#define rpc_fseek _fseeki64
#define rpc_ftell _ftelli64
#else
#include <unistd.h>
#define rpc_fseek fseeko
#define rpc_ftell ftello
#endif

namespace rpc {

const TClass& TStream::StaticClass() {
  static const TClass info{"TStream", &TObject::StaticClass(), nullptr, {}, false};
  return info;
}

const TClass& TMemoryStream::StaticClass() {
  static const TClass info{"TMemoryStream", &TStream::StaticClass(), &make_instance<TMemoryStream>, {}, false};
  return info;
}

const TClass& TFileStream::StaticClass() {
  // No factory: a file stream needs a file name and a mode.
  static const TClass info{"TFileStream", &TStream::StaticClass(), nullptr, {}, false};
  return info;
}

std::int64_t TStream::Size() {
  // Remembers the position, seeks to the end to learn the size, then seeks back.
  const std::int64_t here = Seek(0, TSeekOrigin::soCurrent);
  const std::int64_t end = Seek(0, TSeekOrigin::soEnd);
  Seek(here, TSeekOrigin::soBeginning);
  return end;
}

void TStream::SetSize(std::int64_t) { throw EStreamError("Stream cannot change its size"); }

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError(std::string(rtl_texts::read_error));
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError(std::string(rtl_texts::write_error));
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  // A count of 0 copies the whole source from its start.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // A memory source is written straight from its block.
  if (auto* memory = dynamic_cast<TMemoryStream*>(&source)) {
    const std::int64_t at = memory->Position();
    // Only the bytes from the position to the end can be taken, so a longer count raises before
    // anything is written.
    if (count > memory->Size() - at) throw EReadError(std::string(rtl_texts::read_error));
    WriteBuffer(memory->Memory() + at, static_cast<std::size_t>(count));
    memory->SetPosition(at + count);
    return count;
  }
  constexpr std::size_t chunk = 65536;
  auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(chunk);
  // In 64 KiB chunks: 150000 bytes go as 65536, 65536 and 18928.
  for (std::int64_t left = count; left > 0;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(left, chunk));
    source.ReadBuffer(buffer.get(), n);
    WriteBuffer(buffer.get(), n);
    left -= static_cast<std::int64_t>(n);
  }
  return count;
}

TMemoryStream::TMemoryStream(std::span<const std::uint8_t> bytes) {
  Write(bytes.data(), bytes.size());
  // Writing leaves the position at the end, so it is reset for reading from the start.
  m_position = 0;
}

TMemoryStream::TMemoryStream(std::string_view bytes) {
  Write(bytes.data(), bytes.size());
  m_position = 0;
}

void TMemoryStream::reserve(std::size_t capacity) {
  if (capacity <= m_capacity) return;
  // Grows by at least half plus 256 bytes: capacity 1000 asked for 1001 becomes 1756; from empty,
  // at least 256.
  const std::size_t grown = std::max(capacity, m_capacity + m_capacity / 2 + 256);
  auto data = std::make_unique_for_overwrite<std::uint8_t[]>(grown);
  if (m_size) std::memcpy(data.get(), m_data.get(), m_size);
  m_data = std::move(data);
  m_capacity = grown;
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  if (m_position >= m_size) return 0;
  const std::size_t n = std::min(count, m_size - m_position);
  std::memcpy(buffer, m_data.get() + m_position, n);
  m_position += n;
  return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  const std::size_t end = m_position + count;
  if (end > m_size) {
    reserve(end);
    // A gap left by seeking past the end reads as zeros.
    if (m_position > m_size) std::memset(m_data.get() + m_size, 0, m_position - m_size);
    // E.g. with size 4 and position 10, writing 2 bytes zeroes bytes 4 to 9 and makes the size 12.
    m_size = end;
  }
  std::memcpy(m_data.get() + m_position, buffer, count);
  m_position = end;
  return count;
}

void TMemoryStream::SetSize(std::int64_t size) {
  // A negative size counts as 0; new bytes read as zeros and the position is pulled back inside.
  const auto n = static_cast<std::size_t>(std::max<std::int64_t>(size, 0));
  if (n > m_size) {
    reserve(n);
    std::memset(m_data.get() + m_size, 0, n - m_size);
  }
  m_size = n;
  if (m_position > m_size) m_position = m_size;
}

void TMemoryStream::Clear() {
  m_data.reset();
  m_size = m_capacity = m_position = 0;
}

TFileStream::TFileStream(const std::string& file_name, TFileMode mode) : m_file_name(file_name) {
  // "w+b" creates or truncates, "rb" reads only, "r+b" reads and writes an existing file.
  const char* how = mode == TFileMode::fmCreate ? "w+b" : mode == TFileMode::fmOpenRead ? "rb" : "r+b";
  m_file.reset(std::fopen(file_name.c_str(), how));
  if (!m_file) {
    // errno is read before anything else can change it.
    const std::string reason = std::strerror(errno);
    if (mode == TFileMode::fmCreate) throw EFCreateError(rtl_texts::file_create_error, {file_name, reason});
    throw EFOpenError(rtl_texts::file_open_error, {file_name, reason});
  }
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  std::fflush(m_file.get());  // a read after a write needs it on some C libraries
  return std::fread(buffer, 1, count, m_file.get());
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
  return std::fwrite(buffer, 1, count, m_file.get());
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
  // Returns -1 when the seek fails, otherwise the new position.
  if (rpc_fseek(m_file.get(), offset, whence) != 0) return -1;
  return rpc_ftell(m_file.get());
}

void TFileStream::SetSize(std::int64_t size) {
  // Flushed first so that buffered bytes are not written after the truncation.
  std::fflush(m_file.get());
#ifdef _WIN32
  const int failed = _chsize_s(_fileno(m_file.get()), size);
#else
  const int failed = ftruncate(fileno(m_file.get()), size);
#endif
  if (failed) throw EStreamError(std::string("Stream size could not be changed"));
  // A position beyond a shrunk file is moved to its new end.
  if (Position() > size) SetPosition(size);
}

}  // namespace rpc
