/*
 * Runs a registered cipher class's known-answer case on a new object of it. In cmECB, with the
 * case's key and a zero vector, the plain text is encrypted and checked against the expected
 * cipher text, and that cipher text is then decrypted and checked against the plain text. The
 * first mismatch, or a raised Exception's message, becomes the outcome's difference.
 */
#include "crypto/ciphers/cipher_self_test.h"

#include <string>

namespace rpc {

namespace {

std::string code(TROCipher& cipher, const std::string& key, std::string data, bool encrypt) {
  // A zero vector rather than none: without one Init would encrypt the vector, and a keystream
  // cipher's case would then start in the middle of its stream.
  const std::string iv(cipher.BlockSize(), '\0');
  const auto bytes = [](const std::string& s) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  // Init runs again for each pass, so decryption starts from the freshly keyed state rather than
  // from wherever encryption left a keystream.
  cipher.Init(bytes(key), bytes(iv));
  if (encrypt)
    cipher.EncryptBuffer(data.data(), data.data(), data.size());
  else
    cipher.DecryptBuffer(data.data(), data.data(), data.size());
  return data;
}

}  // namespace

SelfTestOutcome RunCipherSelfTest(const CipherListEntry& entry) {
  SelfTestOutcome outcome{std::string(entry.cipher_class->ClassName()), {}};
  try {
    const RefPtr<TROCipher> cipher = entry.create();
    const CipherSelfTest& data = cipher->SelfTestData();
    const std::string key = self_test_bytes(data.key), plain = self_test_bytes(data.plain),
                      expected = self_test_bytes(data.cipher);
    if (plain.empty()) {
      outcome.difference = "no known-answer case";
      return outcome;
    }
    cipher->SetMode(cmECB);
    outcome.difference = first_difference("encrypt", code(*cipher, key, plain, true), expected);
    if (outcome.ok()) outcome.difference = first_difference("decrypt", code(*cipher, key, expected, false), plain);
  } catch (const Exception& e) {
    outcome.difference = e.Message();
  }
  return outcome;
}

std::vector<SelfTestOutcome> RunCipherSelfTests() {
  std::vector<SelfTestOutcome> outcomes;
  for (const CipherListEntry& entry : CipherList()) outcomes.push_back(RunCipherSelfTest(entry));
  return outcomes;
}

}  // namespace rpc
