// Digests and CRC-32 over 1 MiB, ours side by side with a peer's implementation of the same
// algorithm: OpenSSL's libcrypto for MD5, SHA-1 and RIPEMD-160, Crypto++ for Tiger, zlib for
// CRC-32. OpenSSL runs as users run it, with every processor feature it finds; SHA-1 runs again
// on the portable rounds on both sides, OpenSSL's through a copy of libcrypto whose SHA
// extensions and vector units are masked.
#include <benchmark/benchmark.h>
#include <cryptopp/tiger.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "crypto/hashes/hash_checksum.h"
#include "crypto/hashes/hash_md.h"
#include "crypto/hashes/hash_ripemd.h"
#include "crypto/hashes/hash_sha.h"
#include "crypto/hashes/hash_tiger.h"
#include "openssl_library.h"

namespace {

// Masks SSSE3 and AVX (CPUID 1, ECX bits 9 and 28) and every CPUID 7 feature (AVX2, SHA,
// AVX-512, BMI).
const bench::OpenSslLibrary* openssl_software_only() {
  static const bench::OpenSslLibrary* library =
      bench::OpenSslLibrary::Masked("~0x1000020000000000:~0xffffffffffffffff");
  return library;
}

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

void OpenSsl(benchmark::State& state, const bench::OpenSslLibrary* ssl, const char* name) {
  if (ssl == nullptr) {
    state.SkipWithError("a masked copy of libcrypto could not be loaded");
    return;
  }
  const auto& data = mebibyte();
  EVP_MD* md = ssl->md_fetch(nullptr, name, nullptr);
  if (md == nullptr) {
    state.SkipWithError("digest not available");
    return;
  }
  EVP_MD_CTX* ctx = ssl->md_ctx_new();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  for (auto _ : state) {
    ssl->digest_init(ctx, md, nullptr);
    ssl->digest_update(ctx, data.data(), data.size());
    ssl->digest_final(ctx, digest, &size);
    benchmark::DoNotOptimize(digest[0]);
  }
  ssl->md_ctx_free(ctx);
  ssl->md_free(md);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void OpenSslLinked(benchmark::State& state, const char* name) { OpenSsl(state, &bench::OpenSslLibrary::Linked(), name); }

void OpenSslSoftware(benchmark::State& state, const char* name) { OpenSsl(state, openssl_software_only(), name); }

// Our SHA-1 on its portable rounds, as on a processor without SHA instructions.
void OursPortableSha1(benchmark::State& state) {
  rpc::TROHash_SHA::SetProcessorShaAllowed(false);
  Ours<rpc::TROHash_SHA1>(state);
  rpc::TROHash_SHA::SetProcessorShaAllowed(true);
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
BENCHMARK_CAPTURE(OpenSslLinked, md5, "MD5")->Name("MD5/openssl");
BENCHMARK(Ours<rpc::TROHash_SHA1>)->Name("SHA-1/ours");
BENCHMARK_CAPTURE(OpenSslLinked, sha1, "SHA1")->Name("SHA-1/openssl");
BENCHMARK(OursPortableSha1)->Name("SHA-1/ours_portable");
BENCHMARK_CAPTURE(OpenSslSoftware, sha1, "SHA1")->Name("SHA-1/openssl_software");
BENCHMARK(Ours<rpc::TROHash_RipeMD160>)->Name("RIPEMD-160/ours");
BENCHMARK_CAPTURE(OpenSslLinked, ripemd160, "RIPEMD160")->Name("RIPEMD-160/openssl");
BENCHMARK(Ours<rpc::TROHash_Tiger>)->Name("Tiger/ours");
BENCHMARK(CryptoPPTiger)->Name("Tiger/cryptopp");
BENCHMARK(Ours<rpc::TROHash_CRC32>)->Name("CRC-32/ours");
BENCHMARK(ZlibCrc32)->Name("CRC-32/zlib");

}  // namespace
