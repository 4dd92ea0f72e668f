// The common cipher: key set-up, the initialisation vector, wiping, the action hooks, errors,
// and the library's worked values for its own constructions.
#include "crypto/ciphers/cipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <numeric>
#include <vector>

#include "crypto/ciphers/cipher_blowfish.h"
#include "crypto/ciphers/cipher_des.h"
#include "crypto/ciphers/cipher_registry.h"
#include "crypto/ciphers/cipher_rijndael.h"
#include "crypto/ciphers/cipher_self_test.h"
#include "crypto/ciphers/cipher_texts.h"
#include "crypto/ciphers/cipher_twofish.h"
#include "crypto/ciphers/cipher_test_support.h"
#include "support/expect_raises.h"

namespace rpc {
namespace {

using test::expect_raises;
using test::from_hex;
using test::to_hex;

std::vector<std::uint8_t> counting(std::size_t n, std::uint8_t first = 0) {
  std::vector<std::uint8_t> v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}

// Raises the not-initialized error with code 3, whichever way the cipher is used.
TEST(Cipher, UninitializedCipherRefusesEveryOperation) {
  auto cipher = CreateCipher<TROCipher_Blowfish>("");
  std::uint8_t data[8]{};
  const std::string message = "TROCipher_Blowfish is not initialized call Init() or InitKey() before.";
  expect_raises<EROCipherException>([&] { cipher->EncryptBuffer(data, data, 8); }, message);
  expect_raises<EROCipherException>([&] { cipher->DecryptBuffer(data, data, 8); }, message);
  expect_raises<EROCipherException>([&] { cipher->ProcessBuffer(data, 8, actEncode); }, message);
  try {
    cipher->EncryptBuffer(data, data, 8);
    ADD_FAILURE() << "nothing raised";
  } catch (const EROCipherException& e) {
    EXPECT_EQ(e.ErrorCode(), 3);
    // Raised again through the base class, it keeps its class and its code.
    try {
      static_cast<const Exception&>(e).Raise();
    } catch (const EROCipherException& again) {
      EXPECT_EQ(again.ErrorCode(), 3);
    }
  }
  cipher->Init(from_hex("0102"), {});
  cipher->Wipe();  // forgets the key again
  expect_raises<EROCipherException>([&] { cipher->EncryptBuffer(data, data, 8); }, message);
}

TEST(Cipher, WipeForgetsKeyAndResetsBuffers) {
  auto cipher = make_ref<TROCipher_Rijndael>();
  cipher->Init(counting(16), from_hex("000102030405060708090A0B0C0D0E0F"));
  EXPECT_TRUE(cipher->Initialized());
  std::vector<std::uint8_t> data(20, 7);
  cipher->EncryptBuffer(data.data(), data.data(), data.size());
  cipher->Wipe();
  EXPECT_FALSE(cipher->Initialized());
  EXPECT_EQ(to_hex(cipher->InitVector()), std::string(32, 'F'));
  EXPECT_EQ(to_hex(cipher->Feedback()), std::string(32, 'F'));
  EXPECT_EQ(to_hex(cipher->WorkBlock()), std::string(32, '0'));
}

// Without a vector, Init encrypts one block of 0xFF bytes under the new key; a zero block in
// cmChainedXor then comes out as E(vector).
TEST(Cipher, VectorWithoutIvIsEncryptedOnes) {
  auto cipher = make_ref<TROCipher_Rijndael>();
  cipher->Init(std::vector<std::uint8_t>(16), {});
  EXPECT_EQ(to_hex(cipher->InitVector()), "3F5B8CC9EA855A0AFA7347D23E8D664E");
  EXPECT_EQ(to_hex(cipher->Feedback()), "3F5B8CC9EA855A0AFA7347D23E8D664E");

  std::vector<std::uint8_t> block(16);
  cipher->EncryptBuffer(block.data(), block.data(), 16);
  std::vector<std::uint8_t> expected = from_hex("3F5B8CC9EA855A0AFA7347D23E8D664E");
  cipher->EncryptBlock(expected);
  EXPECT_EQ(to_hex(block), to_hex(expected));

  auto blowfish = make_ref<TROCipher_Blowfish>();
  blowfish->Init(counting(16, 1), {});
  EXPECT_EQ(to_hex(blowfish->InitVector()), "FB75396DBBD00A24");
}

TEST(Cipher, GivenVectorIsUsedAndMustFillABlock) {
  auto cipher = make_ref<TROCipher_Blowfish>();
  cipher->Init(counting(8), from_hex("0011223344556677"));
  EXPECT_EQ(to_hex(cipher->InitVector()), "0011223344556677");
  expect_raises<EROCipherException>([&] { cipher->Init(counting(8), from_hex("0011")); },
                                    "TROCipher_Blowfish needs an initialisation vector of 8 bytes");
  EXPECT_FALSE(cipher->Initialized());
}

TEST(Cipher, KeyLengthsAreClampedAndPadded) {
  // A 20-byte Rijndael key runs 12 rounds with 4 zero bytes added; 40 bytes are cut to 32.
  auto a = make_ref<TROCipher_Rijndael>(), b = make_ref<TROCipher_Rijndael>();
  std::vector<std::uint8_t> key = counting(20), padded = key;
  padded.resize(24);
  a->Init(key, {});
  b->Init(padded, {});
  EXPECT_EQ(a->Rounds(), 12);
  EXPECT_EQ(to_hex(a->InitVector()), to_hex(b->InitVector()));
  std::vector<std::uint8_t> long_key = counting(40);
  a->Init(long_key, {});
  b->Init(std::span(long_key).first(32), {});
  EXPECT_EQ(a->Rounds(), 14);
  EXPECT_EQ(to_hex(a->InitVector()), to_hex(b->InitVector()));
  a->Init({}, {});
  EXPECT_EQ(a->Rounds(), 10);
}

// The key schedule takes key bytes cyclically, so it needs at least one.
TEST(Cipher, BlowfishRefusesEmptyKey) {
  auto cipher = make_ref<TROCipher_Blowfish>();
  expect_raises<EROCipherException>([&] { cipher->Init({}, {}); },
                                    "TROCipher_Blowfish needs a key of at least one byte");
  EXPECT_FALSE(cipher->Initialized());
}

// 4097 bytes with a 16-byte block: 256 whole blocks and a 1-byte tail, in one buffer each way.
TEST(Cipher, BufferOfAnyLengthRoundTrips) {
  const std::vector<std::uint8_t> plain = counting(4097, 3);
  for (TROCipherMode mode : {cmChainedXor, cmCBC, cmCFB8, cmOFB8}) {
    SCOPED_TRACE(int(mode));
    auto cipher = make_ref<TROCipher_Twofish>();
    cipher->SetMode(mode);
    cipher->Init(counting(32), {});
    std::vector<std::uint8_t> data = plain;
    cipher->EncryptBuffer(data.data(), data.data(), data.size());
    EXPECT_NE(data.back(), plain.back());
    cipher->ResetFeedback();
    cipher->DecryptBuffer(data.data(), data.data(), data.size());
    EXPECT_EQ(data, plain);
  }
}

// A tail cannot be coded in ECB so that it decodes again: refuse, and leave the data alone.
TEST(Cipher, EcbRefusesPartialBlocks) {
  auto cipher = make_ref<TROCipher_3TDES>();
  cipher->SetMode(cmECB);
  cipher->Init(counting(24), {});
  std::vector<std::uint8_t> data = counting(50);
  const std::string message =
      "TROCipher_3TDES cannot code 50 bytes in ECB mode: the length must be a whole number of 24-byte blocks";
  expect_raises<EROCipherException>([&] { cipher->EncryptBuffer(data.data(), data.data(), 50); }, message);
  expect_raises<EROCipherException>([&] { cipher->DecryptBuffer(data.data(), data.data(), 50); }, message);
  EXPECT_EQ(data, counting(50));

  TMemoryStream stream{std::span<const std::uint8_t>(data)};
  expect_raises<EROCipherException>([&] { cipher->ProcessStream(&stream, &stream, -1, actEncode); }, message);
  EXPECT_EQ(to_hex(stream.Bytes()), to_hex(counting(50)));
}

// 24-byte blocks do not divide the 4096-byte chunks: ECB streams are cut into whole blocks.
TEST(Cipher, EcbStreamOfWholeBlocksCodesInAnyChunking) {
  auto cipher = make_ref<TROCipher_3TDES>();
  cipher->SetMode(cmECB);
  cipher->Init(counting(24), {});
  const std::vector<std::uint8_t> plain = counting(24 * 400);
  std::vector<std::uint8_t> expected = plain;
  cipher->EncryptBuffer(expected.data(), expected.data(), expected.size());

  TMemoryStream stream{std::span<const std::uint8_t>(plain)};
  cipher->ProcessStream(&stream, &stream, -1, actEncode);
  EXPECT_EQ(to_hex(stream.Bytes()), to_hex(expected));
  cipher->ProcessStream(&stream, &stream, -1, actDecode);
  EXPECT_EQ(to_hex(stream.Bytes()), to_hex(plain));
}

// Stream coding restarts from the vector for every action, and carries the feedback across
// its 4096-byte chunks: with 24-byte blocks each chunk ends in a 16-byte tail.
TEST(Cipher, StreamCodingChunksCarryFeedback) {
  auto cipher = make_ref<TROCipher_3TDES>();
  cipher->Init(counting(24), {});
  const std::vector<std::uint8_t> plain = counting(5000, 9);
  std::vector<std::uint8_t> expected = plain;
  cipher->EncryptBuffer(expected.data(), expected.data(), 4096);
  cipher->EncryptBuffer(expected.data() + 4096, expected.data() + 4096, 904);

  for (int round = 0; round < 2; ++round) {
    TMemoryStream source{std::span<const std::uint8_t>(plain)}, sealed, opened;
    cipher->ProcessStream(&source, &sealed, -1, actEncode);
    EXPECT_EQ(to_hex(sealed.Bytes()), to_hex(expected));
    cipher->ProcessStream(&sealed, &opened, -1, actDecode);
    EXPECT_EQ(to_hex(opened.Bytes()), to_hex(plain));
  }
}

// Sees every chunk handed to it, as a chained protection.
class RecordingProtection : public TROProtection {
public:
  void ProcessChunk(std::uint8_t* data, std::size_t size, TROProtectionAction action) override {
    seen.emplace_back(data, data + size);
    actions.push_back(action);
  }
  std::vector<std::vector<std::uint8_t>> seen;
  std::vector<TROProtectionAction> actions;
};

TEST(Cipher, ChainedProtectionSeesPlainDataBothWays) {
  auto recorder = make_ref<RecordingProtection>();
  auto cipher = CreateCipher<TROCipher_Rijndael>("", recorder);
  cipher->Init(counting(16), {});
  const std::vector<std::uint8_t> plain = counting(40);
  std::vector<std::uint8_t> data = plain;
  cipher->ProcessBuffer(data.data(), data.size(), actEncode);
  EXPECT_NE(data, plain);
  cipher->ProcessBuffer(data.data(), data.size(), actDecode);
  EXPECT_EQ(data, plain);
  ASSERT_EQ(recorder->seen.size(), 2u);
  EXPECT_EQ(recorder->seen[0], plain);
  EXPECT_EQ(recorder->seen[1], plain);
}

// Disabled actions pass the data on unchanged.
TEST(Cipher, DisabledActionLeavesData) {
  auto cipher = make_ref<TROCipher_Blowfish>();
  cipher->Init(counting(8), {});
  cipher->SetActions({actDecode});
  std::vector<std::uint8_t> data = counting(16);
  cipher->ProcessBuffer(data.data(), data.size(), actEncode);
  EXPECT_EQ(data, counting(16));
}

// actWipe codes with random feedback: the result can never be decoded, and differs each time.
TEST(Cipher, WipeActionUsesRandomFeedback) {
  auto cipher = make_ref<TROCipher_Blowfish>();
  cipher->Init(counting(8), {});
  std::vector<std::uint8_t> a = counting(64), b = counting(64), c = counting(64);
  cipher->ProcessBuffer(a.data(), a.size(), actWipe);
  cipher->ProcessBuffer(b.data(), b.size(), actWipe);
  cipher->ProcessBuffer(c.data(), c.size(), actEncode);
  EXPECT_NE(a, counting(64));
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  // Afterwards the feedback is random, but the next ordinary action starts from the vector.
  std::vector<std::uint8_t> d = counting(64);
  cipher->ProcessBuffer(d.data(), d.size(), actEncode);
  EXPECT_EQ(d, c);
}

// The MAC modes leave the data alone; their result is the final feedback, which the end of the
// action leaves in the work block, and further resets (feedback already at the vector) keep.
TEST(Cipher, MacModeResultStaysInWorkBlock) {
  auto cipher = make_ref<TROCipher_Rijndael>();
  cipher->SetMode(cmCBCMAC);
  cipher->Init(counting(16), {});
  cipher->ResetFeedback();
  EXPECT_EQ(to_hex(cipher->WorkBlock()), std::string(32, '0'));
  std::vector<std::uint8_t> data = counting(37);
  cipher->EncryptBuffer(data.data(), data.data(), data.size());
  EXPECT_EQ(data, counting(37));
  const std::string mac = to_hex(cipher->Feedback());
  cipher->ResetFeedback();
  EXPECT_EQ(to_hex(cipher->WorkBlock()), mac);
  std::vector<std::uint8_t> again = counting(37);
  cipher->ProcessBuffer(again.data(), again.size(), actEncode);
  EXPECT_EQ(to_hex(cipher->WorkBlock()), mac);
  cipher->ResetFeedback();
  EXPECT_EQ(to_hex(cipher->WorkBlock()), mac);
  EXPECT_EQ(to_hex(cipher->Feedback()), to_hex(cipher->InitVector()));
}

// Lane L3 of the 24-byte construction is plain triple DES and takes no part in the exchange.
TEST(Cipher, TripleLaneDesKeepsThirdLaneApart) {
  auto lanes = make_ref<TROCipher_3TDES>();
  lanes->Init(counting(24, 0x40), {});
  std::vector<std::uint8_t> a = counting(24), b = counting(24);
  b[20] ^= 0x01;
  lanes->EncryptBlock(a);
  lanes->EncryptBlock(b);
  EXPECT_EQ(to_hex(std::span(a).first(16)), to_hex(std::span(b).first(16)));
  EXPECT_NE(to_hex(std::span(a).subspan(16)), to_hex(std::span(b).subspan(16)));

  // With three equal keys L3 is DES under that key, while the exchange keeps L1 and L2 from
  // being DES blocks of their own.
  std::vector<std::uint8_t> k = from_hex("0123456789ABCDEF"), key3;
  for (int i = 0; i < 3; ++i) key3.insert(key3.end(), k.begin(), k.end());
  lanes->Init(key3, {});
  auto des = make_ref<TROCipher_1DES>();
  des->Init(k, {});
  std::vector<std::uint8_t> block = counting(24), single = counting(24);
  lanes->EncryptBlock(block);
  for (int lane = 0; lane < 3; ++lane) des->EncryptBlock(std::span(single).subspan(8 * lane, 8));
  EXPECT_EQ(to_hex(std::span(block).subspan(16)), to_hex(std::span(single).subspan(16)));
  EXPECT_NE(to_hex(std::span(block).first(8)), to_hex(std::span(single).first(8)));
  EXPECT_NE(to_hex(std::span(block).subspan(8, 8)), to_hex(std::span(single).subspan(8, 8)));
}

TEST(CipherRegistry, ListsClassesByDisplayName) {
  std::vector<std::string> listed;
  for (const CipherListEntry& e : CipherList()) listed.push_back(e.listed);
  for (const char* expected : {"Blowfish=", "Twofish=", "Rijndael=", "DES Single 8byte=", "DES Double 8byte=",
                               "DES Triple 8byte=", "DES Double 16byte=", "DES Triple 16byte=",
                               "DES Triple 24byte="})
    EXPECT_NE(std::find(listed.begin(), listed.end(), expected), listed.end()) << expected;
  const CipherListEntry* desx = FindCipher("desx");
  ASSERT_NE(desx, nullptr);
  EXPECT_NE(desx->Note().find("RSA"), std::string_view::npos);

  ASSERT_NE(FindCipher("TROCIPHER_3TDES"), nullptr);
  EXPECT_EQ(FindCipher("DES Triple 24byte"), FindCipher("TROCipher_3TDES"));
  auto made = MakeCipher("des triple 24BYTE");
  EXPECT_EQ(made->ClassName(), "TROCipher_3TDES");
  EXPECT_EQ(made->BlockSize(), 24u);
  expect_raises<EROCipherException>([] { MakeCipher("Enigma"); }, "Cipher \"Enigma\" not exists.");
  EXPECT_EQ(DefaultCipherName("TROCipher_SAFER_K40"), "SAFER_K40");
}

// Every registered class gives its own known answer both ways; a class that borrowed its
// parent's case would show up as a case shared by two classes.
TEST(CipherSelfTest, EveryRegisteredClassPassesItsOwnCase) {
  const std::vector<SelfTestOutcome> outcomes = RunCipherSelfTests();
  ASSERT_EQ(outcomes.size(), CipherList().size());
  std::map<const CipherSelfTest*, std::string> owners;
  for (const CipherListEntry& entry : CipherList()) {
    const auto [owner, added] = owners.emplace(&entry.create()->SelfTestData(), entry.cipher_class->ClassName());
    EXPECT_TRUE(added) << entry.cipher_class->ClassName() << " has the case of " << owner->second;
  }
  for (const SelfTestOutcome& outcome : outcomes) EXPECT_TRUE(outcome.ok()) << outcome.class_name << " " << outcome.difference;
}

// Classes whose case does not hold: the outcome names the first difference, or the error.
class BlowfishWithWrongByte : public TROCipher_Blowfish {
  RPC_CIPHER_CLASS(BlowfishWithWrongByte)
};
RPC_DEFINE_CIPHER_CLASS(BlowfishWithWrongByte, TROCipher_Blowfish, "0000000000000000", "0000000000000000",
                        "4EF997456198DD79")
class BlowfishThatCannotDecrypt : public TROCipher_Blowfish {
  RPC_CIPHER_CLASS(BlowfishThatCannotDecrypt)
public:
  void DecryptBlock(std::span<std::uint8_t>) override {}
};
RPC_DEFINE_CIPHER_CLASS(BlowfishThatCannotDecrypt, TROCipher_Blowfish, "0000000000000000", "0000000000000000",
                        "4EF997456198DD78")
class BlowfishWithoutKey : public TROCipher_Blowfish {
  RPC_CIPHER_CLASS(BlowfishWithoutKey)
};
RPC_DEFINE_CIPHER_CLASS(BlowfishWithoutKey, TROCipher_Blowfish, "", "0000000000000000", "4EF997456198DD78")

TEST(CipherSelfTest, OutcomeNamesTheFirstDifference) {
  const std::pair<CipherListEntry, std::string> cases[] = {
      {cipher_entry<BlowfishWithWrongByte>(), "encrypt: byte 7 is 78, expected 79"},
      {cipher_entry<BlowfishThatCannotDecrypt>(), "decrypt: byte 0 is 4E, expected 00"},
      {cipher_entry<BlowfishWithoutKey>(), "BlowfishWithoutKey needs a key of at least one byte"},
  };
  for (const auto& [entry, difference] : cases) {
    const SelfTestOutcome outcome = RunCipherSelfTest(entry);
    EXPECT_EQ(outcome.class_name, entry.cipher_class->ClassName());
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.difference, difference);
  }
}

TEST(CipherRegistry, RegisteringAgainReplacesTheEntry) {
  const std::size_t count = CipherList().size();
  RegisterCipher(cipher_entry<TROCipher_Blowfish>("Blowfish", "replaced"));
  EXPECT_EQ(CipherList().size(), count);
  EXPECT_EQ(FindCipher("Blowfish")->Note(), "replaced");
  UnregisterCipher(TROCipher_Blowfish::StaticClass());
  EXPECT_EQ(FindCipher("Blowfish"), nullptr);
  RegisterCipher(cipher_entry<TROCipher_Blowfish>());
  EXPECT_EQ(FindCipher("TROCipher_Blowfish")->listed, "Blowfish=");
}

}  // namespace
}  // namespace rpc
