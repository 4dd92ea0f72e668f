/*
 * Overwrites buffers through a volatile pointer, so every store is made, and builds wiping on it:
 * three fixed passes, or bytes from a linear congruential generator.
 */
#include "crypto/formats/wipe.h"

#include <chrono>
#include <ctime>

#include "runtime/guid.h"

namespace rpc {

void secure_fill(std::span<std::uint8_t> data, std::uint8_t value) {
  volatile std::uint8_t* p = data.data();
  for (std::size_t i = 0; i < data.size(); ++i) p[i] = value;
}

void wipe_text(std::span<std::uint8_t> data) {
  secure_fill(data, 0xAA);
  secure_fill(data, 0x55);
  secure_fill(data, 0x00);
}

void fill_wipe_random(std::span<std::uint8_t> data) {
  using namespace std::chrono;
  const auto now = system_clock::now().time_since_epoch();
  // Milliseconds into the current day, from 0 to 86399999, because the count since the epoch is
  // taken modulo 86400000.
  const auto ms_of_day = static_cast<std::uint32_t>(duration_cast<milliseconds>(now).count() % 86400000);
  std::uint8_t random[4];
  system_random_bytes(random);
  std::uint32_t seed = ms_of_day ^ (std::uint32_t(random[0]) | std::uint32_t(random[1]) << 8 |
                                    std::uint32_t(random[2]) << 16 | std::uint32_t(random[3]) << 24);
  for (std::uint8_t& byte : data) {
    // Replaces the seed's low byte with its XOR with the byte being overwritten, so the old data
    // also steers the sequence.
    seed = (seed & ~0xFFu) | ((seed ^ byte) & 0xFFu);
    seed = seed * 134775813u + 1u;
    byte = static_cast<std::uint8_t>(seed >> 24);
  }
}

}  // namespace rpc
