// The texts the string formats and the protection chain raise. They reach users verbatim,
// typos included.
#pragma once
#include <string_view>

namespace rpc::crypto_texts {

inline constexpr std::string_view string_format_not_exists = "String Format \"%d\" not exists.";
inline constexpr std::string_view invalid_format_input = "Input is not an valid %s Format.";
inline constexpr std::string_view circular_protection =
    "Circular Protection detected, Protection Object is invalid.";

}  // namespace rpc::crypto_texts
