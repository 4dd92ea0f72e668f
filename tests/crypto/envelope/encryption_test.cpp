// The encryption settings: defaults, setters, copying and the stream hooks.
#include "crypto/envelope/encryption.h"

#include <gtest/gtest.h>

#include "support/expect_raises.h"

namespace rpc {
namespace {

// With tetNone, no compression and no handlers, both calls only copy bytes. Starting plain at
// position 5 checks that Encrypt still reads from the first byte, since reading from 5 would drop
// "reque".
TEST(EncryptionSettings, DefaultsLeaveStreamsUnchanged) {
  TROEncryption settings;
  EXPECT_EQ(settings.EncryptionMethod(), tetNone);
  EXPECT_EQ(settings.EncryptionSendKey(), "");
  EXPECT_EQ(settings.EncryptionRecvKey(), "");
  EXPECT_FALSE(settings.UseCompression());
  EXPECT_FALSE(settings.OnBeforeEncryption);
  EXPECT_FALSE(settings.OnAfterDecryption);

  TMemoryStream plain(std::string_view("request bytes"));
  plain.SetPosition(5);  // Encrypt takes the whole stream, wherever it stands
  TMemoryStream sealed;
  settings.Encrypt(plain, sealed);
  EXPECT_EQ(sealed.ToString(), "request bytes");

  TMemoryStream opened(std::string_view("prefix:"));
  // The position is set to the end of "prefix:", so Decrypt's output is appended after it rather
  // than overwriting it.
  opened.SetPosition(opened.Size());
  // The stream is rewound so that Decrypt reads sealed from its first byte.
  sealed.SetPosition(0);
  settings.Decrypt(sealed, opened);
  EXPECT_EQ(opened.ToString(), "prefix:request bytes");
}

// A setter that only stores a changed value must still store every change.
TEST(EncryptionSettings, SettersStoreValues) {
  TROEncryption settings;
  settings.SetEncryptionMethod(tetTwoFish);
  settings.SetEncryptionSendKey("0011");
  settings.SetEncryptionRecvKey("2233");
  settings.SetUseCompression(true);
  // Setting the same value a second time must leave the flag true.
  settings.SetUseCompression(true);
  EXPECT_EQ(settings.EncryptionMethod(), tetTwoFish);
  EXPECT_EQ(settings.EncryptionSendKey(), "0011");
  EXPECT_EQ(settings.EncryptionRecvKey(), "2233");
  EXPECT_TRUE(settings.UseCompression());
}

// Assign copies the method, both keys, the compression flag and both handlers. The copied lambdas
// still capture the test's counters, so calling them through dest moves before and after.
TEST(EncryptionSettings, AssignCopiesSettingsAndHandlers) {
  TROEncryption source;
  source.SetEncryptionMethod(tetRijndael);
  source.SetEncryptionSendKey("AA");
  source.SetEncryptionRecvKey("BB");
  source.SetUseCompression(true);
  int before = 0, after = 0;
  source.OnBeforeEncryption = [&](TObject*, TStream&, std::unique_ptr<TStream>&) { ++before; };
  source.OnAfterDecryption = [&](TObject*, TStream&, std::unique_ptr<TStream>&) { ++after; };

  TROEncryption dest;
  dest.Assign(&source);
  EXPECT_EQ(dest.EncryptionMethod(), tetRijndael);
  EXPECT_EQ(dest.EncryptionSendKey(), "AA");
  EXPECT_EQ(dest.EncryptionRecvKey(), "BB");
  EXPECT_TRUE(dest.UseCompression());
  ASSERT_TRUE(dest.OnBeforeEncryption && dest.OnAfterDecryption);
  TMemoryStream s;
  std::unique_ptr<TStream> none;
  // The lambdas ignore their arguments, so an empty pointer is enough here; the counts show that
  // dest holds the source's closures.
  dest.OnBeforeEncryption(&dest, s, none);
  dest.OnAfterDecryption(&dest, s, none);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
}

TEST(EncryptionSettings, AssignToOtherClassFails) {
  TROEncryption settings;
  TCollectionItem other;
  // Assigning in the other direction, from a TROEncryption into a TCollectionItem, raises
  // EConvertError with both class names in the message.
  test::expect_raises<EConvertError>([&] { other.Assign(&settings); },
                                     "Cannot assign a TROEncryption to a TCollectionItem");
}

// A handler may replace the stream: the settings object then uses and frees the new one.
TEST(EncryptionSettings, HandlersReplaceStreams) {
  TROEncryption settings;
  TObject* sender = nullptr;
  // The handler records the sender so the test can check that Encrypt passes the settings object.
  // The replacement is left at position 3, yet the output is all of "replaced", so its whole
  // content is used wherever it stands.
  settings.OnBeforeEncryption = [&](TObject* s, TStream& original, std::unique_ptr<TStream>& processed) {
    sender = s;
    EXPECT_EQ(original.Size(), 5);
    processed = std::make_unique<TMemoryStream>(std::string_view("replaced"));
    processed->SetPosition(3);
  };
  // The handler rewinds original, copies all of it and appends "!". The result "replaced!" shows
  // that original held the received bytes and that processed became the output.
  settings.OnAfterDecryption = [](TObject*, TStream& original, std::unique_ptr<TStream>& processed) {
    original.SetPosition(0);
    auto upper = std::make_unique<TMemoryStream>();
    upper->CopyFrom(original, original.Size());
    upper->WriteBuffer("!", 1);
    processed = std::move(upper);
  };
  // tetNone without compression, so only the handlers change the data.
  TMemoryStream plain(std::string_view("plain")), sealed, opened;
  settings.Encrypt(plain, sealed);
  EXPECT_EQ(sender, &settings);
  EXPECT_EQ(sealed.ToString(), "replaced");
  sealed.SetPosition(0);
  settings.Decrypt(sealed, opened);
  EXPECT_EQ(opened.ToString(), "replaced!");
}

}  // namespace
}  // namespace rpc
