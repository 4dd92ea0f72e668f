// Behaviour of the catalogue classes beyond their blocks: round and cycle counts with their
// bounds, the SAFER version chosen by key length, and the keystream ciphers' restart.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "crypto/ciphers/cipher_rc.h"
#include "crypto/ciphers/cipher_safer.h"
#include "crypto/ciphers/cipher_sapphire.h"
#include "crypto/ciphers/cipher_tea.h"
#include "crypto/ciphers/cipher_test_support.h"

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
}

}  // namespace
}  // namespace rpc
