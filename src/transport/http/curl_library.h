// libcurl, loaded when an exchange first needs it (https, a proxy, a login), so that a program
// that only speaks plain http never maps it nor the libraries it brings. The functions are taken
// by name from the run-time library; the types and constants come from its headers.
#pragma once
#include <curl/curl.h>
#include <openssl/ssl.h>

namespace rpc {

struct CurlLibrary {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_share_init) share_init;
  decltype(&::curl_share_cleanup) share_cleanup;
  decltype(&::curl_share_setopt) share_setopt;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
};

// The OpenSSL under libcurl, for the certificate checks it cannot switch one by one: found
// through libcurl's own dependencies, so that the callbacks meet the same library.
struct TlsLibrary {
  decltype(&::CRYPTO_get_ex_new_index) get_ex_new_index;
  decltype(&::SSL_CTX_set_ex_data) ctx_set_ex_data;
  decltype(&::SSL_CTX_get_ex_data) ctx_get_ex_data;
  decltype(&::SSL_CTX_set_verify) ctx_set_verify;
  decltype(&::SSL_get_SSL_CTX) get_ssl_ctx;
  decltype(&::SSL_get_ex_data_X509_STORE_CTX_idx) store_ctx_ssl_index;
  decltype(&::X509_STORE_CTX_get_ex_data) store_ctx_get_ex_data;
  decltype(&::X509_STORE_CTX_get_error) store_ctx_get_error;
  decltype(&::X509_STORE_CTX_set_error) store_ctx_set_error;
};

// The library under this name, or libcurl.so.4 when empty, is the one the next load tries.
void set_curl_library_name(const char* name);

// libcurl, loaded and initialised at the first call; nullptr when it cannot be loaded (then the
// next call tries again). Stays loaded for the life of the process.
const CurlLibrary* curl_library();

// The TLS functions beside the loaded libcurl; nullptr when libcurl is not loaded or runs on
// another TLS library.
const TlsLibrary* tls_library();

}  // namespace rpc
