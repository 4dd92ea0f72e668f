// The texts the cipher library raises. They reach users verbatim, typos included.
#pragma once
#include <string_view>

namespace rpc::cipher_texts {

inline constexpr std::string_view not_initialized = "%s is not initialized call Init() or InitKey() before.";
inline constexpr std::string_view ecb_partial_block =
    "%s cannot code %d bytes in ECB mode: the length must be a whole number of %d-byte blocks";
inline constexpr std::string_view empty_key = "%s needs a key of at least one byte";
inline constexpr std::string_view short_key = "%s needs a key of at least %d bytes";
inline constexpr std::string_view unknown_cipher = "Cipher \"%s\" not exists.";

}  // namespace rpc::cipher_texts
