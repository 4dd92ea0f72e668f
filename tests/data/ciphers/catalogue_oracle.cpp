// Prints block vectors of the catalogue ciphers from independent implementations: Crypto++,
// Botan (MISTY1) and LibTomCrypt (Skipjack). Built and run by gen_catalogue_vectors.py; not
// part of the build. Each line: CIPHER KEY IN OUT, hexadecimal in the library's byte order.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <botan/block_cipher.h>
#include <cryptopp/3way.h>
#include <cryptopp/arc4.h>
#include <cryptopp/cast.h>
#include <cryptopp/gost.h>
#include <cryptopp/idea.h>
#include <cryptopp/mars.h>
#include <cryptopp/rc2.h>
#include <cryptopp/rc5.h>
#include <cryptopp/rc6.h>
#include <cryptopp/safer.h>
#include <cryptopp/shark.h>
#include <cryptopp/square.h>
#include <tomcrypt.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

static std::mt19937 rng(20240601);

static Bytes random_bytes(std::size_t n) {
  Bytes b(n);
  for (auto& x : b) x = std::uint8_t(rng());
  return b;
}

static std::string hex(const Bytes& b) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (auto x : b) {
    s += d[x >> 4];
    s += d[x & 15];
  }
  return s;
}

static void print(const char* name, const Bytes& key, const Bytes& in, const Bytes& out) {
  std::printf("%s %s %s %s\n", name, hex(key).c_str(), hex(in).c_str(), hex(out).c_str());
}

// A Crypto++ encryption object over `len`-byte keys (extra constructor arguments in `make`).
template <class Make>
static void cryptopp_cases(const char* name, std::size_t block, std::initializer_list<std::size_t> key_lengths,
                           int per_length, Make make) {
  for (std::size_t len : key_lengths)
    for (int i = 0; i < per_length; ++i) {
      Bytes key = random_bytes(len), in = random_bytes(block), out(block);
      auto e = make(key);
      e.ProcessBlock(in.data(), out.data());
      print(name, key, in, out);
    }
}

// The same after reversing the bytes of each 4-byte word of key, input and output: 3-Way
// reads its words little-endian in this library, Crypto++ big-endian.
static Bytes swap_words(Bytes b) {
  for (std::size_t i = 0; i + 4 <= b.size(); i += 4) {
    std::swap(b[i], b[i + 3]);
    std::swap(b[i + 1], b[i + 2]);
  }
  return b;
}

int main() {
  using namespace CryptoPP;
  cryptopp_cases("Gost", 8, {32}, 4, [](const Bytes& k) { return GOST::Encryption(k.data(), k.size()); });
  cryptopp_cases("IDEA", 8, {16}, 4, [](const Bytes& k) { return IDEA::Encryption(k.data(), k.size()); });
  // The 40-bit versions run the 64-bit schedule on the key followed by three zero bytes.
  for (int i = 0; i < 3; ++i) {
    Bytes key = random_bytes(5), padded = key, in = random_bytes(8), out(8);
    padded.resize(8);
    SAFER_K::Encryption(padded.data(), 8, 5).ProcessBlock(in.data(), out.data());
    print("SAFER_K40", key, in, out);
    SAFER_SK::Encryption(padded.data(), 8, 5).ProcessBlock(in.data(), out.data());
    print("SAFER_SK40", key, in, out);
  }
  cryptopp_cases("SAFER_K64", 8, {8}, 3, [](const Bytes& k) { return SAFER_K::Encryption(k.data(), 8, 6); });
  cryptopp_cases("SAFER_SK64", 8, {8}, 3, [](const Bytes& k) { return SAFER_SK::Encryption(k.data(), 8, 6); });
  cryptopp_cases("SAFER_K128", 8, {16}, 3, [](const Bytes& k) { return SAFER_K::Encryption(k.data(), 16, 10); });
  cryptopp_cases("SAFER_SK128", 8, {16}, 3, [](const Bytes& k) { return SAFER_SK::Encryption(k.data(), 16, 10); });
  for (int i = 0; i < 4; ++i) {
    Bytes key = random_bytes(12), in = random_bytes(12), out(12);
    const Bytes k = swap_words(key), x = swap_words(in);
    ThreeWay::Encryption(k.data(), 12).ProcessBlock(x.data(), out.data());
    print("3Way", key, in, swap_words(out));
  }
  cryptopp_cases("Shark", 8, {16}, 4, [](const Bytes& k) { return SHARK::Encryption(k.data(), k.size()); });
  cryptopp_cases("Square", 16, {16}, 4, [](const Bytes& k) { return Square::Encryption(k.data(), k.size()); });
  cryptopp_cases("Cast128", 8, {5, 10, 11, 16}, 2, [](const Bytes& k) { return CAST128::Encryption(k.data(), k.size()); });
  cryptopp_cases("Cast256", 16, {16, 20, 24, 28, 32}, 2,
                 [](const Bytes& k) { return CAST256::Encryption(k.data(), k.size()); });
  cryptopp_cases("Mars", 16, {16, 24, 32, 40, 48, 56}, 2, [](const Bytes& k) { return MARS::Encryption(k.data(), k.size()); });
  cryptopp_cases("RC2", 8, {1, 5, 16, 64, 128}, 2, [](const Bytes& k) { return RC2::Encryption(k.data(), k.size(), 1024); });
  cryptopp_cases("RC5", 8, {1, 7, 16, 32, 255}, 2, [](const Bytes& k) { return RC5::Encryption(k.data(), k.size(), 12); });
  cryptopp_cases("RC6", 16, {16, 24, 32}, 2, [](const Bytes& k) { return RC6::Encryption(k.data(), k.size()); });
  // RC4: 48 bytes as three blocks; first the classic example (key and text 0123456789ABCDEF,
  // which starts 75B7878099E0C596), padded with zero bytes.
  for (std::size_t len : {0, 1, 5, 16, 256}) {
    Bytes key = random_bytes(len), in = random_bytes(48), out(48);
    if (len == 0) {
      key = in = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
      in.resize(48);
    }
    Weak::ARC4(key.data(), key.size()).ProcessData(out.data(), in.data(), in.size());
    print("RC4", key, in, out);
  }

  // Skipjack: LibTomCrypt, which keeps the byte order of the published example.
  for (int i = 0; i < 4; ++i) {
    Bytes key = random_bytes(10), in = random_bytes(8), out(8);
    symmetric_key sk;
    if (skipjack_setup(key.data(), 10, 0, &sk) != CRYPT_OK || skipjack_ecb_encrypt(in.data(), out.data(), &sk) != CRYPT_OK)
      return 1;
    print("Skipjack", key, in, out);
  }

  // MISTY1: Botan.
  for (int i = 0; i < 4; ++i) {
    Bytes key = random_bytes(16), in = random_bytes(8), out(8);
    auto misty = Botan::BlockCipher::create_or_throw("MISTY1");
    misty->set_key(key.data(), key.size());
    misty->encrypt_n(in.data(), out.data(), 1);
    print("Misty", key, in, out);
  }
  return 0;
}
