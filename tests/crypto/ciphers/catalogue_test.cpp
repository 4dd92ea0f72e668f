// Behaviour of the catalogue classes beyond their blocks: round and cycle counts with their
// bounds, the SAFER version chosen by key length, and the keystream ciphers' restart.
#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <sstream>
#include <vector>

#include "crypto/ciphers/cipher_q128.h"
#include "crypto/ciphers/cipher_rc.h"
#include "crypto/ciphers/cipher_safer.h"
#include "crypto/ciphers/cipher_sapphire.h"
#include "crypto/ciphers/cipher_scop.h"
#include "crypto/ciphers/cipher_tea.h"
#include "crypto/ciphers/cipher_test_support.h"
#include "support/vector_file.h"

namespace rpc {
namespace {

using test::to_hex;

std::vector<std::uint8_t> counting(std::size_t n, std::uint8_t first = 0) {
  std::vector<std::uint8_t> v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}

// The encryption of one block under `key` with the given count set before Init.
template <class C, class Set>
std::string block_with(Set set, std::size_t key_size) {
  auto cipher = make_ref<C>();
  set(*cipher);
  cipher->Init(counting(key_size, 3), std::vector<std::uint8_t>(cipher->BlockSize(), 0));
  std::vector<std::uint8_t> block = counting(cipher->BlockSize(), 0x80);
  cipher->EncryptBlock(block);
  return to_hex(block);
}

TEST(CatalogueCounts, CyclesAndRoundsStayWithinTheirBounds) {
  // TEA: 16 cycles by default; counts outside 16..32 move to the nearer bound.
  auto tea = make_ref<TROCipher_TEAN>();
  EXPECT_EQ(tea->Cycles(), 16);
  for (auto [asked, got] : {std::pair{5, 16}, {16, 16}, {24, 24}, {32, 32}, {33, 32}, {-4, 16}}) {
    tea->SetCycles(asked);
    EXPECT_EQ(tea->Cycles(), got) << asked;
  }
  auto cycles = [](int n) { return [n](TROCipher_TEA& c) { c.SetCycles(n); }; };
  EXPECT_EQ((block_with<TROCipher_TEA>(cycles(7), 16)), (block_with<TROCipher_TEA>(cycles(16), 16)));
  EXPECT_EQ((block_with<TROCipher_TEA>(cycles(99), 16)), (block_with<TROCipher_TEA>(cycles(32), 16)));
  EXPECT_NE((block_with<TROCipher_TEA>(cycles(17), 16)), (block_with<TROCipher_TEA>(cycles(16), 16)));

  // RC5: 12 rounds by default, 8..16 allowed, anything else becomes 12.
  auto rc5 = make_ref<TROCipher_RC5>();
  EXPECT_EQ(rc5->Rounds(), 12);
  for (auto [asked, got] : {std::pair{8, 8}, {16, 16}, {7, 12}, {17, 12}, {0, 12}}) {
    rc5->SetRounds(asked);
    EXPECT_EQ(rc5->Rounds(), got) << asked;
  }
  auto rounds5 = [](int n) { return [n](TROCipher_RC5& c) { c.SetRounds(n); }; };
  EXPECT_EQ((block_with<TROCipher_RC5>(rounds5(20), 16)), (block_with<TROCipher_RC5>(rounds5(12), 16)));
  EXPECT_NE((block_with<TROCipher_RC5>(rounds5(16), 16)), (block_with<TROCipher_RC5>(rounds5(12), 16)));

  // RC6: 20 rounds by default, 16..24 allowed, anything else becomes 20.
  auto rc6 = make_ref<TROCipher_RC6>();
  EXPECT_EQ(rc6->Rounds(), 20);
  for (auto [asked, got] : {std::pair{16, 16}, {24, 24}, {15, 20}, {25, 20}}) {
    rc6->SetRounds(asked);
    EXPECT_EQ(rc6->Rounds(), got) << asked;
  }
  auto rounds6 = [](int n) { return [n](TROCipher_RC6& c) { c.SetRounds(n); }; };
  EXPECT_EQ((block_with<TROCipher_RC6>(rounds6(40), 32)), (block_with<TROCipher_RC6>(rounds6(20), 32)));
  EXPECT_NE((block_with<TROCipher_RC6>(rounds6(24), 32)), (block_with<TROCipher_RC6>(rounds6(20), 32)));
}

// A count changed after Init leaves the current key's blocks alone until the next Init.
TEST(CatalogueCounts, ChangeTakesEffectWithTheNextInit) {
  auto rc5 = make_ref<TROCipher_RC5>();
  rc5->Init(counting(16), {});
  std::vector<std::uint8_t> before = counting(8), after = counting(8);
  rc5->EncryptBlock(before);
  rc5->SetRounds(16);
  rc5->EncryptBlock(after);
  EXPECT_EQ(before, after);
  rc5->DecryptBlock(after);
  EXPECT_EQ(after, counting(8));
}

// The SAFER base class runs SK-40 for keys up to 5 bytes, SK-64 up to 8, SK-128 above.
TEST(CatalogueSafer, BaseChoosesVersionByKeyLength) {
  auto check = [](std::size_t key_size, RefPtr<TROCipher_SAFER> fixed, int rounds) {
    SCOPED_TRACE(key_size);
    auto chooser = make_ref<TROCipher_SAFER>();
    chooser->Init(counting(key_size, 9), {});
    fixed->Init(counting(key_size, 9), {});
    EXPECT_EQ(chooser->Rounds(), rounds);
    EXPECT_EQ(to_hex(chooser->InitVector()), to_hex(fixed->InitVector()));
  };
  check(0, make_ref<TROCipher_SAFER_SK40>(), 5);
  check(5, make_ref<TROCipher_SAFER_SK40>(), 5);
  check(6, make_ref<TROCipher_SAFER_SK64>(), 6);
  check(8, make_ref<TROCipher_SAFER_SK64>(), 6);
  check(9, make_ref<TROCipher_SAFER_SK128>(), 10);
  check(16, make_ref<TROCipher_SAFER_SK128>(), 10);
}

// A keystream block operation XORs the next keystream bytes, the same both ways; the stream
// goes on from block to block and restarts where Init left it on ResetFeedback.
template <class C>
void check_keystream(std::size_t key_size) {
  auto cipher = make_ref<C>();
  const std::size_t b = cipher->BlockSize();
  cipher->Init(counting(key_size, 1), std::vector<std::uint8_t>(b, 0));
  std::vector<std::uint8_t> first(b, 0), second(b, 0);
  cipher->EncryptBlock(first);
  cipher->EncryptBlock(second);
  EXPECT_NE(first, second);
  cipher->ResetFeedback();
  std::vector<std::uint8_t> data = counting(b, 0x40), expected = data;
  for (std::size_t i = 0; i < b; ++i) expected[i] ^= first[i];
  cipher->DecryptBlock(data);
  EXPECT_EQ(data, expected);
  cipher->DecryptBlock(data);
  for (std::size_t i = 0; i < b; ++i) expected[i] ^= second[i];
  EXPECT_EQ(data, expected);
}

TEST(CatalogueKeystream, BlocksTakeTheStreamInTurnAndRestart) {
  check_keystream<TROCipher_RC4>(16);
  check_keystream<TROCipher_Sapphire>(16);
  check_keystream<TROCipher_Sapphire>(1024);
  check_keystream<TROCipher_SCOP>(2);
  check_keystream<TROCipher_SCOP>(48);
}

// SCOP's first 1024 keystream words for keys of several lengths: the first four, and all of
// them XORed together (the authors' demo program prints that XOR as its self-test). With a
// vector given, zero data encrypts to the keystream from its first word.
TEST(CatalogueScop, KeystreamOfTheFirstThousandWords) {
  struct Case {
    const char* key;
    std::uint32_t first[4];
    std::uint32_t xor_all;
  };
  const Case cases[] = {
      {"000102030405060708090a0b0c0d0e0f", {0x195f5dce, 0x419d3b3d, 0x35616cf0, 0x6df6a3c3}, 0xf4db7f3f},
      {"1234", {0x54bee49f, 0xd21468f2, 0xf0ac38e6, 0x815d057f}, 0xfe6382ea},
      {"53434f502074657374206b6579", {0x3dd087dd, 0x12a952cc, 0x592d7a80, 0x2ea4a709}, 0x0148edf9},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f",
       {0x0b66eee2, 0x9316e462, 0x7cc1314a, 0xe0939a94},
       0xeba54b32},
      {"303132333435363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f505152535455565758595a5b5c5d5e5f",
       {0x86475ddc, 0x58f7705e, 0x2cffb784, 0x55770f7e},
       0x534f21b7},
  };
  auto scop = make_ref<TROCipher_SCOP>();
  scop->SetMode(cmECB);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    scop->Init(test::from_hex(c.key), std::vector<std::uint8_t>(scop->BlockSize(), 0));
    std::vector<std::uint8_t> stream(4 * 1024, 0);
    scop->EncryptBuffer(stream.data(), stream.data(), stream.size());
    std::uint32_t xor_all = 0;
    for (std::size_t w = 0; w < 1024; ++w) {
      const std::uint8_t* p = stream.data() + 4 * w;
      const std::uint32_t word = p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
      if (w < 4) {
        EXPECT_EQ(word, c.first[w]) << w;
      }
      xor_all ^= word;
    }
    EXPECT_EQ(xor_all, c.xor_all);
  }
  // Without a vector, Init spends the first 128 keystream bytes on encrypting 0xFF bytes.
  scop->Init(test::from_hex(cases[0].key), {});
  EXPECT_EQ(to_hex(scop->InitVector()),
            "31A2A0E6C2C462BE0F939ECA3C5C099241F28672A7DFF2A2DE5D8D84594667501FB44F2175C34482AB33C266002AC739"
            "CFF4B0687D28E3A55F1E609E61ABD4FDC74519A978D3105F7BAF256AF105A02CB159732D59D22CBA8D8FA918B6494A76"
            "9BD3A104A74D558465228158A1CD437741A7C63C9D44C9955F660ADC4F2CD6DA");
}

// The key expansion sums pairs of neighbouring key bytes: one byte is refused like none,
// and leaves the cipher unkeyed.
TEST(CatalogueScop, KeysShorterThanTwoBytesAreRefused) {
  auto scop = make_ref<TROCipher_SCOP>();
  for (std::size_t size : {0, 1}) {
    SCOPED_TRACE(size);
    scop->Init(counting(16), {});
    try {
      scop->Init(counting(size, 0x61), {});
      ADD_FAILURE() << "no error";
    } catch (const EROCipherException& e) {
      EXPECT_EQ(e.ErrorCode(), cipher_error_key_size);
      EXPECT_EQ(std::string(e.what()), "TROCipher_SCOP needs a key of at least 2 bytes");
    }
    EXPECT_FALSE(scop->Initialized());
  }
}

// The fixed table is the one the designer printed, every word of it.
TEST(CatalogueQ128, TableIsTheDesignersTable) {
  std::ifstream file(test::test_data_dir() / "ciphers" / "q128_table.txt");
  ASSERT_TRUE(file) << "ciphers/q128_table.txt not found";
  const std::span<const std::uint32_t, 1024> table = TROCipher_Q128::Table();
  std::size_t rows = 0;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::size_t start = 0;
    char colon = 0;
    in >> start >> colon;
    ASSERT_TRUE(in && colon == ':' && start == 8 * rows && start < 1024) << line;
    for (std::size_t n = 0; n < 8; ++n) {
      std::uint32_t word = 0;
      ASSERT_TRUE(in >> std::hex >> word) << line;
      in >> std::dec;
      EXPECT_EQ(table[start + n], word) << "word " << start + n;
    }
    ++rows;
  }
  EXPECT_EQ(rows, 128u);
}

}  // namespace
}  // namespace rpc
