// The zlib layer's error classes and texts. A failing zlib call raises on the spot, with zlib's
// own wording for its result and the class of the operation's direction.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/exception.h"

namespace rpc {

RPC_EXCEPTION(EZLibError, Exception);
RPC_EXCEPTION(EZCompressionError, EZLibError);
RPC_EXCEPTION(EZDecompressionError, EZLibError);

namespace zlib_texts {
inline constexpr std::string_view file_error = "file error";
inline constexpr std::string_view stream_error = "stream error";
inline constexpr std::string_view data_error = "data error";
inline constexpr std::string_view insufficient_memory = "insufficient memory";
inline constexpr std::string_view buffer_error = "buffer error";
inline constexpr std::string_view incompatible_version = "incompatible version";
// zlib's wording for data that asks for a preset dictionary, which nobody here can supply.
inline constexpr std::string_view need_dictionary = "need dictionary";
inline constexpr std::string_view invalid_operation = "Invalid ZStream operation!";
inline constexpr std::string_view output_limit_exceeded =
    "Decompressed data exceeds the limit of %d bytes";
}  // namespace zlib_texts

// zlib's text for a negative result; a result zlib does not define is named by its number.
std::string zlib_error_text(int result);

// Raises E with zlib's text when `result` is negative; returns it otherwise.
template <class E>
int zlib_check(int result) {
  if (result < 0) throw E(zlib_error_text(result));
  return result;
}

// Raises E for output beyond `limit` bytes.
template <class E>
[[noreturn]] void raise_output_limit(std::uint64_t limit) {
  throw E(zlib_texts::output_limit_exceeded, {limit});
}

}  // namespace rpc
