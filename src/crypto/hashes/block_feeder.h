// The block buffer of the block-oriented hashes: collects input into blocks of N bytes, hands
// each complete block to the compression function (straight from the input when it can), counts
// the bytes and does the Merkle-Damgard padding.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "crypto/formats/wipe.h"

namespace rpc {

template <std::size_t N>
class BlockFeeder {
public:
  BlockFeeder() = default;
  BlockFeeder(const BlockFeeder&) = delete;
  BlockFeeder& operator=(const BlockFeeder&) = delete;
  ~BlockFeeder() { secure_fill(m_block, 0); }

  void reset() {
    m_used = 0;
    m_count = 0;
  }
  // Bytes fed since the last reset, modulo 2^64.
  std::uint64_t count() const { return m_count; }
  std::size_t used() const { return m_used; }

  template <class Transform>
  void feed(const std::uint8_t* data, std::size_t size, Transform&& transform) {
    feed_runs(data, size, [&transform](const std::uint8_t* blocks, std::size_t count) {
      for (std::size_t i = 0; i < count; ++i) transform(blocks + i * N);
    });
  }

  // As feed, with every run of whole blocks handed over at once: transform(blocks, count).
  template <class RunTransform>
  void feed_runs(const std::uint8_t* data, std::size_t size, RunTransform&& transform) {
    m_count += size;
    if (m_used > 0) {
      const std::size_t take = size < N - m_used ? size : N - m_used;
      std::memcpy(m_block + m_used, data, take);
      m_used += take;
      data += take;
      size -= take;
      if (m_used < N) return;
      transform(static_cast<const std::uint8_t*>(m_block), std::size_t{1});
      m_used = 0;
    }
    if (size >= N) {
      transform(data, size / N);
      data += size / N * N;
      size %= N;
    }
    if (size > 0) {
      std::memcpy(m_block, data, size);
      m_used = size;
    }
  }

  // Appends `first`, zeros up to the last `tail_size` bytes of a block, then `tail` (the
  // length field), running one or two more blocks. The buffer is empty afterwards.
  template <class Transform>
  void pad(std::uint8_t first, const std::uint8_t* tail, std::size_t tail_size, Transform&& transform) {
    m_block[m_used++] = first;
    if (m_used > N - tail_size) {
      std::memset(m_block + m_used, 0, N - m_used);
      transform(static_cast<const std::uint8_t*>(m_block));
      m_used = 0;
    }
    std::memset(m_block + m_used, 0, N - tail_size - m_used);
    std::memcpy(m_block + N - tail_size, tail, tail_size);
    transform(static_cast<const std::uint8_t*>(m_block));
    m_used = 0;
  }

  // Zero-fills the partial block, when there is one, and runs it.
  template <class Transform>
  void pad_zeros(Transform&& transform) {
    if (m_used == 0) return;
    std::memset(m_block + m_used, 0, N - m_used);
    transform(static_cast<const std::uint8_t*>(m_block));
    m_used = 0;
  }

private:
  alignas(8) std::uint8_t m_block[N]{};
  std::size_t m_used = 0;
  std::uint64_t m_count = 0;
};

}  // namespace rpc
