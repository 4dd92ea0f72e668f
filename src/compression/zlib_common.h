// What the whole-stream routines and the stream classes share: the compression level codes that
// callers and stored settings pass, and the default bound on inflated output.
#pragma once
#include <cstdint>
#include <optional>

namespace rpc {

// Level codes and the zlib level each stands for.
inline constexpr int level_code_store = 0;    // level 0: stored blocks only
inline constexpr int level_code_fastest = 1;  // level 1
inline constexpr int level_code_default = 2;  // zlib's default level (-1)
inline constexpr int level_code_best = 3;     // level 9

// The zlib level for a code; nothing for a code outside the table.
constexpr std::optional<int> zlib_level(int level_code) {
  switch (level_code) {
    case level_code_store: return 0;
    case level_code_fastest: return 1;
    case level_code_default: return -1;
    case level_code_best: return 9;
    default: return std::nullopt;
  }
}

// Inflating stops with an error once the output would pass this many bytes, so that a small
// hostile input (a "zip bomb") cannot exhaust memory. Generous for any message body; callers
// that know a tighter bound pass their own.
inline constexpr std::uint64_t default_inflate_limit = std::uint64_t{256} << 20;  // 256 MiB
inline constexpr std::uint64_t no_inflate_limit = UINT64_MAX;

}  // namespace rpc
