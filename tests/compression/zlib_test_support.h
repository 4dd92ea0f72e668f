// Fixtures for the zlib layer's tests: sample data, a second zlib (Python's) to check interop
// against, and streams that stand for large or failing peers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/stream.h"

namespace rpc::test {

// Deterministic bytes: log-like text (compresses well) and noise (does not).
std::string log_text(std::size_t size);
std::string noise(std::size_t size, std::uint32_t seed);

// Python's zlib: inflate a zlib stream that must be complete with nothing after it, or deflate
// at a zlib level. A failing interpreter fails the calling test.
std::string python_inflate(std::string_view compressed);
std::string python_deflate(std::string_view data, int level);

// Our routines over strings. They use a memory stream's block directly and any other stream
// through reads and writes of their own chunks: `Destination` picks which of the two ways is
// tested (for the source as well).
enum class Destination { memory, other };
inline constexpr Destination destinations[] = {Destination::memory, Destination::other};
std::string compress(std::string_view data, int level_code, Destination kind = Destination::memory);
std::string decompress(std::string_view compressed, Destination kind = Destination::memory,
                       std::uint64_t output_limit = UINT64_MAX);

// A stream of `size` zero bytes that holds none of them in memory.
class ZeroStream : public TStream {
public:
  explicit ZeroStream(std::int64_t size) : m_size(size) {}
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void*, std::size_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

private:
  std::int64_t m_size;
  std::int64_t m_position = 0;
};

// Passes everything on to a memory stream, without being one.
class ForwardingStream : public TStream {
public:
  ForwardingStream() = default;
  explicit ForwardingStream(std::string_view bytes) : m_inner(bytes) {}
  std::size_t Read(void* buffer, std::size_t count) override { return m_inner.Read(buffer, count); }
  std::size_t Write(const void* buffer, std::size_t count) override { return m_inner.Write(buffer, count); }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override { return m_inner.Seek(offset, origin); }
  std::string ToString() const { return m_inner.ToString(); }

private:
  TMemoryStream m_inner;
};

// A memory stream that takes at most `capacity` bytes in all, like a full disk.
class FullStream : public TMemoryStream {
public:
  explicit FullStream(std::size_t capacity) : m_capacity(capacity) {}
  std::size_t Write(const void* buffer, std::size_t count) override;

private:
  std::size_t m_capacity;
};

}  // namespace rpc::test
