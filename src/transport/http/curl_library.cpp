// Loading libcurl by name at its first use.
#include "transport/http/curl_library.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace rpc {

namespace {

// Used until set_curl_library_name picks another name, and again whenever it is given null or an
// empty text.
constexpr const char* default_name = "libcurl.so.4";

// Process-wide load state; every field is read and written under its mutex.
struct Loaded {
  std::mutex mutex;
  std::string name = default_name;
  const CurlLibrary* curl = nullptr;  // set once, never reset: the library stays mapped
  const TlsLibrary* tls = nullptr;
};

// A function-local static, built on first use, so every caller shares one instance.
Loaded& loaded() {
  static Loaded instance;
  return instance;
}

// Takes one function by name; false when the library lacks it.
template <class Function>
bool take(void* library, Function& function, const char* name) {
  // Converts the untyped symbol from dlsym to the member's own function-pointer type; a missing
  // symbol leaves that member null.
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// The && chain stops at the first missing symbol, so the load succeeds only if every libcurl
// function is found.
bool take_curl(void* library, CurlLibrary& f) {
  return take(library, f.global_init, "curl_global_init") &&
         take(library, f.easy_init, "curl_easy_init") &&
         take(library, f.easy_cleanup, "curl_easy_cleanup") &&
         take(library, f.easy_setopt, "curl_easy_setopt") &&
         take(library, f.easy_getinfo, "curl_easy_getinfo") &&
         take(library, f.multi_init, "curl_multi_init") &&
         take(library, f.multi_cleanup, "curl_multi_cleanup") &&
         take(library, f.multi_add_handle, "curl_multi_add_handle") &&
         take(library, f.multi_remove_handle, "curl_multi_remove_handle") &&
         take(library, f.multi_perform, "curl_multi_perform") &&
         take(library, f.multi_info_read, "curl_multi_info_read") &&
         take(library, f.multi_poll, "curl_multi_poll") &&
         take(library, f.share_init, "curl_share_init") &&
         take(library, f.share_cleanup, "curl_share_cleanup") &&
         take(library, f.share_setopt, "curl_share_setopt") &&
         take(library, f.slist_append, "curl_slist_append") &&
         take(library, f.slist_free_all, "curl_slist_free_all");
}

// Same all-or-nothing rule for the OpenSSL functions needed by the certificate checks.
bool take_tls(void* library, TlsLibrary& f) {
  return take(library, f.get_ex_new_index, "CRYPTO_get_ex_new_index") &&
         take(library, f.ctx_set_ex_data, "SSL_CTX_set_ex_data") &&
         take(library, f.ctx_get_ex_data, "SSL_CTX_get_ex_data") &&
         take(library, f.ctx_set_verify, "SSL_CTX_set_verify") &&
         take(library, f.get_ssl_ctx, "SSL_get_SSL_CTX") &&
         take(library, f.store_ctx_ssl_index, "SSL_get_ex_data_X509_STORE_CTX_idx") &&
         take(library, f.store_ctx_get_ex_data, "X509_STORE_CTX_get_ex_data") &&
         take(library, f.store_ctx_get_error, "X509_STORE_CTX_get_error") &&
         take(library, f.store_ctx_set_error, "X509_STORE_CTX_set_error");
}

}  // namespace

// Only matters before the first successful load; afterwards curl_library returns the cached table
// and never reads the name again.
void set_curl_library_name(const char* name) {
  Loaded& state = loaded();
  const std::lock_guard lock(state.mutex);
  state.name = name && *name ? name : default_name;
}

const CurlLibrary* curl_library() {
  Loaded& state = loaded();
  const std::lock_guard lock(state.mutex);
  // After one success the same table is returned without touching dlopen again.
  if (state.curl) return state.curl;
  // RTLD_LOCAL keeps libcurl's symbols out of the global namespace, so they are reached only
  // through this handle.
  void* library = dlopen(state.name.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!library) return nullptr;
  // A static table, so the pointer published in state stays valid for the life of the process; a
  // failed attempt may leave it partly filled but unpublished.
  static CurlLibrary curl;
  // A missing function or a failed curl_global_init unmaps the library and returns null, leaving
  // state.curl unset so the next call retries.
  if (!take_curl(library, curl) || curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    dlclose(library);
    return nullptr;
  }
  // dlsym on the handle searches libcurl's dependencies too: its OpenSSL, if that is its TLS.
  static TlsLibrary tls;
  // TLS functions are optional: a libcurl built on another TLS library still loads, and
  // tls_library then returns null.
  if (take_tls(library, tls)) state.tls = &tls;
  state.curl = &curl;
  return state.curl;
}

// Null until a libcurl load has succeeded and found the OpenSSL functions.
const TlsLibrary* tls_library() {
  Loaded& state = loaded();
  const std::lock_guard lock(state.mutex);
  return state.tls;
}

}  // namespace rpc
