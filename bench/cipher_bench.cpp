// Cipher throughput over 1 MiB: the envelope's four ciphers in cmChainedXor, side by side with
// OpenSSL's libcrypto in CBC (AES-256, Blowfish, three-key triple DES) and Crypto++ (Twofish),
// which chain the same way. OpenSSL runs as users run it, with every processor feature it finds;
// Rijndael runs on the processor's AES instructions where it has them, and again on the portable
// tables, next to a copy of OpenSSL whose AES instructions are masked (it then takes its
// vector-permutation AES, or its tables where SSSE3 is missing too).
#include <benchmark/benchmark.h>
#include <cryptopp/3way.h>
#include <cryptopp/cast.h>
#include <cryptopp/gost.h>
#include <cryptopp/idea.h>
#include <cryptopp/mars.h>
#include <cryptopp/modes.h>
#include <cryptopp/rc2.h>
#include <cryptopp/rc5.h>
#include <cryptopp/rc6.h>
#include <cryptopp/safer.h>
#include <cryptopp/shark.h>
#include <cryptopp/skipjack.h>
#include <cryptopp/square.h>
#include <cryptopp/twofish.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "crypto/ciphers/cipher_blowfish.h"
#include "crypto/ciphers/cipher_des.h"
#include "crypto/ciphers/cipher_frog.h"
#include "crypto/ciphers/cipher_rijndael.h"
#include "crypto/ciphers/cipher_registry.h"
#include "crypto/ciphers/cipher_twofish.h"
#include "openssl_library.h"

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
  if constexpr (std::is_same_v<C, rpc::TROCipher_Rijndael>) state.SetLabel(cipher->UsesProcessorAes() ? "AES-NI" : "tables");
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

void openssl(benchmark::State& state, const bench::OpenSslLibrary* ssl, const char* name, std::size_t key_size,
             bool encrypt) {
  if (!ssl) {
    state.SkipWithError("a masked copy of libcrypto could not be loaded");
    return;
  }
  std::unique_ptr<EVP_CIPHER, void (*)(EVP_CIPHER*)> type(ssl->cipher_fetch(nullptr, name, nullptr), ssl->cipher_free);
  std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(ssl->cipher_ctx_new(), ssl->cipher_ctx_free);
  const std::vector<std::uint8_t> key = key_bytes(key_size), iv(16, 0xFF);
  std::vector<std::uint8_t> data(data_size, 0x5A), out(data_size + 64);
  if (!type || ssl->cipher_init(ctx.get(), type.get(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1 ||
      ssl->cipher_set_key_length(ctx.get(), int(key_size)) != 1 ||
      ssl->cipher_init(ctx.get(), nullptr, nullptr, key.data(), iv.data(), -1) != 1) {
    state.SkipWithError("cipher not available in libcrypto");
    return;
  }
  ssl->cipher_set_padding(ctx.get(), 0);
  for (auto _ : state) {
    int n = 0;
    ssl->cipher_init(ctx.get(), nullptr, nullptr, nullptr, iv.data(), -1);
    ssl->cipher_update(ctx.get(), out.data(), &n, data.data(), int(data.size()));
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

// The portable tables, as on a processor without AES instructions.
void portable_rijndael(benchmark::State& state, bool encrypt) {
  rpc::TROCipher_Rijndael::SetProcessorAesAllowed(false);
  ours<rpc::TROCipher_Rijndael>(state, 32, encrypt);
  rpc::TROCipher_Rijndael::SetProcessorAesAllowed(true);
}

void register_all() {
  using namespace rpc;
  const bench::OpenSslLibrary& ssl = bench::OpenSslLibrary::Linked();
  // OpenSSL without AES-NI (CPUID 1, ECX bit 25).
  const bench::OpenSslLibrary* ssl_no_aesni = bench::OpenSslLibrary::Masked("~0x200000000000000:~0x0");
  for (bool encrypt : {true, false}) {
    const char* dir = encrypt ? "Encrypt" : "Decrypt";
    auto name = [&](const char* what) { return std::string(what) + "/" + dir; };
    if (TROCipher_Rijndael::ProcessorAesAvailable())
      benchmark::RegisterBenchmark(name("Rijndael32_ChainedXor_AESNI").c_str(), ours<TROCipher_Rijndael>, 32,
                                   encrypt);
    benchmark::RegisterBenchmark(name("OpenSSL_aes-256-cbc").c_str(), openssl, &ssl, "AES-256-CBC", 32, encrypt);
    benchmark::RegisterBenchmark(name("Rijndael32_ChainedXor").c_str(), portable_rijndael, encrypt);
    benchmark::RegisterBenchmark(name("OpenSSL_aes-256-cbc_noAESNI").c_str(), openssl, ssl_no_aesni, "AES-256-CBC",
                                 32, encrypt);
    benchmark::RegisterBenchmark(name("Blowfish_ChainedXor").c_str(), ours<TROCipher_Blowfish>, 16, encrypt);
    benchmark::RegisterBenchmark(name("OpenSSL_bf-cbc").c_str(), openssl, &ssl, "BF-CBC", 16, encrypt);
    benchmark::RegisterBenchmark(name("Twofish_ChainedXor").c_str(), ours<TROCipher_Twofish>, 32, encrypt);
    if (encrypt)
      benchmark::RegisterBenchmark(name("CryptoPP_Twofish-cbc").c_str(),
                                   cryptopp_twofish<CryptoPP::CBC_Mode<CryptoPP::Twofish>::Encryption>);
    else
      benchmark::RegisterBenchmark(name("CryptoPP_Twofish-cbc").c_str(),
                                   cryptopp_twofish<CryptoPP::CBC_Mode<CryptoPP::Twofish>::Decryption>);
    benchmark::RegisterBenchmark(name("3TDES_ChainedXor").c_str(), ours<TROCipher_3TDES>, 24, encrypt);
    benchmark::RegisterBenchmark(name("OpenSSL_des-ede3-cbc").c_str(), openssl, &ssl, "DES-EDE3-CBC", 24, encrypt);
  }
}

// The rest of the cipher list: every class encrypting 1 MiB in cmChainedXor (keys of up to
// 32 bytes), next to Crypto++ in CBC mode where it has the algorithm with the same parameters
// (RC5 with 12 rounds, RC2 with 1024 effective bits, SAFER SK-128 with 10 rounds, SHARK with
// 6). CBC chains the way cmChainedXor does: one block operation and one XOR per block.
void ours_listed(benchmark::State& state, rpc::CipherFactory create) {
  auto cipher = create();
  cipher->Init(key_bytes(std::min<std::size_t>(cipher->KeySize(), 32)), {});
  std::vector<std::uint8_t> data(data_size, 0x5A);
  for (auto _ : state) {
    cipher->ResetFeedback();
    cipher->EncryptBuffer(data.data(), data.data(), data.size());
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data_size));
}

// The cost of one Init (key schedule and the vector's block): FROG's schedule encrypts 80
// blocks under a first key it builds, so it is set beside Blowfish's, the other slow one of
// the list (521 block encryptions).
void ours_init(benchmark::State& state, rpc::CipherFactory create, std::size_t key_size) {
  auto cipher = create();
  const std::vector<std::uint8_t> key = key_bytes(key_size);
  for (auto _ : state) {
    cipher->Init(key, {});
    benchmark::DoNotOptimize(cipher->InitVector().data());
  }
}

template <class E>
void cryptopp_cbc(benchmark::State& state, E& cipher) {
  const std::vector<std::uint8_t> iv(E::BLOCKSIZE, 0xFF);
  CryptoPP::CBC_Mode_ExternalCipher::Encryption mode(cipher, iv.data());
  std::vector<std::uint8_t> data(data_size, 0x5A);
  for (auto _ : state) {
    mode.Resynchronize(iv.data());
    mode.ProcessData(data.data(), data.data(), data.size());
    benchmark::DoNotOptimize(data.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data_size));
}

template <class E, class... Extra>
void register_peer(const char* name, std::size_t key_size, Extra... extra) {
  const std::vector<std::uint8_t> key = key_bytes(key_size);
  // The benchmark runs more than once: the cipher lives as long as the registration.
  auto cipher = std::make_shared<E>(key.data(), key.size(), extra...);
  benchmark::RegisterBenchmark((std::string("Catalogue/CryptoPP_") + name + "-cbc").c_str(),
                               [cipher](benchmark::State& state) { cryptopp_cbc(state, *cipher); });
}

void register_catalogue() {
  using namespace CryptoPP;
  for (const rpc::CipherListEntry& entry : rpc::CipherList()) {
    const std::string name(rpc::DefaultCipherName(entry.cipher_class->ClassName()));
    benchmark::RegisterBenchmark(("Catalogue/" + name + "_ChainedXor").c_str(), ours_listed, entry.create);
    if (name == "Gost") register_peer<GOST::Encryption>("GOST", 32);
    if (name == "IDEA") register_peer<IDEA::Encryption>("IDEA", 16);
    if (name == "SAFER_SK128") register_peer<SAFER_SK::Encryption>("SAFER-SK128", 16, 10u);
    if (name == "3Way") register_peer<ThreeWay::Encryption>("3-Way", 12);
    if (name == "Shark") register_peer<SHARK::Encryption>("SHARK", 16);
    if (name == "Square") register_peer<Square::Encryption>("Square", 16);
    if (name == "Cast128") register_peer<CAST128::Encryption>("CAST-128", 16);
    if (name == "Cast256") register_peer<CAST256::Encryption>("CAST-256", 32);
    if (name == "Mars") register_peer<MARS::Encryption>("MARS", 32);
    if (name == "RC2") register_peer<RC2::Encryption>("RC2", 32, 1024u);
    if (name == "RC5") register_peer<RC5::Encryption>("RC5", 32, 12u);
    if (name == "RC6") register_peer<RC6::Encryption>("RC6", 32);
    if (name == "Skipjack") register_peer<SKIPJACK::Encryption>("Skipjack", 10);
  }
  benchmark::RegisterBenchmark("Init/FROG", ours_init, &rpc::NewCipher<rpc::TROCipher_FROG>, 16);
  benchmark::RegisterBenchmark("Init/Blowfish", ours_init, &rpc::NewCipher<rpc::TROCipher_Blowfish>, 16);
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  register_catalogue();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
