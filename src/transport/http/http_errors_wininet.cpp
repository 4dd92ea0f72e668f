// Texts and the thread's last error of the internet-client layer on WinInet: the thread's own
// last error, and WinInet's message table.
#include "transport/http/http_errors.h"

#include <windows.h>

namespace rpc {

std::uint32_t last_error() { return GetLastError(); }

void set_last_error(std::uint32_t code) { SetLastError(code); }

std::string error_text(std::uint32_t code) {
  // The size limit is this layer's own: WinInet has no text for it.
  if (code == InternetError::reply_too_large) return "The server's reply is larger than the HTTP client accepts.";
  char buffer[256];
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE, GetModuleHandleA("wininet.dll"), code, 0,
                                      buffer, sizeof buffer, nullptr);
  return std::string(buffer, length);
}

}  // namespace rpc
