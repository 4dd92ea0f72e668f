// The ciphers against vectors from independent implementations (vector files, each with its
// source), and the library's own departures shown against the published algorithms.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "crypto/ciphers/cipher.h"
#include "crypto/ciphers/cipher_des.h"
#include "crypto/ciphers/cipher_diamond2.h"
#include "crypto/ciphers/cipher_registry.h"
#include "crypto/ciphers/cipher_rijndael.h"
#include "crypto/ciphers/cipher_test_support.h"
#include "crypto/ciphers/cipher_twofish.h"
#include "support/vector_file.h"

namespace rpc {
namespace {

using test::read_vector_file;
using test::to_hex;
using test::VectorCase;

// The only difference to the library's classes is the one rule each departs in.
class PublishedTwofish : public TROCipher_Twofish {
public:
  PublishedTwofish() : TROCipher_Twofish(OddSubkeyRule::published) {}
};
class StandardRijndael : public TROCipher_Rijndael {
public:
  StandardRijndael() : TROCipher_Rijndael(LongKeySchedule::published) {}
};

RefPtr<TROCipher> library_cipher(const VectorCase& v) {
  const CipherListEntry* entry = FindCipher("TROCipher_" + v.text("Cipher"));
  if (!entry) v.fail("no cipher " + v.text("Cipher"));
  return entry->create();
}

// Keys the cipher, checks the vector when the case has one, and the block both ways.
void check_block(TROCipher& cipher, const VectorCase& v) {
  SCOPED_TRACE(v.location());
  cipher.Init(v.bytes("Key"), {});
  if (v.has("IV")) {
    EXPECT_EQ(to_hex(cipher.InitVector()), v.text("IV"));
  }
  if (!v.has("In")) return;
  std::vector<std::uint8_t> block = v.bytes("In");
  ASSERT_EQ(block.size(), cipher.BlockSize());
  cipher.EncryptBlock(block);
  EXPECT_EQ(to_hex(block), v.text("Out"));
  cipher.DecryptBlock(block);
  EXPECT_EQ(to_hex(block), v.text("In"));
}

const test::VectorKeys block_keys{{"Cipher", "Key"}, {"In", "Out", "IV"}};

TEST(CipherVectors, StandardAlgorithmsAgreeWithReferences) {
  for (const char* file : {"ciphers/rijndael.vec", "ciphers/blowfish.vec", "ciphers/des.vec"})
    for (const VectorCase& v : read_vector_file(file, block_keys)) check_block(*library_cipher(v), v);
}

TEST(CipherVectors, DesLanesAgreeWithTheirConstructionFromDes) {
  for (const VectorCase& v : read_vector_file("ciphers/des_lanes.vec", block_keys))
    check_block(*library_cipher(v), v);
}

// DESX: RSA's whitening around DES, with the post-whitening key derived from the two others.
TEST(CipherVectors, DesxWhitening) {
  for (const VectorCase& v : read_vector_file("ciphers/desx.vec", {{"Cipher", "Key", "Post", "In", "Out"}, {}})) {
    SCOPED_TRACE(v.location());
    const std::vector<std::uint8_t> key = v.bytes("Key");
    std::uint8_t post[8];
    TROCipher_DESX::DerivePostWhitening(key.data(), key.data() + 8, post);
    EXPECT_EQ(to_hex(post), v.text("Post"));
    auto cipher = make_ref<TROCipher_DESX>();
    check_block(*cipher, v);
  }
}

// Diamond2 at any round count: the class's own algorithm with a context sized for it.
class Diamond2Rounds : public TROCipher_Diamond2 {
public:
  Diamond2Rounds(std::int32_t block, int rounds)
      : TROCipher_Diamond2({.block = block, .key = 256, .context = rounds * block * 512}, rounds) {}
};

// The registered classes at their own round counts (10, Lite 8), the same algorithm at the
// designer's other counts; whole blocks in cmECB, both directions.
TEST(CipherVectors, Diamond2FollowsThePublishedCipher) {
  for (const VectorCase& v : read_vector_file("ciphers/diamond2.vec", {{"Cipher", "Rounds", "Key", "In", "Out"}, {}})) {
    SCOPED_TRACE(v.location());
    RefPtr<TROCipher> cipher = library_cipher(v);
    const int rounds = int(v.number("Rounds"));
    if (dynamic_cast<TROCipher_Diamond2&>(*cipher).Rounds() != rounds)
      cipher = RefPtr<TROCipher>(make_ref<Diamond2Rounds>(cipher->Sizes().block, rounds));
    cipher->SetMode(cmECB);
    cipher->Init(v.bytes("Key"), {});
    std::vector<std::uint8_t> data = v.bytes("In");
    cipher->EncryptBuffer(data.data(), data.data(), data.size());
    EXPECT_EQ(to_hex(data), v.text("Out"));
    cipher->DecryptBuffer(data.data(), data.data(), data.size());
    EXPECT_EQ(to_hex(data), v.text("In"));
  }
}

// Swapping the one rule where each class departs gives the published algorithm exactly.
TEST(CipherVectors, PublishedRulesReproduceStandardVectors) {
  for (const VectorCase& v : read_vector_file("ciphers/twofish_published.vec", block_keys))
    check_block(*make_ref<PublishedTwofish>(), v);
  for (const VectorCase& v : read_vector_file("ciphers/rijndael_standard_256.vec", block_keys))
    check_block(*make_ref<StandardRijndael>(), v);
  // Keys of up to 24 bytes never reach the departure.
  for (const VectorCase& v : read_vector_file("ciphers/rijndael.vec", block_keys))
    check_block(*make_ref<StandardRijndael>(), v);
}

TEST(CipherVectors, LibraryDeparturesGiveTheirOwnValues) {
  const auto cases = read_vector_file("ciphers/library.vec", {{"Cipher", "Key"}, {"In", "Out", "IV", "Published"}});
  for (const VectorCase& v : cases) {
    check_block(*library_cipher(v), v);
    if (v.has("Published")) {
      auto published = make_ref<PublishedTwofish>();
      published->Init(v.bytes("Key"), {});
      std::vector<std::uint8_t> block = v.bytes("In");
      published->EncryptBlock(block);
      EXPECT_EQ(to_hex(block), v.text("Published")) << v.location();
    }
  }
  // 32-byte keys: the library's schedule is not AES-256's.
  auto standard = make_ref<StandardRijndael>();
  standard->Init(test::from_hex("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"), {});
  EXPECT_EQ(to_hex(standard->InitVector()), "E999E41D4CA770DA5387117B5D8F57EE");
}

// Rijndael runs on the processor's AES instructions where there are any; the portable tables
// must give the same results.
TEST(CipherVectors, RijndaelTablesAgreeWithProcessorAes) {
  struct Restore {
    ~Restore() { TROCipher_Rijndael::SetProcessorAesAllowed(true); }
  } restore;
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "processor AES where available" : "portable tables");
    TROCipher_Rijndael::SetProcessorAesAllowed(allowed);
    auto probe = make_ref<TROCipher_Rijndael>();
    probe->Init({}, {});
    EXPECT_EQ(probe->UsesProcessorAes(), allowed && TROCipher_Rijndael::ProcessorAesAvailable());
    for (const VectorCase& v : read_vector_file("ciphers/rijndael.vec", block_keys))
      check_block(*make_ref<TROCipher_Rijndael>(), v);
    for (const VectorCase& v : read_vector_file("ciphers/rijndael_standard_256.vec", block_keys))
      check_block(*make_ref<StandardRijndael>(), v);
    for (const VectorCase& v : read_vector_file("ciphers/library.vec", {{"Cipher", "Key"}, {"In", "Out", "IV", "Published"}}))
      if (v.text("Cipher") == "Rijndael") check_block(*make_ref<TROCipher_Rijndael>(), v);
  }
}

// Keys the cipher as the case says, encrypts In in its mode and decrypts Out again in place.
void check_mode_case(TROCipher& cipher, const VectorCase& v) {
  TROCipherMode mode{};
  ASSERT_TRUE(CipherModeFromName(v.text("Mode"), mode));
  cipher.SetMode(mode);
  cipher.Init(v.bytes("Key"), v.has("IV") ? v.bytes("IV") : std::vector<std::uint8_t>{});
  const std::vector<std::uint8_t> in = v.bytes("In");
  std::vector<std::uint8_t> out(in.size());
  cipher.EncryptBuffer(in.data(), out.data(), in.size());
  const bool mac = v.text("Mode").ends_with("MAC");
  // A MAC mode writes nothing: the output buffer keeps what it held.
  EXPECT_EQ(to_hex(out), mac ? std::string(2 * in.size(), '0') : v.text("Out"));
  if (v.has("Feedback")) {
    EXPECT_EQ(to_hex(cipher.Feedback()), v.text("Feedback"));
  }
  cipher.ResetFeedback();
  std::vector<std::uint8_t> back = v.bytes("Out");
  cipher.DecryptBuffer(back.data(), back.data(), back.size());
  if (!mac) {
    EXPECT_EQ(to_hex(back), v.text("In"));
  }
}

// Every mode over Rijndael, Blowfish and the 24-byte DES lanes, with and without a given vector,
// for empty data, one byte, one block and blocks with a tail.
TEST(CipherVectors, ChainingModes) {
  const auto cases =
      read_vector_file("ciphers/modes.vec", {{"Cipher", "Mode", "Key", "In", "Out", "Feedback"}, {"IV"}});
  for (const VectorCase& v : cases) {
    SCOPED_TRACE(v.location());
    check_mode_case(*library_cipher(v), v);
  }
}

// Runs of many blocks go through the multi-block entry, which the AES instructions take eight
// blocks at a time: against OpenSSL where the modes are standard, then every mode on both paths
// alike, in one call, in pieces and in place.
TEST(CipherVectors, LongRunsAgreeWithReferencesOnBothRijndaelPaths) {
  struct Restore {
    ~Restore() { TROCipher_Rijndael::SetProcessorAesAllowed(true); }
  } restore;
  const auto cases = read_vector_file("ciphers/aes256_long_modes.vec", {{"Mode", "Key", "In", "Out"}, {"IV", "Feedback"}});
  std::vector<std::string> results[2];
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "processor AES where available" : "portable tables");
    TROCipher_Rijndael::SetProcessorAesAllowed(allowed);
    for (const VectorCase& v : cases) {
      SCOPED_TRACE(v.location());
      check_mode_case(*make_ref<StandardRijndael>(), v);
    }

    // Every mode over 1000 bytes (62 blocks and a tail) with the library's own key schedule.
    std::vector<std::uint8_t> plain(1000);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = std::uint8_t(i * 151 + 7);
    for (int m = cmChainedXor; m <= cmCFB8MAC; ++m) {
      SCOPED_TRACE(CipherModeName(TROCipherMode(m)));
      const std::size_t size = m == cmECB ? 992 : plain.size();
      auto cipher = make_ref<TROCipher_Rijndael>();
      cipher->SetMode(TROCipherMode(m));
      cipher->Init(test::from_hex("0F1E2D3C4B5A69788796A5B4C3D2E1F00112233445566778899AABBCCDDEEFF"), {});
      ASSERT_EQ(cipher->UsesProcessorAes(), allowed && TROCipher_Rijndael::ProcessorAesAvailable());
      std::vector<std::uint8_t> coded(size);
      cipher->EncryptBuffer(plain.data(), coded.data(), size);
      results[allowed].push_back(to_hex(coded) + "/" + to_hex(cipher->Feedback()));
      // Decrypted in place, in two calls that meet on a block boundary, not a multiple of eight.
      cipher->ResetFeedback();
      std::vector<std::uint8_t> back = coded;
      cipher->DecryptBuffer(back.data(), back.data(), 16 * 11);
      cipher->DecryptBuffer(back.data() + 16 * 11, back.data() + 16 * 11, size - 16 * 11);
      results[allowed].push_back(to_hex(cipher->Feedback()));
      if (m != cmChainedXorMAC && m != cmCBCMAC && m != cmCFB8MAC) {
        EXPECT_TRUE(std::equal(back.begin(), back.end(), plain.begin()));
      }
    }
  }
  EXPECT_EQ(results[0], results[1]);
}

TEST(CipherVectors, PassPhraseKeysAreRepeatable) {
  auto a = CreateCipher<TROCipher_Rijndael>("broadcast playout");
  auto b = CreateCipher<TROCipher_Rijndael>("broadcast playout");
  auto c = CreateCipher<TROCipher_Rijndael>("broadcast playouT");
  EXPECT_TRUE(a->HasFlag(TROCipher::flag_keyed_from_pass_phrase));
  EXPECT_TRUE(a->Initialized());
  EXPECT_EQ(to_hex(a->InitVector()), to_hex(b->InitVector()));
  EXPECT_NE(to_hex(a->InitVector()), to_hex(c->InitVector()));
  // The key is the RIPEMD-256 digest of the phrase: the same as giving those bytes to Init.
  EXPECT_EQ(a->HashClass().ClassName(), "TROHash_RipeMD256");
  auto hash = CreateHash(a->HashClass());
  const std::vector<std::uint8_t> digest = hash->Calculate("broadcast playout");
  auto raw = make_ref<TROCipher_Rijndael>();
  raw->Init(digest, {});
  EXPECT_EQ(to_hex(a->InitVector()), to_hex(raw->InitVector()));
  // ... which no longer sits in the cipher's hash object.
  EXPECT_NE(to_hex(a->Hash()->Digest()), to_hex(digest));
  // A cipher keyed by Init is not keyed from a phrase.
  EXPECT_FALSE(raw->HasFlag(TROCipher::flag_keyed_from_pass_phrase));
}

}  // namespace
}  // namespace rpc
