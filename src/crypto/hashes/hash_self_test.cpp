/*
 * Runs each hash class's known-answer case: a new object is made from the class, initialised, fed
 * the stored message and finished, and its digest is compared with the expected bytes.
 * RunHashSelfTests walks the hash registry and gathers one outcome per entry.
 */
#include "crypto/hashes/hash_self_test.h"

#include <string>

#include "crypto/hashes/hash.h"

namespace rpc {

SelfTestOutcome RunHashSelfTest(const TClass& hash_class) {
  SelfTestOutcome outcome{std::string(hash_class.ClassName()), {}};
  try {
    const RefPtr<TROHash> hash = CreateHash(hash_class);
    const HashSelfTest& data = hash->SelfTestData();
    const std::string expected = self_test_bytes(data.digest);
    // A class with no expected bytes gets a difference text instead of being run.
    if (expected.empty()) {
      outcome.difference = "no known-answer case";
      return outcome;
    }
    hash->Init();
    hash->Update(data.message.data(), std::int64_t(data.message.size()));
    hash->Finish();
    const std::span<const std::uint8_t> digest = hash->Digest();
    outcome.difference =
        first_difference("digest", std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()),
                         expected);
  } catch (const Exception& e) {
    // Any Exception from creation through Finish becomes the difference text, so one failing class
    // does not stop RunHashSelfTests.
    outcome.difference = e.Message();
  }
  return outcome;
}

std::vector<SelfTestOutcome> RunHashSelfTests() {
  std::vector<SelfTestOutcome> outcomes;
  for (const HashListEntry& entry : HashList()) outcomes.push_back(RunHashSelfTest(*entry.hash_class));
  return outcomes;
}

}  // namespace rpc
