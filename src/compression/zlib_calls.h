// zlib calls that raise: the glue the routines and the stream classes share. Internal to the
// compression layer.
#pragma once
#include <zlib.h>

#include <string>

#include "compression/compression_errors.h"
#include "compression/zlib_common.h"

namespace rpc::zlib_calls {

// deflateInit for a level code; a code outside the table is zlib's "stream error".
template <class E>
void deflate_init(z_stream& z, int level_code) {
  const auto level = zlib_level(level_code);
  zlib_check<E>(level ? deflateInit(&z, *level) : Z_STREAM_ERROR);
}

// Raises E for an inflate result that cannot go on. Besides the negative results, that is a
// stream asking for a preset dictionary: none is ever set, and inflate would report the same on
// every further call, so waiting for it would never end.
template <class E>
int inflate_check(int result) {
  if (result == Z_NEED_DICT) throw E(std::string(zlib_texts::need_dictionary));
  return zlib_check<E>(result);
}

}  // namespace rpc::zlib_calls
