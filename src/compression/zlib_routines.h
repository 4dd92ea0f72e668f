// Whole-stream compression with zlib: everything from a source's position to its end becomes one
// zlib stream (RFC 1950 framing around RFC 1951 deflate data), and back. Message bodies use these.
#pragma once
#include <cstdint>

#include "compression/compression_errors.h"
#include "compression/zlib_common.h"
#include "runtime/stream.h"

namespace rpc {

// Deflates everything readable from the source's position into the destination at the level of
// `level_code` (zlib_common.h). Raises EZCompressionError with zlib's text, EWriteError when the
// destination takes fewer bytes than offered.
void CompressStream(TStream& source, TStream& destination, int level_code);

// Inflates the zlib stream at the source's position into the destination. Raises
// EZCompressionError with zlib's text ("buffer error" for a cut-off stream, "data error" for a
// corrupt one), or with the limit text once more than `output_limit` bytes would be written.
// Bytes after the end of the zlib stream are ignored; how many of them are read is unspecified.
// The destination keeps what was written before a failure.
void DecompressStream(TStream& source, TStream& destination,
                      std::uint64_t output_limit = default_inflate_limit);

}  // namespace rpc
