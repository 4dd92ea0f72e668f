// OpenSSL's libcrypto as a benchmark peer, in two forms within one run: as the program links
// it (every processor feature it finds, as users run it), and as a second copy loaded into a
// link namespace of its own with a capability mask in OPENSSL_ia32cap, which libcrypto reads
// only while it loads. The masked copy holds OpenSSL to the paths it takes on processors without
// those features, so that software meets software in the portable rows.
#pragma once
#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

namespace bench {

struct OpenSslLibrary {
  decltype(&OSSL_PROVIDER_load) provider_load;
  decltype(&EVP_CIPHER_fetch) cipher_fetch;
  decltype(&EVP_CIPHER_free) cipher_free;
  decltype(&EVP_CIPHER_CTX_new) cipher_ctx_new;
  decltype(&EVP_CIPHER_CTX_free) cipher_ctx_free;
  decltype(&EVP_CipherInit_ex) cipher_init;
  decltype(&EVP_CIPHER_CTX_set_key_length) cipher_set_key_length;
  decltype(&EVP_CIPHER_CTX_set_padding) cipher_set_padding;
  decltype(&EVP_CipherUpdate) cipher_update;
  decltype(&EVP_MD_fetch) md_fetch;
  decltype(&EVP_MD_free) md_free;
  decltype(&EVP_MD_CTX_new) md_ctx_new;
  decltype(&EVP_MD_CTX_free) md_ctx_free;
  decltype(&EVP_DigestInit_ex) digest_init;
  decltype(&EVP_DigestUpdate) digest_update;
  decltype(&EVP_DigestFinal_ex) digest_final;

  // The copy the program links.
  static const OpenSslLibrary& Linked() {
    static const OpenSslLibrary library = [] {
      OpenSslLibrary l{&OSSL_PROVIDER_load, &EVP_CIPHER_fetch,   &EVP_CIPHER_free,      &EVP_CIPHER_CTX_new,
                       &EVP_CIPHER_CTX_free, &EVP_CipherInit_ex, &EVP_CIPHER_CTX_set_key_length,
                       &EVP_CIPHER_CTX_set_padding, &EVP_CipherUpdate, &EVP_MD_fetch, &EVP_MD_free,
                       &EVP_MD_CTX_new, &EVP_MD_CTX_free, &EVP_DigestInit_ex, &EVP_DigestUpdate,
                       &EVP_DigestFinal_ex};
      l.load_providers();
      return l;
    }();
    return library;
  }

  // A copy of its own that sees `mask` as its capability mask; none when it cannot be loaded.
  static const OpenSslLibrary* Masked(const std::string& mask) {
    static std::map<std::string, std::unique_ptr<OpenSslLibrary>> copies;
    auto& copy = copies[mask];
    if (copy) return copy.get();
    const char* previous = std::getenv("OPENSSL_ia32cap");
    const std::string kept = previous ? previous : "";
    setenv("OPENSSL_ia32cap", mask.c_str(), 1);
    void* handle = dlmopen(LM_ID_NEWLM, "libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    if (previous)
      setenv("OPENSSL_ia32cap", kept.c_str(), 1);
    else
      unsetenv("OPENSSL_ia32cap");
    if (!handle) return nullptr;
    auto l = std::make_unique<OpenSslLibrary>();
    bool complete = true;
    auto bind = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
      complete = complete && fn;
    };
    bind(l->provider_load, "OSSL_PROVIDER_load");
    bind(l->cipher_fetch, "EVP_CIPHER_fetch");
    bind(l->cipher_free, "EVP_CIPHER_free");
    bind(l->cipher_ctx_new, "EVP_CIPHER_CTX_new");
    bind(l->cipher_ctx_free, "EVP_CIPHER_CTX_free");
    bind(l->cipher_init, "EVP_CipherInit_ex");
    bind(l->cipher_set_key_length, "EVP_CIPHER_CTX_set_key_length");
    bind(l->cipher_set_padding, "EVP_CIPHER_CTX_set_padding");
    bind(l->cipher_update, "EVP_CipherUpdate");
    bind(l->md_fetch, "EVP_MD_fetch");
    bind(l->md_free, "EVP_MD_free");
    bind(l->md_ctx_new, "EVP_MD_CTX_new");
    bind(l->md_ctx_free, "EVP_MD_CTX_free");
    bind(l->digest_init, "EVP_DigestInit_ex");
    bind(l->digest_update, "EVP_DigestUpdate");
    bind(l->digest_final, "EVP_DigestFinal_ex");
    if (!complete) return nullptr;
    l->load_providers();
    copy = std::move(l);
    return copy.get();
  }

private:
  // Blowfish, MD4 and RIPEMD-160 live in OpenSSL 3's legacy provider.
  void load_providers() const {
    provider_load(nullptr, "legacy");
    provider_load(nullptr, "default");
  }
};

}  // namespace bench
