// What the fuzz targets share: the input as a stream, and the check that turns a broken
// property into a crash libFuzzer reports with its input.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "runtime/stream.h"

namespace rpc::fuzz {

inline TMemoryStream stream_of(const std::uint8_t* data, std::size_t size) {
  return TMemoryStream(std::span<const std::uint8_t>(data, size));
}

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Errors of the framework (rpc::Exception and its descendants) are the expected answer to bad
// bytes and are caught by each target; anything else escaping (std::length_error, bad_alloc,
// a failed check below) ends the run as a finding.
[[noreturn]] inline void broken(const char* property) {
  std::fprintf(stderr, "fuzz property broken: %s\n", property);
  std::abort();
}

inline void require(bool holds, const char* property) {
  if (!holds) broken(property);
}

}  // namespace rpc::fuzz
