// The catalogue ciphers against independent implementations, block by block before any
// chaining: each case is encrypted and decrypted one block at a time (In may hold several
// blocks, coded in turn, for the keystream ciphers).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/ciphers/cipher_registry.h"
#include "crypto/ciphers/cipher_test_support.h"
#include "support/vector_file.h"

namespace rpc {
namespace {

using test::read_vector_file;
using test::to_hex;
using test::VectorCase;

std::vector<std::uint8_t> code_blocks(TROCipher& cipher, std::vector<std::uint8_t> data, bool encrypt) {
  const std::size_t b = cipher.BlockSize();
  for (std::size_t at = 0; at + b <= data.size(); at += b) {
    const std::span<std::uint8_t> block(data.data() + at, b);
    if (encrypt)
      cipher.EncryptBlock(block);
    else
      cipher.DecryptBlock(block);
  }
  return data;
}

class CatalogueVectors : public ::testing::TestWithParam<const char*> {};

TEST_P(CatalogueVectors, BlocksMatchReference) {
  // Every case needs Cipher, Key, In and Out, and may also give an IV.
  const auto cases = read_vector_file(std::string("ciphers/") + GetParam(),
                                      {{"Cipher", "Key", "In", "Out"}, {"IV"}});
  for (const VectorCase& v : cases) {
    SCOPED_TRACE(v.location());
    // The Cipher field holds the class name without its "TROCipher_" prefix.
    RefPtr<TROCipher> cipher = MakeCipher("TROCipher_" + v.text("Cipher"));
    // A missing IV becomes an empty vector, which Init then fills in itself.
    const std::vector<std::uint8_t> iv = v.has("IV") ? v.bytes("IV") : std::vector<std::uint8_t>();
    ASSERT_EQ(v.bytes("In").size() % cipher->BlockSize(), 0u);
    cipher->Init(v.bytes("Key"), iv);
    EXPECT_EQ(to_hex(code_blocks(*cipher, v.bytes("In"), true)), to_hex(v.bytes("Out")));
    // Calling Init again restarts the state, so decryption starts from the same point that
    // encryption did.
    cipher->Init(v.bytes("Key"), iv);
    EXPECT_EQ(to_hex(code_blocks(*cipher, v.bytes("Out"), false)), to_hex(v.bytes("In")));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CatalogueVectors,
                         ::testing::Values("gost.vec", "idea.vec", "safer.vec", "3way.vec", "shark.vec", "square.vec",
                                           "cast.vec", "mars.vec", "misty.vec", "rc.vec", "skipjack.vec", "tea.vec",
                                           "scop.vec", "q128.vec", "frog.vec"),
                         [](const ::testing::TestParamInfo<const char*>& param_info) {
                           // The test name is the file name up to its first dot, for example
                           // "gost.vec" gives "gost", and "3way" is named "ThreeWay".
                           std::string name = param_info.param;
                           name = name.substr(0, name.find('.'));
                           return name == "3way" ? std::string("ThreeWay") : name;
                         });

}  // namespace
}  // namespace rpc
