// The framework's error classes, the routines that raise them, and the registry through which an
// error reply from a server becomes an error of a known local class.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/texts.h"
#include "runtime/exception.h"
#include "runtime/guid.h"
#include "runtime/stream.h"

namespace rpc {

RPC_EXCEPTION(EROException, Exception);
RPC_EXCEPTION(EROServerException, EROException);
RPC_EXCEPTION(EROUnregisteredServeException, EROServerException);
RPC_EXCEPTION(EROInvalidStream, EROException);
RPC_EXCEPTION(EROBinaryConversionException, EROException);
RPC_EXCEPTION(EROChannelBusy, EROException);
RPC_EXCEPTION(EROSessionNotFound, EROException);

// Raise EROException with the template filled ("%s" text, "%d" integer); a "%" in a text given
// without arguments is still a directive.
[[noreturn]] void RaiseError(std::string_view templ, std::initializer_list<FormatArg> args = {});
// "Not Supported", or `text`, a blank and "Not Supported".
[[noreturn]] void NotSupported(std::string_view text = {});
// EROInvalidStream: the filled template, two carriage returns, then the stream's first 500 bytes
// with every byte but CR and 32..127 shown as a full stop.
[[noreturn]] void RaiseInvalidStreamError(std::string_view templ, std::initializer_list<FormatArg> args,
                                          TStream& stream);

// The server-error registry: classes a rebuilt server error may take.
void RegisterExceptionClass(const TClass& exception_class);
void UnregisterExceptionClass(const TClass& exception_class);
// The first registered class whose name equals `name` without regard to ASCII case, else
// EROUnregisteredServeException; never empty.
const TClass& FindROExceptionClass(std::string_view name);

// Drops line feeds, carriage returns and blanks, then converts pairs of hexadecimal digits;
// an odd count raises "String length must be 2n".
std::string HexStringToBinary(std::string_view text);

}  // namespace rpc
