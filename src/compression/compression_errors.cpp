/*
 * Turns a zlib result code into the text that zlib_check and inflate_check put into the error they
 * raise.
 */
#include "compression/compression_errors.h"

#include <zlib.h>

namespace rpc {

std::string zlib_error_text(int result) {
  switch (result) {
    case Z_ERRNO: return std::string(zlib_texts::file_error);
    case Z_STREAM_ERROR: return std::string(zlib_texts::stream_error);
    case Z_DATA_ERROR: return std::string(zlib_texts::data_error);
    case Z_MEM_ERROR: return std::string(zlib_texts::insufficient_memory);
    case Z_BUF_ERROR: return std::string(zlib_texts::buffer_error);
    case Z_VERSION_ERROR: return std::string(zlib_texts::incompatible_version);
    case Z_NEED_DICT: return std::string(zlib_texts::need_dictionary);
    // Any other value becomes its number, so a result such as -42 reads "zlib error -42".
    default: return format("zlib error %d", {result});
  }
}

}  // namespace rpc
