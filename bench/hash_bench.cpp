// Digests and CRC-32 over 1 MiB, ours side by side with a peer's implementation of the same
// algorithm: OpenSSL's libcrypto for MD5, SHA-1 and RIPEMD-160, Crypto++ for Tiger, zlib for
// CRC-32. OpenSSL is held to its portable paths (no SHA extensions, no vector units) so that
// software meets software: the program restarts itself with OPENSSL_ia32cap set, because
// libcrypto reads it when it loads, before main runs.
#include <benchmark/benchmark.h>
#include <cryptopp/tiger.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crypto/hashes/hash_checksum.h"
#include "crypto/hashes/hash_md.h"
#include "crypto/hashes/hash_ripemd.h"
#include "crypto/hashes/hash_sha.h"
#include "crypto/hashes/hash_tiger.h"

namespace {

// Masks SSSE3 and AVX (CPUID 1, ECX bits 9 and 28) and every CPUID 7 feature (AVX2, SHA,
// AVX-512, BMI).
constexpr const char* openssl_software_only = "~0x1000020000000000:~0xffffffffffffffff";

const std::vector<std::uint8_t>& mebibyte() {
  static const std::vector<std::uint8_t> data = [] {
    std::vector<std::uint8_t> bytes(1 << 20);
    std::mt19937 random(1);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
  }();
  return data;
}

template <class Hash>
void Ours(benchmark::State& state) {
  const auto& data = mebibyte();
  auto hash = rpc::make_ref<Hash>();
  for (auto _ : state) {
    hash->Init();
    hash->Update(data.data(), static_cast<std::int64_t>(data.size()));
    hash->Finish();
    benchmark::DoNotOptimize(hash->DigestData()[0]);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void OpenSsl(benchmark::State& state, const char* name) {
  const auto& data = mebibyte();
  EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
  if (md == nullptr) {
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    md = EVP_MD_fetch(nullptr, name, nullptr);
  }
  if (md == nullptr) {
    state.SkipWithError("digest not available");
    return;
  }
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  for (auto _ : state) {
    EVP_DigestInit_ex(ctx, md, nullptr);
    EVP_DigestUpdate(ctx, data.data(), data.size());
    EVP_DigestFinal_ex(ctx, digest, &size);
    benchmark::DoNotOptimize(digest[0]);
  }
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void CryptoPPTiger(benchmark::State& state) {
  const auto& data = mebibyte();
  CryptoPP::Tiger tiger;
  CryptoPP::byte digest[CryptoPP::Tiger::DIGESTSIZE];
  for (auto _ : state) {
    tiger.Update(data.data(), data.size());
    tiger.Final(digest);
    benchmark::DoNotOptimize(digest[0]);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void ZlibCrc32(benchmark::State& state) {
  const auto& data = mebibyte();
  for (auto _ : state) {
    uLong crc = crc32(0, Z_NULL, 0);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

BENCHMARK(Ours<rpc::TROHash_MD5>)->Name("MD5/ours");
BENCHMARK_CAPTURE(OpenSsl, md5, "MD5")->Name("MD5/openssl");
BENCHMARK(Ours<rpc::TROHash_SHA1>)->Name("SHA-1/ours");
BENCHMARK_CAPTURE(OpenSsl, sha1, "SHA1")->Name("SHA-1/openssl");
BENCHMARK(Ours<rpc::TROHash_RipeMD160>)->Name("RIPEMD-160/ours");
BENCHMARK_CAPTURE(OpenSsl, ripemd160, "RIPEMD160")->Name("RIPEMD-160/openssl");
BENCHMARK(Ours<rpc::TROHash_Tiger>)->Name("Tiger/ours");
BENCHMARK(CryptoPPTiger)->Name("Tiger/cryptopp");
BENCHMARK(Ours<rpc::TROHash_CRC32>)->Name("CRC-32/ours");
BENCHMARK(ZlibCrc32)->Name("CRC-32/zlib");

}  // namespace

int main(int argc, char** argv) {
  const char* mask = std::getenv("OPENSSL_ia32cap");
  if (mask == nullptr || std::strcmp(mask, openssl_software_only) != 0) {
    setenv("OPENSSL_ia32cap", openssl_software_only, 1);
    execv("/proc/self/exe", argv);  // returns only when it fails: then measure as we are
    std::fprintf(stderr, "warning: could not restart with OPENSSL_ia32cap set\n");
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
