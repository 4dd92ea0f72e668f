// What the hash library adds around the algorithms: checksums as the library defines them, the
// registry, keyed hashing, the protection hooks, and the two hashes without a reference
// (Sapphire, Square), which are checked for self-consistency and, for Square, its cipher.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "crypto/hashes/hash_checksum.h"
#include "crypto/hashes/hash_haval.h"
#include "crypto/hashes/hash_md.h"
#include "crypto/hashes/hash_ripemd.h"
#include "crypto/hashes/hash_sapphire.h"
#include "crypto/hashes/hash_self_test.h"
#include "crypto/hashes/hash_sha.h"
#include "crypto/hashes/hash_square.h"
#include "crypto/hashes/hash_tiger.h"
#include "crypto/hashes/mac.h"
#include "hash_test_support.h"
#include "support/expect_raises.h"
#include "support/vector_file.h"

namespace rpc {
namespace {

using test::digest_hex;
using test::hex;

template <class H>
std::string digest_of(std::string_view data) {
  return digest_hex(*make_ref<H>(), data);
}

std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string data(size, '\0');
  for (char& c : data) c = static_cast<char>(random());
  return data;
}

TEST(Checksums, LibraryValues) {
  struct Case {
    const char* hash;
    std::string input;
    const char* digest;  // little-endian state bytes
  };
  const Case cases[] = {
      {"TROHash_CRC32", "abc", "C2412435"},            // 0x352441C2
      {"TROhash_CRC16_Standard", "abc", "3897"},       // 0x9738
      {"TROHash_CRC16_CCITT", "abc", "78D2"},          // 0xD278, not CCITT-FALSE's 0x514A
      {"TROHash_CRC16_CCITT", "", "FFFF"},
      {"TROHash_XOR16", "A", "4100"},                  // 0x0041
      {"TROHash_XOR16", "AB", "6208"},                 // 0x0862
      {"TROHash_XOR16", "abc", "2288"},                // 0x8822
      {"TROHash_XOR32", "A", "41000000"},              // the missing partner byte counts as zero
      {"TROHash_XOR32", "AB", "41420000"},
      {"TROHash_XOR32", "abc", "422F0C00"},            // 0x6261 overlapped, then rotl 5 ^ 0x6362
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hash) + " of \"" + c.input + "\"");
    EXPECT_EQ(digest_hex(*CreateHash(*FindHashClass(c.hash)), c.input), c.digest);
  }
}

// One Update of a single byte reads that byte only (a byte past it would be out of bounds
// here, which the sanitizer reports); each odd-length Update overlaps its own first pair.
TEST(Checksums, Xor32OddUpdates) {
  auto hash = make_ref<TROHash_XOR32>();
  const std::vector<std::uint8_t> one{0x41};
  hash->Init();
  hash->Update(one.data(), 1);
  hash->Update("b", 1);
  hash->Finish();
  EXPECT_EQ(hex(hash->Digest()), "23000000");  // 0x41 ^ 0x62, no rotation for lone bytes
  hash->Init();
  hash->Update("abc", 3);
  hash->Update("de", 2);
  hash->Finish();
  EXPECT_EQ(hex(hash->Digest()), "248D8501");  // rotl(0x000C2F42, 5) ^ 0x6564
  hash->Init();
  hash->Update("abc", 0);
  hash->Update("abc", -1);
  hash->Finish();
  EXPECT_EQ(hex(hash->Digest()), "00000000");
}

// Long updates are cut into parts computed side by side and joined; zlib's CRC-32 is the
// reference, on random data so that parts in the wrong order would show.
TEST(Checksums, Crc32LongUpdatesAgreeWithZlib) {
  auto hash = make_ref<TROHash_CRC32>();
  for (std::size_t size : {3071, 3072, 3080, 10000, 100003}) {
    SCOPED_TRACE(size);
    const std::string data = random_bytes(size, static_cast<unsigned>(size));
    const uLong reference = crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()),
                                  static_cast<uInt>(data.size()));
    const std::uint8_t expected[4] = {std::uint8_t(reference), std::uint8_t(reference >> 8),
                                      std::uint8_t(reference >> 16), std::uint8_t(reference >> 24)};
    EXPECT_EQ(digest_hex(*hash, data), hex(expected));
    hash->Init();
    hash->Update(data.data(), 7);  // the parts then start off a word boundary of the state
    hash->Update(data.data() + 7, static_cast<std::int64_t>(size - 7));
    hash->Finish();
    EXPECT_EQ(hex(hash->Digest()), hex(expected));
  }
}

TEST(HashRegistry, ListsTheCatalogue) {
  struct Entry {
    const char* listed;
    const char* class_name;
    std::size_t digest_size;
  };
  const Entry catalogue[] = {
      {"Message Digest 4=RO_Hash", "TROHash_MD4", 16},
      {"Message Digest 5=RO_Hash", "TROHash_MD5", 16},
      {"Secure RO_Hash Algorithm=RO_Hash", "TROHash_SHA", 20},
      {"Secure RO_Hash Algorithm 1=RO_Hash", "TROHash_SHA1", 20},
      {"Ripe Message Digest 128=RO_Hash", "TROHash_RipeMD128", 16},
      {"Ripe Message Digest 160=RO_Hash", "TROHash_RipeMD160", 20},
      {"Ripe Message Digest 256=RO_Hash", "TROHash_RipeMD256", 32},
      {"Ripe Message Digest 320=RO_Hash", "TROHash_RipeMD320", 40},
      {"Haval-128=RO_Hash", "TROHash_Haval128", 16},
      {"Haval-160=RO_Hash", "TROHash_Haval160", 20},
      {"Haval-192=RO_Hash", "TROHash_Haval192", 24},
      {"Haval-224=RO_Hash", "TROHash_Haval224", 28},
      {"Haval-256=RO_Hash", "TROHash_Haval256", 32},
      {"Sapphire II-128=RO_Hash", "TROHash_Sapphire128", 16},
      {"Sapphire II-160=RO_Hash", "TROHash_Sapphire160", 20},
      {"Sapphire II-192=RO_Hash", "TROHash_Sapphire192", 24},
      {"Sapphire II-224=RO_Hash", "TROHash_Sapphire224", 28},
      {"Sapphire II-256=RO_Hash", "TROHash_Sapphire256", 32},
      {"Sapphire II-288=RO_Hash", "TROHash_Sapphire288", 36},
      {"Sapphire II-320=RO_Hash", "TROHash_Sapphire320", 40},
      {"Snefru-256=RO_Hash", "TROHash_Snefru", 32},
      {"Square=RO_Hash", "TROHash_Square", 16},
      {"Tiger=RO_Hash", "TROHash_Tiger", 24},
      {"XOR-16=Checksum", "TROHash_XOR16", 2},
      {"XOR-32=Checksum", "TROHash_XOR32", 4},
      {"CRC-16 CCITT=Checksum", "TROHash_CRC16_CCITT", 2},
      {"CRC-16 Standard=Checksum", "TROhash_CRC16_Standard", 2},
      {"CRC-32=Checksum", "TROHash_CRC32", 4},
  };
  const std::vector<HashListEntry> list = HashList();
  ASSERT_EQ(list.size(), std::size(catalogue));
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(catalogue[i].listed);
    EXPECT_EQ(list[i].listed, catalogue[i].listed);
    EXPECT_EQ(list[i].hash_class->ClassName(), catalogue[i].class_name);
    EXPECT_EQ(HashDigestSize(*list[i].hash_class), catalogue[i].digest_size);
    EXPECT_TRUE(list[i].hash_class->InheritsFrom(TROHash::StaticClass()));
  }
  EXPECT_EQ(FindHashClass("message digest 5"), &TROHash_MD5::StaticClass());
  EXPECT_EQ(FindHashClass("trohash_crc16_standard"), &TROhash_CRC16_Standard::StaticClass());
  EXPECT_EQ(FindHashClass("MD5"), nullptr);
  EXPECT_TRUE(TROHash_SHA1::StaticClass().InheritsFrom(TROHash_RipeMD160::StaticClass()));
  EXPECT_TRUE(TROHash_CRC32::StaticClass().InheritsFrom(TROChecksum::StaticClass()));
  EXPECT_TRUE(TROHash_Haval128::StaticClass().InheritsFrom(TROHash_Haval256::StaticClass()));
}

TEST(HashRegistry, RegisterReplacesAndUnregisterRemoves) {
  RegisterHash(TROHash_MD5::StaticClass(), "MD five", "");
  EXPECT_EQ(HashList()[1].listed, "MD five=");
  EXPECT_EQ(FindHashClass("md five"), &TROHash_MD5::StaticClass());
  UnregisterHash(TROHash_MD5::StaticClass());
  EXPECT_EQ(FindHashClass("TROHash_MD5"), nullptr);
  RegisterHash(TROHash_MD5::StaticClass(), "Message Digest 5", "RO_Hash");
  EXPECT_EQ(HashList().back().listed, "Message Digest 5=RO_Hash");
}

// Every registered class gives its own known answer; a class that borrowed its parent's case
// would show up as a case shared by two classes.
TEST(HashSelfTest, EveryRegisteredClassPassesItsOwnCase) {
  const std::vector<SelfTestOutcome> outcomes = RunHashSelfTests();
  ASSERT_EQ(outcomes.size(), HashList().size());
  std::map<const HashSelfTest*, std::string> owners;
  for (const HashListEntry& entry : HashList()) {
    const auto [owner, added] =
        owners.emplace(&CreateHash(*entry.hash_class)->SelfTestData(), entry.hash_class->ClassName());
    EXPECT_TRUE(added) << entry.hash_class->ClassName() << " has the case of " << owner->second;
  }
  for (const SelfTestOutcome& outcome : outcomes) EXPECT_TRUE(outcome.ok()) << outcome.class_name << " " << outcome.difference;
}

// Classes whose case does not hold: the outcome names the first difference.
class MD5WithWrongByte : public TROHash_MD5 {
  RPC_HASH_CLASS(MD5WithWrongByte)
public:
  using TROHash_MD5::TROHash_MD5;
};
RPC_DEFINE_HASH_CLASS(MD5WithWrongByte, TROHash_MD5, "abc", "900150983CD24FB0D6963F7D28E17F73")
class MD5WithLongerDigest : public TROHash_MD5 {
  RPC_HASH_CLASS(MD5WithLongerDigest)
public:
  using TROHash_MD5::TROHash_MD5;
};
RPC_DEFINE_HASH_CLASS(MD5WithLongerDigest, TROHash_MD5, "abc", "900150983CD24FB0D6963F7D28E17F7200")

TEST(HashSelfTest, OutcomeNamesTheFirstDifference) {
  const std::pair<const TClass*, std::string> cases[] = {
      {&MD5WithWrongByte::StaticClass(), "digest: byte 15 is 72, expected 73"},
      {&MD5WithLongerDigest::StaticClass(), "digest: 16 bytes, expected 17"},
      {&TROHash::StaticClass(), "no known-answer case"},
  };
  for (const auto& [hash_class, difference] : cases) {
    const SelfTestOutcome outcome = RunHashSelfTest(*hash_class);
    EXPECT_EQ(outcome.class_name, hash_class->ClassName());
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.difference, difference);
  }
}

TEST(HashPassCounts, FollowTheDigestLengthUnlessSet) {
  EXPECT_EQ(make_ref<TROHash_Haval128>()->Rounds(), 3);
  EXPECT_EQ(make_ref<TROHash_Haval160>()->Rounds(), 3);
  EXPECT_EQ(make_ref<TROHash_Haval192>()->Rounds(), 4);
  EXPECT_EQ(make_ref<TROHash_Haval224>()->Rounds(), 4);
  auto haval = make_ref<TROHash_Haval256>();
  EXPECT_EQ(haval->Rounds(), 5);
  haval->SetRounds(3);
  EXPECT_EQ(haval->Rounds(), 3);
  haval->SetRounds(6);
  EXPECT_EQ(haval->Rounds(), 5);
  auto tiger = make_ref<TROHash_Tiger>();
  tiger->SetRounds(2);
  EXPECT_EQ(tiger->Rounds(), 3);
  tiger->SetRounds(32);
  EXPECT_EQ(tiger->Rounds(), 32);
}

// The keyed digest by its definition, through the hash's public interface: the key's digest
// XOR-ed into the freshly initialised state.
std::string keyed_by_hand(TROHash& hash, std::string_view key_digest, std::string_view message) {
  hash.Init();
  for (std::size_t i = 0; i < key_digest.size(); ++i) hash.DigestData()[i] ^= static_cast<std::uint8_t>(key_digest[i]);
  hash.Update(message.data(), static_cast<std::int64_t>(message.size()));
  hash.Finish();
  return hex(hash.Digest());
}

std::string bytes_of(std::span<const std::uint8_t> digest) { return {digest.begin(), digest.end()}; }

TEST(KeyedHash, MixesTheKeyDigestIntoTheState) {
  auto plain = make_ref<TROHash_MD5>();
  auto keyed = make_ref<TROHash_MD5>(make_ref<TROMAC>());
  EXPECT_EQ(digest_hex(*keyed, "abc"), digest_hex(*plain, "abc"));  // empty key: the plain digest

  static_cast<TROMAC*>(keyed->Protection().get())->SetMacKey("secret");
  const std::string key_digest = bytes_of(plain->Calculate("secret"));
  EXPECT_EQ(digest_hex(*keyed, "abc"), keyed_by_hand(*plain, key_digest, "abc"));
  EXPECT_NE(digest_hex(*keyed, "abc"), digest_hex(*plain, "abc"));
}

// A protection chained behind the MAC codes both the key's digest and the final digest.
TEST(KeyedHash, ChainedProtectionScramblesKeyAndDigest) {
  auto sha1 = make_ref<TROHash_SHA1>();
  auto keyed = make_ref<TROHash_MD5>(make_ref<TROMAC>("secret", make_ref<TROHash_SHA1>()));
  auto md5 = make_ref<TROHash_MD5>();
  const std::string key_digest = bytes_of(sha1->Calculate(bytes_of(md5->Calculate("secret")))).substr(0, 16);
  keyed_by_hand(*md5, key_digest, "abc");
  const std::string inner_bytes = bytes_of(md5->Digest());
  EXPECT_EQ(digest_hex(*keyed, "abc"), hex(bytes_of(sha1->Calculate(inner_bytes)).substr(0, 16)));
}

TEST(KeyedHash, CircularChainIsRefused) {
  auto hash = make_ref<TROHash_MD5>();
  auto mac = make_ref<TROMAC>("key", hash);
  test::expect_raises<EROProtection>([&] { hash->SetProtection(mac); },
                                     "Circular Protection detected, Protection Object is invalid.");
  EXPECT_FALSE(hash->Protection());
}

// A hash chained behind a hash has its digest scrambled by it: the first digest bytes of the
// second hash over the first one's digest.
TEST(HashChain, FinishScramblesTheDigest) {
  auto chained = make_ref<TROHash_MD5>(make_ref<TROHash_SHA1>());
  const std::string md5 = bytes_of(make_ref<TROHash_MD5>()->Calculate("abc"));
  EXPECT_EQ(digest_hex(*chained, "abc"), hex(bytes_of(make_ref<TROHash_SHA1>()->Calculate(md5)).substr(0, 16)));
}

TEST(HashActions, CalculateLeavesTheStreamAndYieldsTheDigest) {
  auto hash = make_ref<TROHash_RipeMD160>();
  const std::string data = random_bytes(10000, 1);
  TMemoryStream stream(data);
  hash->ProcessStream(&stream, &stream, -1, actCalculate);
  EXPECT_EQ(stream.ToString(), data);
  EXPECT_EQ(hex(hash->Digest()), digest_hex(*make_ref<TROHash_RipeMD160>(), data));
  EXPECT_EQ(hash->ProcessString("abc", actCalculate, 16), "616263");
  EXPECT_EQ(hex(hash->Digest()), digest_hex(*make_ref<TROHash_RipeMD160>(), "abc"));
}

TEST(HashActions, EncodeAndDecodeAreOneKeystream) {
  auto hash = make_ref<TROHash_MD5>();
  const std::string data = random_bytes(5000, 2);
  std::string coded = data;
  hash->ProcessBuffer(coded.data(), coded.size(), actEncode);
  // The first keystream piece is the digest of the initial state's bytes.
  const std::string initial("\x01\x23\x45\x67\x89\xAB\xCD\xEF\xFE\xDC\xBA\x98\x76\x54\x32\x10", 16);
  const std::string first = bytes_of(make_ref<TROHash_MD5>()->Calculate(initial));
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(coded[i], static_cast<char>(data[i] ^ first[i])) << i;
  EXPECT_NE(coded.substr(16), data.substr(16));
  hash->ProcessBuffer(coded.data(), coded.size(), actDecode);
  EXPECT_EQ(coded, data);
}

TEST(HashActions, ScrambleAndWipeReplaceTheData) {
  auto hash = make_ref<TROHash_SHA1>();
  const std::string data = random_bytes(50, 3);
  std::string scrambled = data;
  hash->ProcessBuffer(scrambled.data(), scrambled.size(), actScramble);
  EXPECT_EQ(scrambled.substr(0, 20), bytes_of(make_ref<TROHash_SHA1>()->Calculate(data.substr(0, 20))));
  EXPECT_NE(scrambled.substr(20), data.substr(20));
  std::string wiped = data;
  hash->ProcessBuffer(wiped.data(), wiped.size(), actWipe);
  EXPECT_NE(wiped.substr(0, 20), data.substr(0, 20));
  EXPECT_NE(wiped.substr(40), data.substr(40));

  // An action that is not enabled leaves the data alone.
  TROProtectionActions actions = TROProtectionActions::All();
  actions.Exclude(actScramble);
  hash->SetActions(actions);
  std::string kept = data;
  hash->ProcessBuffer(kept.data(), kept.size(), actScramble);
  EXPECT_EQ(kept, data);
}

// Without a reference to compare with, the hashes must at least not depend on how the
// message is cut into Update calls.
TEST(UnreferencedHashes, PiecesGiveTheSameDigest) {
  for (const char* name : {"TROHash_Square", "TROHash_Sapphire128", "TROHash_Sapphire288", "TROHash_Sapphire320"}) {
    SCOPED_TRACE(name);
    const RefPtr<TROHash> hash = CreateHash(*FindHashClass(name));
    for (std::size_t size : {0, 1, 15, 16, 17, 31, 32, 33, 100}) {
      const std::string message = random_bytes(size, static_cast<unsigned>(size));
      const std::string whole = digest_hex(*hash, message);
      for (std::size_t split = 0; split <= size; ++split) {
        hash->Init();
        hash->Update(message.data(), static_cast<std::int64_t>(split));
        hash->Update(message.data() + split, static_cast<std::int64_t>(size - split));
        hash->Finish();
        ASSERT_EQ(hex(hash->Digest()), whole) << "size " << size << " split " << split;
      }
    }
  }
}

TEST(UnreferencedHashes, SapphireLengthsShareOneKeystream) {
  const std::string long_digest = digest_of<TROHash_Sapphire320>("abc");
  EXPECT_EQ(digest_of<TROHash_Sapphire128>("abc"), long_digest.substr(0, 32));
  EXPECT_EQ(digest_of<TROHash_Sapphire224>("abc"), long_digest.substr(0, 56));
  EXPECT_NE(digest_of<TROHash_Sapphire320>("abd"), long_digest);
}

// Sapphire's digest is not its chaining state, so the key digest is fed through the state:
// a key must change the digest, and the same key must give the same digest.
TEST(UnreferencedHashes, SapphireHonoursAMacKey) {
  auto keyed = make_ref<TROHash_Sapphire160>(make_ref<TROMAC>("secret"));
  const std::string digest = digest_hex(*keyed, "abc");
  EXPECT_NE(digest, digest_of<TROHash_Sapphire160>("abc"));
  EXPECT_EQ(digest_hex(*keyed, "abc"), digest);
  EXPECT_NE(digest_hex(*make_ref<TROHash_Sapphire160>(make_ref<TROMAC>("secreT")), "abc"), digest);
}

// The Square hash's block cipher against its published vectors.
TEST(UnreferencedHashes, SquareCipherAgreesWithReference) {
  for (const test::VectorCase& v : test::read_vector_file("hashes/square_cipher.vec", {{"Key", "In", "Out"}, {}})) {
    SCOPED_TRACE(v.location());
    square_cipher::RoundKeys keys;
    square_cipher::expand_key(v.bytes("Key").data(), keys);
    std::uint8_t out[16];
    square_cipher::encrypt_block(keys, v.bytes("In").data(), out);
    EXPECT_EQ(hex(std::span<const std::uint8_t>(out)), hex(v.bytes("Out")));
  }
}

}  // namespace
}  // namespace rpc
