// Every class of the cipher list: its listed name, note and sizes, and in every chaining mode
// a round trip of empty, one-byte, one-block, one-block-plus-one and 4097-byte buffers.
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "crypto/ciphers/cipher_registry.h"
#include "crypto/ciphers/cipher_test_support.h"
#include "crypto/ciphers/cipher_texts.h"

namespace rpc {

// Test names and failure reports show the listed name, not the entry's bytes.
void PrintTo(const CipherListEntry& entry, std::ostream* os) { *os << entry.listed; }

namespace {

using test::to_hex;

struct CatalogueEntry {
  const char* class_name;
  const char* listed;
  CipherSizes sizes;
};

// The catalogue, in its order.
const CatalogueEntry catalogue[] = {
    {"TROCipher_Gost", "Gost=", {8, 32, 32}},
    {"TROCipher_Blowfish", "Blowfish=", {8, 56, 4168}},
    {"TROCipher_IDEA", "IDEA=free for non-commercial", {8, 16, 208}},
    {"TROCipher_SAFER_K40", "SAFER-K40=", {8, 5, 768}},
    {"TROCipher_SAFER_SK40", "SAFER-SK40=Keyscheduling", {8, 5, 768}},
    {"TROCipher_SAFER_K64", "SAFER-K64=", {8, 8, 768}},
    {"TROCipher_SAFER_SK64", "SAFER-SK64=Keyscheduling", {8, 8, 768}},
    {"TROCipher_SAFER_K128", "SAFER-K128=", {8, 16, 768}},
    {"TROCipher_SAFER_SK128", "SAFER-SK128=Keyscheduling", {8, 16, 768}},
    {"TROCipher_TEA", "TEA=", {8, 16, 32}},
    {"TROCipher_TEAN", "TEA extended=", {8, 16, 32}},
    {"TROCipher_SCOP", "SCOP=", {128, 48, 3104}},
    {"TROCipher_Q128", "Q128=", {16, 16, 256}},
    {"TROCipher_3Way", "3Way=", {12, 12, 120}},
    {"TROCipher_Twofish", "Twofish=", {16, 32, 4256}},
    {"TROCipher_Shark", "Shark=", {8, 16, 112}},
    {"TROCipher_Square", "Square=", {16, 16, 288}},
    {"TROCipher_Cast128", "Cast 128=", {8, 16, 128}},
    {"TROCipher_Cast256", "Cast 256=Patented", {16, 32, 384}},
    {"TROCipher_Mars", "Mars=Patented", {16, 156, 160}},
    {"TROCipher_Misty", "Misty 1=free for non-commercial", {8, 16, 128}},
    {"TROCipher_RC2", "RC2=", {8, 128, 128}},
    {"TROCipher_RC4", "RC4=Patented by RSA", {16, 256, 512}},
    {"TROCipher_RC5", "RC5=Patented by RSA", {8, 256, 136}},
    {"TROCipher_RC6", "RC6=Patented by RSA", {16, 256, 272}},
    {"TROCipher_FROG", "FROG=", {32, 125, 5120}},
    {"TROCipher_Rijndael", "Rijndael=", {16, 32, 480}},
    {"TROCipher_Skipjack", "Skipjack=", {8, 10, 2560}},
    {"TROCipher_1DES", "DES Single 8byte=", {8, 8, 256}},
    {"TROCipher_2DES", "DES Double 8byte=", {8, 16, 512}},
    {"TROCipher_3DES", "DES Triple 8byte=", {8, 24, 768}},
    {"TROCipher_2DDES", "DES Double 16byte=", {16, 16, 512}},
    {"TROCipher_3DDES", "DES Triple 16byte=", {16, 24, 768}},
    {"TROCipher_3TDES", "DES Triple 24byte=", {24, 24, 768}},
    {"TROCipher_DESX", "DESX=DESX is a registered trademark of RSA Data Security, Inc.", {8, 16, 272}},
    {"TROCipher_NewDES", "NewDES=", {8, 15, 120}},
    // The context of the Diamond2 classes is theirs to choose: a substitution and its inverse
    // per round and byte.
    {"TROCipher_Diamond2", "Diamond II=", {16, 256, 10 * 16 * 512}},
    {"TROCipher_Diamond2Lite", "Diamond II Lite=", {8, 256, 8 * 8 * 512}},
    {"TROCipher_Sapphire", "Sapphire II=", {32, 1024, 522}},
};

// Their key schedules take bytes from the key in turn: an empty key is refused. SCOP's sums
// pairs of neighbouring key bytes and needs two.
const std::map<std::string, std::size_t> refuse_empty_key = {
    {"TROCipher_Blowfish", 1}, {"TROCipher_Shark", 1},    {"TROCipher_RC2", 1},          {"TROCipher_RC4", 1},
    {"TROCipher_FROG", 1},     {"TROCipher_Diamond2", 1}, {"TROCipher_Diamond2Lite", 1}, {"TROCipher_SCOP", 2}};

std::vector<std::uint8_t> counting(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}

// The list as start-up leaves it, before any test registers or removes a class.
const std::vector<CipherListEntry> startup_list = CipherList();

TEST(CipherList, NamesNotesAndSizesAreTheCatalogue) {
  const std::vector<CipherListEntry>& list = startup_list;
  ASSERT_EQ(list.size(), std::size(catalogue));
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(catalogue[i].class_name);
    EXPECT_EQ(list[i].cipher_class->ClassName(), catalogue[i].class_name);
    EXPECT_EQ(list[i].listed, catalogue[i].listed);
    const CipherSizes made = list[i].create()->Sizes();
    for (const CipherSizes& s : {list[i].sizes, made}) {
      EXPECT_EQ(s.block, catalogue[i].sizes.block);
      EXPECT_EQ(s.key, catalogue[i].sizes.key);
      EXPECT_EQ(s.context, catalogue[i].sizes.context);
    }
  }
  // The SAFER base class chooses its version by key length and is not listed.
  EXPECT_EQ(FindCipher("TROCipher_SAFER"), nullptr);
}

class EveryCipher : public ::testing::TestWithParam<CipherListEntry> {
protected:
  RefPtr<TROCipher> keyed() {
    RefPtr<TROCipher> cipher = GetParam().create();
    cipher->Init(counting(cipher->KeySize(), 0x21), {});
    return cipher;
  }
};

TEST_P(EveryCipher, EveryModeRoundTripsEveryLength) {
  RefPtr<TROCipher> cipher = keyed();
  const std::size_t b = cipher->BlockSize();
  for (TROCipherMode mode : {cmChainedXor, cmCBC, cmCFB8, cmOFB8, cmECB, cmChainedXorMAC, cmCBCMAC, cmCFB8MAC}) {
    cipher->SetMode(mode);
    for (std::size_t length : {std::size_t(0), std::size_t(1), b, b + 1, std::size_t(4097)}) {
      SCOPED_TRACE("mode " + std::to_string(int(mode)) + ", " + std::to_string(length) + " bytes");
      const std::vector<std::uint8_t> plain = counting(length, 7);
      std::vector<std::uint8_t> data = plain;
      cipher->ResetFeedback();
      if (mode == cmECB && length % b != 0) {
        const std::string message = format(cipher_texts::ecb_partial_block, {cipher->ClassName(), length, b});
        try {
          cipher->EncryptBuffer(data.data(), data.data(), length);
          ADD_FAILURE() << "no error";
        } catch (const EROCipherException& e) {
          EXPECT_EQ(e.ErrorCode(), cipher_error_data_size);
          EXPECT_EQ(std::string(e.what()), message);
        }
        EXPECT_EQ(data, plain);
        continue;
      }
      cipher->EncryptBuffer(data.data(), data.data(), length);
      const std::string feedback = to_hex(cipher->Feedback());
      if (mode >= cmChainedXorMAC) {
        // Nothing is written; the same data gives the same feedback again.
        EXPECT_EQ(data, plain);
        cipher->ResetFeedback();
        cipher->EncryptBuffer(data.data(), data.data(), length);
        EXPECT_EQ(to_hex(cipher->Feedback()), feedback);
        continue;
      }
      if (length >= 8) {
        EXPECT_NE(data, plain);
      }
      // Coding is repeatable from the vector: every message restarts the chaining (and a
      // keystream).
      std::vector<std::uint8_t> again = plain;
      cipher->ResetFeedback();
      cipher->EncryptBuffer(again.data(), again.data(), length);
      EXPECT_EQ(again, data);
      cipher->ResetFeedback();
      cipher->DecryptBuffer(data.data(), data.data(), length);
      EXPECT_EQ(data, plain);
    }
  }
}

// Keys longer than the key size are cut; an empty key either works or is refused clearly.
TEST_P(EveryCipher, KeyLengthsAtTheEdges) {
  RefPtr<TROCipher> a = GetParam().create(), b = GetParam().create();
  const std::string name(a->ClassName());
  const std::vector<std::uint8_t> key = counting(a->KeySize() + 9, 0x41);
  a->Init(key, {});
  b->Init(std::span(key).first(a->KeySize()), {});
  EXPECT_EQ(to_hex(a->InitVector()), to_hex(b->InitVector()));

  const auto refused = refuse_empty_key.find(name);
  const bool refuses = refused != refuse_empty_key.end();
  try {
    a->Init({}, {});
    EXPECT_FALSE(refuses) << "an empty key was accepted";
    std::vector<std::uint8_t> data = counting(33, 1);
    a->EncryptBuffer(data.data(), data.data(), data.size());
    a->ResetFeedback();
    a->DecryptBuffer(data.data(), data.data(), data.size());
    EXPECT_EQ(data, counting(33, 1));
  } catch (const EROCipherException& e) {
    EXPECT_TRUE(refuses) << e.what();
    EXPECT_EQ(e.ErrorCode(), cipher_error_key_size);
    const std::size_t least = refuses ? refused->second : 1;
    EXPECT_EQ(std::string(e.what()), least == 1 ? name + " needs a key of at least one byte"
                                                : name + " needs a key of at least " + std::to_string(least) + " bytes");
    EXPECT_FALSE(a->Initialized());
  }
}

// Without a vector, Init encrypts one block of 0xFF bytes under the new key; a keystream
// cipher takes the first keystream block for it. Init with a vector leaves the keystream
// alone, so a second cipher keyed that way shows what the block should be.
TEST_P(EveryCipher, VectorWithoutIvIsEncryptedOnes) {
  RefPtr<TROCipher> cipher = keyed(), reference = GetParam().create();
  reference->Init(counting(cipher->KeySize(), 0x21), std::vector<std::uint8_t>(cipher->BlockSize(), 0));
  std::vector<std::uint8_t> ones(cipher->BlockSize(), 0xFF);
  reference->EncryptBlock(ones);
  EXPECT_EQ(to_hex(cipher->InitVector()), to_hex(ones));
  EXPECT_EQ(to_hex(cipher->Feedback()), to_hex(ones));
}

INSTANTIATE_TEST_SUITE_P(CipherList, EveryCipher, ::testing::ValuesIn(startup_list),
                         [](const ::testing::TestParamInfo<CipherListEntry>& param_info) {
                           return std::string(param_info.param.cipher_class->ClassName());
                         });

}  // namespace
}  // namespace rpc
