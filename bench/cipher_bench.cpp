// Cipher throughput over 1 MiB: the envelope's four ciphers in cmChainedXor, side by side with
// OpenSSL's libcrypto in CBC (AES-256, Blowfish, three-key triple DES) and Crypto++ (Twofish),
// which chain the same way. OpenSSL's hardware AES is switched off (OPENSSL_ia32cap) so that
// software meets software: the program restarts itself with the variable set when it is not.
// Set OPENSSL_ia32cap yourself to choose another mask, e.g. ~0x200000000000000:~0x0 (AES-NI
// off, vector-permutation AES on) or ~0x200020000000000:~0x0 (both off: table-driven AES).
#include <benchmark/benchmark.h>
#include <cryptopp/modes.h>
#include <cryptopp/twofish.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "crypto/ciphers/cipher_blowfish.h"
#include "crypto/ciphers/cipher_des.h"
#include "crypto/ciphers/cipher_rijndael.h"
#include "crypto/ciphers/cipher_twofish.h"

namespace {

constexpr std::size_t data_size = 1 << 20;

std::vector<std::uint8_t> key_bytes(std::size_t n) {
  std::vector<std::uint8_t> key(n);
  std::iota(key.begin(), key.end(), std::uint8_t(0x31));
  return key;
}

template <class C>
void ours(benchmark::State& state, std::size_t key_size, bool encrypt) {
  auto cipher = rpc::make_ref<C>();
  cipher->Init(key_bytes(key_size), {});
  std::vector<std::uint8_t> data(data_size, 0x5A);
  for (auto _ : state) {
    cipher->ResetFeedback();
    if (encrypt)
      cipher->EncryptBuffer(data.data(), data.data(), data.size());
    else
      cipher->DecryptBuffer(data.data(), data.data(), data.size());
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data_size));
}

void openssl(benchmark::State& state, const EVP_CIPHER* type, std::size_t key_size, bool encrypt) {
  std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  const std::vector<std::uint8_t> key = key_bytes(key_size), iv(16, 0xFF);
  std::vector<std::uint8_t> data(data_size, 0x5A), out(data_size + 64);
  if (!type || EVP_CipherInit_ex(ctx.get(), type, nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_key_length(ctx.get(), int(key_size)) != 1 ||
      EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key.data(), iv.data(), -1) != 1) {
    state.SkipWithError("cipher not available in libcrypto");
    return;
  }
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  for (auto _ : state) {
    int n = 0;
    EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, nullptr, iv.data(), -1);
    EVP_CipherUpdate(ctx.get(), out.data(), &n, data.data(), int(data.size()));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data_size));
}

template <class Mode>
void cryptopp_twofish(benchmark::State& state) {
  const std::vector<std::uint8_t> key = key_bytes(32), iv(16, 0xFF);
  Mode mode;
  mode.SetKeyWithIV(key.data(), key.size(), iv.data());
  std::vector<std::uint8_t> data(data_size, 0x5A);
  for (auto _ : state) {
    mode.Resynchronize(iv.data());
    mode.ProcessData(data.data(), data.data(), data.size());
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data_size));
}

void register_all() {
  using namespace rpc;
  for (bool encrypt : {true, false}) {
    const char* dir = encrypt ? "Encrypt" : "Decrypt";
    auto name = [&](const char* what) { return std::string(what) + "/" + dir; };
    benchmark::RegisterBenchmark(name("Rijndael32_ChainedXor").c_str(), ours<TROCipher_Rijndael>, 32, encrypt);
    benchmark::RegisterBenchmark(name("OpenSSL_aes-256-cbc").c_str(), openssl, EVP_aes_256_cbc(), 32, encrypt);
    benchmark::RegisterBenchmark(name("Blowfish_ChainedXor").c_str(), ours<TROCipher_Blowfish>, 16, encrypt);
    benchmark::RegisterBenchmark(name("OpenSSL_bf-cbc").c_str(), openssl, EVP_bf_cbc(), 16, encrypt);
    benchmark::RegisterBenchmark(name("Twofish_ChainedXor").c_str(), ours<TROCipher_Twofish>, 32, encrypt);
    if (encrypt)
      benchmark::RegisterBenchmark(name("CryptoPP_Twofish-cbc").c_str(),
                                   cryptopp_twofish<CryptoPP::CBC_Mode<CryptoPP::Twofish>::Encryption>);
    else
      benchmark::RegisterBenchmark(name("CryptoPP_Twofish-cbc").c_str(),
                                   cryptopp_twofish<CryptoPP::CBC_Mode<CryptoPP::Twofish>::Decryption>);
    benchmark::RegisterBenchmark(name("3TDES_ChainedXor").c_str(), ours<TROCipher_3TDES>, 24, encrypt);
    benchmark::RegisterBenchmark(name("OpenSSL_des-ede3-cbc").c_str(), openssl, EVP_des_ede3_cbc(), 24, encrypt);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // libcrypto reads its capability mask when it is loaded, before main: set it and start again.
  if (!std::getenv("OPENSSL_ia32cap")) {
    setenv("OPENSSL_ia32cap", "~0x200000000000000:~0x0", 1);
    execv("/proc/self/exe", argv);
    return 1;  // not reached unless the restart failed
  }
  // Blowfish lives in OpenSSL 3's legacy provider.
  OSSL_PROVIDER_load(nullptr, "legacy");
  OSSL_PROVIDER_load(nullptr, "default");
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
