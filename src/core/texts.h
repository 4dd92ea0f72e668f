// The framework's fixed message texts. They reach users and peers verbatim, typos included.
#pragma once
#include <string_view>

namespace rpc::texts {

// No placeholder. Peers receive this text unchanged, so editing it changes what they see.
inline constexpr std::string_view invalid_binary_header =
    "Invalid binary header. Either incompatible or not a binary message.";
// One %s argument, which is the message carried over from the server.
inline constexpr std::string_view server_exception = "An exception was raised on the server: %s";
// Two %s arguments, filled in the order they appear in the text.
inline constexpr std::string_view cannot_assign = "Cannot Assign a %s t a %s";
inline constexpr std::string_view unexpected_end_of_stream = "Unexpected end of stream.";
// The %d must receive an integer length, not a string.
inline constexpr std::string_view invalid_string_length = "Stream read error: Invalid string length \"%d\"";
inline constexpr std::string_view type_not_supported = "Type \"%s\" not supported";
inline constexpr std::string_view unknown_class = "Unknown class \"%s\" found in stream.";
// Two %s arguments: the class found in the stream comes first, then the class it was expected to
// descend from.
inline constexpr std::string_view unexpected_class =
    "Unexpected class found in stream; class \"%s\" does not descend from \"%s\".";
inline constexpr std::string_view invalid_class_type =
    "Stream read error: Invalid class type encountered: \"%s\"";
// The %d takes the integer type code of the variant that was refused.
inline constexpr std::string_view unsupported_variant_type = "Unsupported variant type \"%d\"";
inline constexpr std::string_view idispatch_not_supported =
    "Marshaling of IDispatch (%d) type variants is not supported.";
// The %d takes the actual variant type code. The next text's %d takes the actual dimension count.
inline constexpr std::string_view variant_must_be_array = "Variant must be Array, but is %d";
inline constexpr std::string_view variant_dim_count = "Variant Array DimCount must be 1 but is %d";
inline constexpr std::string_view not_supported = "Not Supported";
inline constexpr std::string_view channel_busy = "Channel is busy. Try again later.";
inline constexpr std::string_view unspecified_target_url = "Unspecified TargetURL";
inline constexpr std::string_view invalid_url_format = "Invalid URL format";
inline constexpr std::string_view invalid_service_description = "Invalid service description";
// The %d takes the integer error code that the channel reported.
inline constexpr std::string_view unexpected_wininet_error = "Unexpected error in WinInet HTTP Channel (%d)";
inline constexpr std::string_view string_length_must_be_2n = "String length must be 2n";

}  // namespace rpc::texts
