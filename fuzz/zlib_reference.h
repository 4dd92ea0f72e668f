// A plain zlib inflate of a whole buffer, the reference the decompression targets are held to.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>

namespace rpc::fuzz {

struct Inflated {
  std::string bytes;  // at most cap + 1 bytes: enough to tell that the data goes beyond cap
  bool complete = false;  // the end of the zlib stream was reached within the input
  bool corrupt = false;   // zlib refused the data (not merely cut short)
};

inline Inflated reference_inflate(const std::uint8_t* data, std::size_t size, std::uint64_t cap) {
  Inflated result;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return result;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  char buffer[16384];
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    const int rc = inflate(&z, Z_NO_FLUSH);
    result.bytes.append(buffer, sizeof buffer - z.avail_out);
    if (rc == Z_STREAM_END) {
      result.complete = true;
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) result.corrupt = true;
    if (rc != Z_OK || result.bytes.size() > cap) break;
    if (z.avail_in == 0 && z.avail_out != 0) break;
  }
  inflateEnd(&z);
  if (result.bytes.size() > cap + 1) result.bytes.resize(cap + 1);
  return result;
}

}  // namespace rpc::fuzz
