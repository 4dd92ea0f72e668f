// Every hash with an independent reference against the vector files made from it: each short
// message whole, split in two at every position (or, above 70 bytes, around the block
// boundaries), byte by byte, and twice on one object; the long ones (a million "a") in odd
// pieces and as a stream.
#include <gtest/gtest.h>

#include <vector>

#include "crypto/hashes/hash_haval.h"
#include "crypto/hashes/hash_sha.h"
#include "crypto/hashes/hash_tiger.h"
#include "hash_test_support.h"
#include "support/vector_file.h"

namespace rpc {
namespace {

using test::hex;

const test::VectorKeys hash_keys{{"Hash", "Input", "Digest"}, {"Repeat", "Rounds"}};

RefPtr<TROHash> make_hash(const test::VectorCase& v) {
  const TClass* hash_class = FindHashClass(v.text("Hash"));
  if (hash_class == nullptr) v.fail("unknown hash class");
  RefPtr<TROHash> hash = CreateHash(*hash_class);
  if (v.has("Rounds")) {
    const int rounds = static_cast<int>(v.number("Rounds"));
    if (auto* haval = dynamic_cast<TROHash_Haval256*>(hash.get()))
      haval->SetRounds(rounds);
    else if (auto* tiger = dynamic_cast<TROHash_Tiger*>(hash.get()))
      tiger->SetRounds(rounds);
    else
      v.fail("Rounds given for a hash without a pass count");
  }
  return hash;
}

std::string digest_of_pieces(TROHash& hash, const std::string& message, std::size_t piece) {
  hash.Init();
  for (std::size_t at = 0; at < message.size(); at += piece)
    hash.Update(message.data() + at, static_cast<std::int64_t>(std::min(piece, message.size() - at)));
  hash.Finish();
  return hex(hash.Digest());
}

void check_vector_file(const std::string& file) {
  for (const test::VectorCase& v : test::read_vector_file("hashes/" + file, hash_keys)) {
    SCOPED_TRACE(v.location());
    const RefPtr<TROHash> hash = make_hash(v);
    const auto input = v.bytes("Input");
    std::string message;
    for (std::int64_t r = v.number("Repeat", 1); r > 0; --r) message.append(input.begin(), input.end());
    const std::string expected = hex(v.bytes("Digest"));
    ASSERT_EQ(hash->DigestSize(), expected.size() / 2);

    if (message.size() <= 300) {
      EXPECT_EQ(hex(hash->Calculate(message)), expected);
      // Up to a block of the widest hash and a little more, every split; beyond, the splits
      // around the first block boundaries and the middle.
      std::vector<std::size_t> splits;
      if (message.size() <= 70) {
        for (std::size_t split = 0; split <= message.size(); ++split) splits.push_back(split);
        EXPECT_EQ(digest_of_pieces(*hash, message, 1), expected) << "byte by byte";
      } else {
        for (std::size_t split : {1, 15, 16, 17, 63, 64, 65, 127, 128, 129})
          if (split < message.size()) splits.push_back(split);
        splits.push_back(message.size() / 2);
        splits.push_back(message.size() - 1);
      }
      for (std::size_t split : splits) {
        hash->Init();
        hash->Update(message.data(), static_cast<std::int64_t>(split));
        hash->Update(message.data() + split, static_cast<std::int64_t>(message.size() - split));
        hash->Finish();
        ASSERT_EQ(hex(hash->Digest()), expected) << "split at " << split;
      }
      EXPECT_EQ(hex(hash->Calculate(message)), expected) << "second run on the same object";
    } else {
      EXPECT_EQ(digest_of_pieces(*hash, message, 997), expected);
      TMemoryStream stream(message);
      hash->ProcessStream(&stream, &stream, -1, actCalculate);
      EXPECT_EQ(hex(hash->Digest()), expected) << "as a stream";
    }
  }
}

class HashVectors : public ::testing::TestWithParam<const char*> {};

TEST_P(HashVectors, AgreeWithReference) { check_vector_file(GetParam()); }

// SHA-0 and SHA-1 run on the processor's SHA instructions where there are any; the portable
// rounds must give the same digests, and are checked on every machine.
TEST(HashVectorsSha, BothPathsAgreeWithReference) {
  struct Restore {
    ~Restore() { TROHash_SHA::SetProcessorShaAllowed(true); }
  } restore;
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "processor SHA where available" : "portable rounds");
    TROHash_SHA::SetProcessorShaAllowed(allowed);
    auto probe = make_ref<TROHash_SHA1>();
    probe->Init();
    EXPECT_EQ(probe->UsesProcessorSha(), allowed && TROHash_SHA::ProcessorShaAvailable());
    check_vector_file("sha0.vec");
    check_vector_file("sha1.vec");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, HashVectors,
    ::testing::Values("md4.vec", "md5.vec", "sha0.vec", "sha1.vec", "ripemd128.vec", "ripemd160.vec",
                      "ripemd256.vec", "ripemd320.vec", "haval128_3.vec", "haval128_4.vec", "haval128_5.vec",
                      "haval160_3.vec", "haval160_4.vec", "haval160_5.vec", "haval192_3.vec", "haval192_4.vec",
                      "haval192_5.vec", "haval224_3.vec", "haval224_4.vec", "haval224_5.vec", "haval256_3.vec",
                      "haval256_4.vec", "haval256_5.vec", "snefru256.vec", "tiger.vec", "tiger_4passes.vec",
                      "crc32.vec", "crc16_ccitt.vec", "crc16_standard.vec"),
    [](const ::testing::TestParamInfo<const char*>& param) {
      std::string name = param.param;
      name = name.substr(0, name.find('.'));
      return name;
    });

}  // namespace
}  // namespace rpc
