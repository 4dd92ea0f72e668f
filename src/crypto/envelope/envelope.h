// The envelope the channel wraps around a whole stream. All integers little-endian:
//   0   7  magic "radaruv"
//   7   4  flags: 1 = payload compressed, 2 = payload encrypted, no other bits
//   11  4  method ordinal (1..4), only when flag 2 is set
//   11 or 15  payload to the end of the stream
// Payload: flags 1: plain length N, zlib stream; flags 2: N bytes of ciphertext; flags 3: the
// ciphertext of (N, zlib stream, filler up to N), max(N, 4 + Z) bytes.
#pragma once
#include <cstdint>
#include <string_view>

#include "crypto/envelope/encryption.h"
#include "runtime/stream.h"

namespace rpc {

inline constexpr std::string_view envelope_magic = "radaruv";
// The key text of a direction whose key text is empty.
inline constexpr std::string_view default_envelope_key =
    "5B0E7A91C3D44F28A6E1907B3C5D82F46A19E0C7B28D53F1046E9A7C2B8D1E35";
// The most plain bytes a compressed payload may announce (and so inflate to): far above any
// message, far below what would exhaust memory.
inline constexpr std::uint64_t envelope_inflate_limit = std::uint64_t{256} << 20;  // 256 MiB

// Writes the envelope of `source` (from its position) to `dest`. An empty source writes
// nothing; no method and no compression copy the bytes as they are.
void WriteEnvelope(TStream& source, TStream& dest, TROEncryptionMethod method, bool compress,
                   const TROCryptoKey& key);
// Reads the envelope at `source`'s position and writes the plain bytes to `dest`; a stream
// that does not begin with the magic is copied unchanged. Raises a plain Exception for unknown
// flags, an unknown method, a header cut short, or a compressed payload announcing more than
// envelope_inflate_limit bytes; the cipher's and zlib's errors pass through.
void ReadEnvelope(TStream& source, TStream& dest, const TROCryptoKey& key);

}  // namespace rpc
