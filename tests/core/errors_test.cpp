/*
 * Tests the server exception registry, the raise helpers and hex parsing. Lookups of exception
 * classes by name ignore case, and an unknown or empty name yields EROUnregisteredServeException.
 * RegisterExceptionClass and UnregisterExceptionClass add a class to that lookup and remove it
 * again. RaiseError and NotSupported build their messages from texts and arguments.
 * RaiseInvalidStreamError adds a printable dump of the stream to its message, and
 * HexStringToBinary turns hex pairs into bytes.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

#include "support/expect_raises.h"

namespace rpc {

using test::expect_raises;
using test::expect_raises_exactly;

TEST(ServerErrorRegistry, FindsRegisteredClassesWithoutRegardToCase) {
  EXPECT_EQ(&FindROExceptionClass("erosessionnotfound"), &EROSessionNotFound::StaticClass());
  // The base class name itself is not found, so it falls back like any unknown name.
  EXPECT_EQ(&FindROExceptionClass("EROServerException"), &EROUnregisteredServeException::StaticClass());
  EXPECT_EQ(&FindROExceptionClass(""), &EROUnregisteredServeException::StaticClass());

  // Each registration here is undone below, so the shared registry is left as it was for other
  // tests.
  RegisterExceptionClass(EROChannelBusy::StaticClass());
  EXPECT_EQ(&FindROExceptionClass("EROCHANNELBUSY"), &EROChannelBusy::StaticClass());
  UnregisterExceptionClass(EROChannelBusy::StaticClass());
  EXPECT_EQ(&FindROExceptionClass("EROChannelBusy"), &EROUnregisteredServeException::StaticClass());
}

TEST(ServerErrorRegistry, ClassesCreateAndRaiseAsThemselves) {
  std::unique_ptr<TObject> made = FindROExceptionClass("EROSessionNotFound").Create();
  auto& error = dynamic_cast<Exception&>(*made);
  error.SetMessage("gone");
  // The created object raises as its own class, not as the Exception it was cast to.
  expect_raises_exactly<EROSessionNotFound>([&] { error.Raise(); }, "gone");
  EXPECT_TRUE(EROUnregisteredServeException::StaticClass().InheritsFrom(EROServerException::StaticClass()));
}

TEST(RaiseError, FormatsAndNotSupportedPrefixes) {
  expect_raises_exactly<EROException>([] { RaiseError(texts::cannot_assign, {"A", "B"}); },
                                      "Cannot Assign a A t a B");
  expect_raises_exactly<EROException>([] { NotSupported(); }, "Not Supported");
  // A given text goes in front of "Not Supported".
  expect_raises_exactly<EROException>([] { NotSupported("Unsupported variant type \"9\""); },
                                      "Unsupported variant type \"9\" Not Supported");
}

TEST(RaiseInvalidStreamError, DumpsTheFirst500BytesPrintably) {
  TMemoryStream empty;
  // An empty stream leaves only the two "\r" separators after the message.
  expect_raises<EROInvalidStream>([&] { RaiseInvalidStreamError("bad %s", {"x"}, empty); }, "bad x\r\r");

  std::string bytes(600, 'a');
  bytes[0] = '\n';
  bytes[1] = '\r';
  bytes[2] = 127;
  bytes[3] = static_cast<char>(128);
  bytes[4] = '\t';
  bytes[499] = 'z';
  bytes[500] = 'Z';
  TMemoryStream s(bytes);
  s.SetPosition(100);  // the dump starts at the stream's start whatever its position
  // Only bytes 0 to 499 are dumped, so 'z' stays in and 'Z' is cut off. '\n', byte 128 and '\t'
  // become '.', while '\r' and 127 are kept as they are.
  std::string expected = bytes.substr(0, 500);
  expected[0] = '.';
  expected[3] = '.';
  expected[4] = '.';
  expect_raises<EROInvalidStream>([&] { RaiseInvalidStreamError(texts::invalid_binary_header, {}, s); },
                                  std::string(texts::invalid_binary_header) + "\r\r" + expected);
}

TEST(HexStringToBinary, SkipsBlanksAndLineEndsAndNeedsPairs) {
  EXPECT_EQ(HexStringToBinary("0A ff\r\n10"), std::string("\x0A\xFF\x10", 3));
  EXPECT_EQ(HexStringToBinary(""), "");
  // The newline is skipped, which leaves three hex digits, an odd count.
  expect_raises<EROException>([] { HexStringToBinary("AB\nC"); }, "String length must be 2n");
  EXPECT_THROW(HexStringToBinary("GG"), EROException);
}

}  // namespace rpc
