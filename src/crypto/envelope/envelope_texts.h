// The texts the envelope raises. The first two reach peers' users verbatim, typos included.
#pragma once
#include <cstdint>
#include <string_view>

namespace rpc::envelope_texts {

inline constexpr std::string_view invalid_response_type = "Invalid response type: Newer Velmora Server?";
inline constexpr std::string_view no_cipher = "OK, who forgot to create the cipher?";
inline constexpr std::string_view header_cut_short = "Invalid response: the encryption header is incomplete";
inline constexpr std::string_view length_missing = "Invalid response: the compressed payload has no length";
inline constexpr std::string_view payload_too_large =
    "Invalid response: the compressed payload claims %d bytes, more than the limit of %d bytes";

}  // namespace rpc::envelope_texts
