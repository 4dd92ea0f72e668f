// Seekable byte streams: the abstract TStream, a memory stream holding one contiguous block, and
// a file stream.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "runtime/class_info.h"

namespace rpc {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
  RPC_CLASS(TStream)
public:
  // Return the number of bytes really moved; fewer than asked is not an error here.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

  virtual std::int64_t Size();
  virtual void SetSize(std::int64_t size);
  std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
  // What can still be read from the current position: the bound for every length from a peer.
  std::int64_t Remaining() { return Size() - Position(); }

  // All or nothing: raise EReadError / EWriteError when the stream moves fewer bytes.
  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);
  // Copies `count` bytes from the source's position; a count of 0 copies the whole source from
  // its start. Raises EReadError when the source ends first.
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

class TMemoryStream : public TStream {
  RPC_CLASS(TMemoryStream)
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::span<const std::uint8_t> bytes);
  explicit TMemoryStream(std::string_view bytes);

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  // Seek and ReadExact are defined here for readers that know they have a memory stream and call
  // them directly: a serializer takes a few bytes at a time, and a virtual call and a copy of
  // unknown length cost more than the bytes.
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    std::int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent) base = static_cast<std::int64_t>(m_position);
    if (origin == TSeekOrigin::soEnd) base = static_cast<std::int64_t>(m_size);
    const std::int64_t target = base + offset;
    m_position = target < 0 ? 0 : static_cast<std::size_t>(target);
    return static_cast<std::int64_t>(m_position);
  }
  std::int64_t Size() override { return static_cast<std::int64_t>(m_size); }
  // Growing fills the new bytes with zeros.
  void SetSize(std::int64_t size) override;

  // Exactly `count` bytes when that many are left; otherwise false, having moved nothing.
  bool ReadExact(void* buffer, std::size_t count) {
    if (m_position > m_size || count > m_size - m_position) return false;
    std::memcpy(buffer, m_data.get() + m_position, count);
    m_position += count;
    return true;
  }
  void Clear();
  std::uint8_t* Memory() { return m_data.get(); }
  const std::uint8_t* Memory() const { return m_data.get(); }
  std::span<const std::uint8_t> Bytes() const { return {m_data.get(), m_size}; }
  std::string ToString() const { return {reinterpret_cast<const char*>(m_data.get()), m_size}; }

private:
  void reserve(std::size_t capacity);

  std::unique_ptr<std::uint8_t[]> m_data;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
  std::size_t m_position = 0;
};

enum class TFileMode { fmCreate, fmOpenRead, fmOpenWrite, fmOpenReadWrite };

class TFileStream : public TStream {
  RPC_CLASS(TFileStream)
public:
  // Raises EFCreateError / EFOpenError with the system's reason.
  TFileStream(const std::string& file_name, TFileMode mode);

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t size) override;
  const std::string& FileName() const { return m_file_name; }

private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::string m_file_name;
  std::unique_ptr<std::FILE, Closer> m_file;
};

}  // namespace rpc
