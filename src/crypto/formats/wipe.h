// Overwriting memory that held key material or plain data, in ways the compiler may not drop
// as dead stores.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace rpc {

void secure_fill(std::span<std::uint8_t> data, std::uint8_t value);
// 0xAA, then 0x55, then zeros: the three passes every key text goes through before release.
void wipe_text(std::span<std::uint8_t> data);
// Pseudo-random bytes for wiping: a linear congruential generator (multiplier 134775813,
// increment 1, top byte taken) seeded from the time of day and the system's random source,
// each step mixing in the byte it replaces.
void fill_wipe_random(std::span<std::uint8_t> data);

}  // namespace rpc
