// The envelope: header, sizes, every method and compression both ways, keys, pass-through of
// plain streams, and the errors of bad headers.
#include "crypto/envelope/envelope.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "compression/compression_errors.h"
#include "crypto/ciphers/cipher_blowfish.h"
#include "crypto/ciphers/cipher_rijndael.h"
#include "crypto/envelope/encryption.h"
#include "crypto/envelope/lib_cipher.h"
#include "crypto/formats/string_format.h"
#include "support/expect_raises.h"
#include "support/vector_file.h"

namespace rpc {
namespace {

using test::expect_raises;
using test::expect_raises_exactly;

std::string compressible(std::size_t n) {
  std::string s;
  while (s.size() < n) s += "ExecuteCommand PLAY CLIP 0042; ";
  s.resize(n);
  return s;
}

std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(gen());
  return s;
}

std::string seal(std::string_view plain, TROEncryptionMethod method, bool compress, const std::string& key = {}) {
  TROEncryption settings;
  settings.SetEncryptionMethod(method);
  settings.SetUseCompression(compress);
  settings.SetEncryptionSendKey(key);
  TMemoryStream in(plain), out;
  settings.Encrypt(in, out);
  return out.ToString();
}

std::string open(std::string_view sealed, const std::string& key = {}) {
  TROEncryption settings;
  settings.SetEncryptionRecvKey(key);
  TMemoryStream in(sealed), out;
  settings.Decrypt(in, out);
  return out.ToString();
}

std::string header(std::uint32_t flags, int method = -1) {
  std::string h = "radaruv";
  for (int i = 0; i < 4; ++i) h += char(flags >> (8 * i));
  if (method >= 0)
    for (int i = 0; i < 4; ++i) h += char(unsigned(method) >> (8 * i));
  return h;
}

const TROEncryptionMethod all_methods[] = {tetNone, tetDES, tetBlowfish, tetTwoFish, tetRijndael};

TEST(Envelope, EveryMethodRoundTripsWithAndWithoutCompression) {
  const std::string texts[] = {std::string("x"), compressible(10000), random_bytes(5000, 1), random_bytes(4097, 2)};
  for (TROEncryptionMethod method : all_methods)
    for (bool compress : {false, true})
      for (const std::string& plain : texts)
        for (const std::string& key : {std::string(), std::string("00112233445566778899AABBCCDDEEFF")}) {
          SCOPED_TRACE(testing::Message() << "method " << int(method) << " compress " << compress << " size "
                                          << plain.size() << " key '" << key << "'");
          const std::string sealed = seal(plain, method, compress, key);
          if (method != tetNone || compress) {
            EXPECT_EQ(sealed.substr(0, 11), header((compress ? 1 : 0) | (method != tetNone ? 2 : 0)).substr(0, 11));
            if (method != tetNone) {
              EXPECT_EQ(sealed.find(plain.substr(0, 64)), std::string::npos);
            }
          } else {
            EXPECT_EQ(sealed, plain);
          }
          EXPECT_EQ(open(sealed, key), plain);
        }
}

// Envelopes built outside the library from reference block ciphers: among them 5000 bytes under
// tetDES, coded as a 4096-byte chunk (170 blocks and a 16-byte tail) and a 904-byte chunk
// (37 blocks and a 16-byte tail) with the feedback running on.
// Twofish envelopes come from a Twofish written out beside the vectors with the library's
// odd-subkey rule, checked there against published vectors with the published rule.
TEST(Envelope, AgreesWithReferenceEnvelopes) {
  auto cases = test::read_vector_file("ciphers/envelope.vec", {{"Method", "KeyText", "In", "Out"}, {}});
  for (test::VectorCase& v : test::read_vector_file("ciphers/envelope_twofish.vec", {{"Method", "KeyText", "In", "Out"}, {}}))
    cases.push_back(std::move(v));
  for (const test::VectorCase& v : cases) {
    SCOPED_TRACE(v.location());
    const std::map<std::string, TROEncryptionMethod> methods = {
        {"tetDES", tetDES}, {"tetBlowfish", tetBlowfish}, {"tetTwoFish", tetTwoFish}, {"tetRijndael", tetRijndael}};
    const std::string key = v.text("KeyText") == "-" ? std::string() : v.text("KeyText");
    const std::vector<std::uint8_t> in = v.bytes("In"), out = v.bytes("Out");
    const std::string plain(in.begin(), in.end()), sealed(out.begin(), out.end());
    EXPECT_EQ(seal(plain, methods.at(v.text("Method")), false, key), sealed);
    EXPECT_EQ(open(sealed, key), plain);
  }
}

TEST(Envelope, EmptyInputGivesEmptyOutput) {
  for (TROEncryptionMethod method : all_methods) {
    EXPECT_EQ(seal("", method, true), "");
    EXPECT_EQ(seal("", method, false), "");
  }
  EXPECT_EQ(open(""), "");
}

// Encryption keeps the length; compression with encryption never gives less than the plain
// length (the rest is filler), and incompressible data gives the length field and zlib stream.
TEST(Envelope, PayloadSizes) {
  const std::string sealed = seal(random_bytes(100, 3), tetRijndael, false);
  ASSERT_EQ(sealed.size(), 115u);
  EXPECT_EQ(sealed.substr(0, 15), header(2, 4));

  const std::string packed = seal(compressible(10000), tetRijndael, true);
  EXPECT_EQ(packed.size(), 15u + 10000u);
  EXPECT_EQ(packed.substr(0, 15), header(3, 4));

  const std::string noise = random_bytes(10000, 4);
  const std::string compressed_only = seal(noise, tetNone, true);  // header, N, zlib stream
  EXPECT_EQ(compressed_only.substr(0, 11), header(1));
  const std::size_t z = compressed_only.size() - 15;
  EXPECT_GT(4 + z, noise.size());
  EXPECT_EQ(seal(noise, tetBlowfish, true).size(), 15 + 4 + z);
  EXPECT_EQ(open(compressed_only), noise);
}

TEST(Envelope, SameDataAndKeyGiveTheSameEnvelope) {
  const std::string plain = random_bytes(777, 5);
  for (TROEncryptionMethod method : {tetDES, tetBlowfish, tetTwoFish, tetRijndael}) {
    EXPECT_EQ(seal(plain, method, false), seal(plain, method, false));
    EXPECT_NE(seal(plain, method, false), seal(plain, method, false, "0123456789ABCDEF"));
  }
}

// The receiver follows the header, whatever its own method says; a wrong receive key gives
// wrong bytes, or a zlib error when the payload is compressed.
TEST(Envelope, ReceiverFollowsHeaderAndKey) {
  const std::string plain = compressible(3000);
  TROEncryption receiver;
  receiver.SetEncryptionMethod(tetBlowfish);
  TMemoryStream in(seal(plain, tetTwoFish, false)), out;
  receiver.Decrypt(in, out);
  EXPECT_EQ(out.ToString(), plain);

  const std::string key = "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF";
  EXPECT_NE(open(seal(plain, tetRijndael, false, key)), plain);
  EXPECT_NE(open(seal(plain, tetRijndael, false), key), plain);
  // Under the wrong key the compressed length is noise, far beyond the limit: refused before inflating.
  expect_raises_exactly<Exception>(
      [&] { open(seal(plain, tetRijndael, true, key)); },
      "Invalid response: the compressed payload claims 2476693412 bytes, more than the limit of 268435456 bytes");
}

TEST(Envelope, PlainStreamsPassThrough) {
  EXPECT_EQ(open("RO107 not an envelope"), "RO107 not an envelope");
  EXPECT_EQ(open("radaru"), "radaru");  // too short for the magic
  EXPECT_EQ(open(header(0) + "rest as is"), "rest as is");
  EXPECT_EQ(open(header(2, 0) + "no method"), "no method");
  EXPECT_EQ(open(header(3, 4)), "");  // nothing after the header

  // Decrypt appends at the destination's position.
  TROEncryption settings;
  TMemoryStream in(std::string_view("tail")), out(std::string_view("head:"));
  out.SetPosition(5);
  settings.Decrypt(in, out);
  EXPECT_EQ(out.ToString(), "head:tail");
}

TEST(Envelope, BadHeadersRaise) {
  for (std::uint32_t flags : {4u, 7u, 0x100u, 0x80000000u})
    expect_raises_exactly<Exception>([&] { open(header(flags, 4) + "payload"); },
                                     "Invalid response type: Newer Velmora Server?");
  for (int method : {5, 255, 0x105})
    expect_raises_exactly<Exception>([&] { open(header(2, method) + "payload"); }, "OK, who forgot to create the cipher?");
  // Only the low byte of the method counts.
  const std::string sealed = seal("abc", tetBlowfish, false);
  std::string high = sealed;
  high[13] = 0x7F;
  EXPECT_EQ(open(high), "abc");

  // Cut short inside the flags or the method: refused, the destination left as it was.
  const std::string whole = header(2, 4);
  for (std::size_t cut : {8u, 10u, 12u, 14u}) {
    TROEncryption settings;
    TMemoryStream in(std::string_view(whole).substr(0, cut)), out(std::string_view("kept"));
    out.SetPosition(4);
    expect_raises_exactly<Exception>([&] { settings.Decrypt(in, out); },
                                     "Invalid response: the encryption header is incomplete");
    EXPECT_EQ(out.ToString(), "kept");
  }
}

TEST(Envelope, CompressedPayloadIsBounded) {
  // A length far beyond the limit is refused before anything is inflated.
  expect_raises_exactly<Exception>(
      [&] { open(header(1) + std::string("\xFF\xFF\xFF\xFF", 4) + "x"); },
      "Invalid response: the compressed payload claims 4294967295 bytes, more than the limit of 268435456 bytes");
  expect_raises_exactly<Exception>([&] { open(header(1) + "ab"); },
                                   "Invalid response: the compressed payload has no length");
  // A zlib stream that ends before the announced length, or is no zlib stream at all.
  std::string sealed = seal(compressible(5000), tetNone, true);
  sealed[12] = char(0x14);  // claim 0x1488 = 5256 bytes of the 5000
  EXPECT_THROW(open(sealed), EReadError);
  EXPECT_THROW(open(header(1) + std::string("\x05\x00\x00\x00", 4) + "not zlib"), EZLibError);
}

// Half the text's length decides the key length; separators decode to fewer bytes, and the
// missing bytes are zero rather than whatever follows in memory.
TEST(LibCipher, KeyFromHexadecimalText) {
  auto iv_of = [](std::string_view text) {
    TROLibCipher cipher(&NewCipher<TROCipher_Blowfish>, text);
    const auto iv = cipher.Cipher().InitVector();
    return std::vector<std::uint8_t>(iv.begin(), iv.end());
  };
  auto iv_of_key = [](std::vector<std::uint8_t> key) {
    auto c = make_ref<TROCipher_Blowfish>();
    c->Init(key, {});
    const auto iv = c->InitVector();
    return std::vector<std::uint8_t>(iv.begin(), iv.end());
  };
  EXPECT_EQ(iv_of("0A1B2C3D"), iv_of_key({0x0A, 0x1B, 0x2C, 0x3D}));
  EXPECT_EQ(iv_of("0a1b2c3d"), iv_of_key({0x0A, 0x1B, 0x2C, 0x3D}));
  EXPECT_EQ(iv_of("0A 1B-2C"), iv_of_key({0x0A, 0x1B, 0x2C, 0x00}));  // 8 characters: 4 bytes
  EXPECT_EQ(iv_of("$0A1B2C"), iv_of_key({0x0A, 0x1B, 0x2C}));
  // More text than the cipher takes: cut at the key size.
  const std::string long_text(200, '7');
  EXPECT_EQ(iv_of(long_text), iv_of_key(std::vector<std::uint8_t>(56, 0x77)));

  expect_raises<EROStringFormat>([] { TROLibCipher(&NewCipher<TROCipher_Blowfish>, "0g"); },
                                 "Input is not an valid Hexadecimal Format.");
  // One character makes an empty key, which Blowfish cannot use; Rijndael pads it with zeros.
  expect_raises<EROCipherException>([] { TROLibCipher(&NewCipher<TROCipher_Blowfish>, "5"); },
                                    "TROCipher_Blowfish needs a key of at least one byte");
  TROLibCipher rijndael(&NewCipher<TROCipher_Rijndael>, "5");
  EXPECT_EQ(rijndael.Cipher().Mode(), cmChainedXor);
  EXPECT_TRUE(rijndael.Cipher().Initialized());
}

}  // namespace
}  // namespace rpc
