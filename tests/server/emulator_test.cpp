/*
 * Checks handle_request, which takes the raw bytes of one request and returns an EmulatorReply
 * with status, content type, body, the command it carried and the error text. Well-formed requests
 * are written by a TROBinMessage client, and the reply body is read back by the same client
 * object, so its client ID and compression setting link the request to the answer. Malformed
 * requests are built byte by byte with header, names, le32 and counted. Each case then checks both
 * the reply fields and what a client makes of the body.
 */
#include "server/emulator.h"

#include <gtest/gtest.h>

#include "compression/zlib_routines.h"
#include "core/errors.h"
#include "crypto/envelope/envelope.h"
#include "messages/bin_message.h"
#include "messages/message_bytes.h"
#include "runtime/stream.h"
#include "support/expect_raises.h"

namespace rpc::test {

namespace {

// An ExecuteCommand request as the client's message writes it.
std::string request_for(const std::string& command, TROBinMessage& client) {
  // Initialize, Write and Finalize must all run before WriteToStream. The caller keeps the client
  // so that it can later read the reply with the same settings.
  client.Initialize(nullptr, "DovranexCommandService", "ExecuteCommand");
  client.Write("Command", command);
  client.Finalize();
  TMemoryStream out;
  client.WriteToStream(out);
  return out.ToString();
}

// Runs the bytes through CompressStream at the default level. A long run of zeros shrinks to a
// small body, so the size limit can only be hit once the body is inflated.
std::string compressed(const std::string& bytes) {
  TMemoryStream in(bytes), out;
  CompressStream(in, out, level_code_default);
  return out.ToString();
}

}  // namespace

TEST(Emulator, ExecuteCommandIsAnsweredWithTrue) {
  // The same call is made once plain and once compressed, because the reply must keep the
  // request's form.
  for (const bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed request" : "plain request");
    TROBinMessage client;
    client.SetUseCompression(compress);
    const TGUID id = client.GetClientID();
    const EmulatorReply reply = handle_request(request_for("faderstart 1", client));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.content_type, "application/binary");
    EXPECT_EQ(reply.command, "faderstart 1");
    EXPECT_FALSE(reply.error);

    TMemoryStream in(reply.body);
    // Clearing the ID before reading proves that the ID checked below comes from the reply and is
    // not left over from the request.
    client.SetClientID({});
    client.ReadFromStream(in);
    EXPECT_EQ(client.LastReplyCompressed(), compress);  // answered in the form it was asked in
    EXPECT_EQ(client.GetClientID(), id);
    EXPECT_EQ(client.GetInterfaceName(), "DovranexCommandService");
    EXPECT_EQ(client.GetMessageName(), "ExecuteCommand");
    bool result = false;
    client.Read("Result", result);
    EXPECT_TRUE(result);
    if (!compress) {
      // A plain reply is fully fixed: a header with flag 0, type 0 and the request's ID, the
      // default service and operation names, then the four-byte value 1 for a true Result.
      EXPECT_EQ(reply.body, header(0, 0, id) + names() + le32(1));
    }
  }
}

// PROBE and RODL are matched as whole bodies before any message reading, and neither one yields a
// command.
TEST(Emulator, RawRequestsOutsideTheMessageFormat) {
  EmulatorReply probe = handle_request("PROBE");
  EXPECT_EQ(probe.status, 200);
  EXPECT_EQ(probe.body, "PROBEDOK");
  EXPECT_FALSE(probe.command);

  EmulatorReply rodl = handle_request("RODL");
  EXPECT_EQ(rodl.status, 200);
  EXPECT_EQ(rodl.content_type, "text/xml");
  // RODL is answered with the fixed service description, which must list ExecuteCommand.
  EXPECT_EQ(rodl.body, emulator_service_description());
  EXPECT_NE(rodl.body.find("name=\"ExecuteCommand\""), std::string::npos);

  // Only the exact bytes count: anything near them is a message that fails to read.
  EXPECT_EQ(handle_request("PROBE\n").status, 500);
  // The match is case-sensitive, so a lowercase probe is read as a broken message.
  EXPECT_EQ(handle_request("probe").status, 500);
}

// Each bad request gets status 500 and an error reply that a client reads back as the server's
// error, with a text that says what was wrong.
TEST(Emulator, BadRequestsGetAnErrorReplyThatSaysWhy) {
  // This is one byte over the request limit, but it is sent compressed, so only the inflated size
  // goes over.
  const std::string zeros(emulator_max_request_size + 1, '\0');
  const struct {
    const char* name;
    std::string request;
    std::string text;
  } cases[] = {
      {"text", "garbage", "Invalid binary header. Either incompatible or not a binary message.\r\rgarbage"},
      {"empty", "", "Invalid binary header. Either incompatible or not a binary message.\r\r"},
      {"header only", header(0, 0), "Unexpected end of stream."},
      {"no command", header(0, 0) + names(), "Unexpected end of stream."},
      {"command cut short", header(0, 0) + names() + le32(10) + "ab", "Unexpected end of stream."},
      {"name too long", header(0, 0) + le32(300) + std::string(300, 'x'),
       "Stream read error: Invalid string length \"300\""},
      {"unknown service", header(0, 0) + names("OtherService") + counted("A"), "Unknown service \"OtherService\""},
      {"unknown operation", header(0, 0) + names("DovranexCommandService", "Shutdown") + counted("A"),
       "Service \"DovranexCommandService\" has no operation \"Shutdown\""},
      {"trailing bytes", header(0, 0) + names() + counted("A") + "zz",
       "2 unexpected bytes after the parameters of \"ExecuteCommand\""},
      {"error reply as request", header(0, 1) + counted("EROSessionNotFound") + counted("x"),
       "Message type 1 is not a request"},
      {"type 2", header(0, 2) + counted("A"), "Message type 2 is not a request"},
      {"corrupt compressed body", header(1, 0) + "not zlib", "data error"},
      {"compressed body too large", header(1, 0) + compressed(zeros),
       "Decompressed data exceeds the limit of 16777216 bytes"},
  };
  // Every bad case must give 500, a binary body, no command, and an error text that contains the
  // expected wording.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const EmulatorReply reply = handle_request(c.request);
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.content_type, "application/binary");
    EXPECT_FALSE(reply.command);
    ASSERT_TRUE(reply.error);
    // A substring is searched rather than compared, because the error field puts the class name
    // before the text.
    EXPECT_NE(reply.error->find(c.text), std::string::npos) << *reply.error;

    TROBinMessage client;
    TMemoryStream in(reply.body);
    // For each of these failures the client raises EROUnregisteredServeException, with the
    // server's text after a fixed prefix.
    expect_raises_exactly<EROUnregisteredServeException>([&] { client.ReadFromStream(in); },
                                                         "An exception was raised on the server: " + c.text);
  }
}

TEST(Emulator, ErrorReplyNamesTheErrorClass) {
  const EmulatorReply reply = handle_request(header(0, 0) + names("OtherService") + counted("A"));
  // the whole reply: the header of type 1 (the request's zero identifier), class name and text
  const std::string text = "Unknown service \"OtherService\"";
  // The body is a type-1 header (with the request's zero identifier) followed by the counted class
  // name and text. The error field joins the same two parts with ": ".
  EXPECT_EQ(reply.body, header(0, 1) + counted("EROException") + counted(text));
  EXPECT_EQ(*reply.error, "EROException: " + text);
}

TEST(Emulator, SealedRequestsGetSealedRepliesAndPlainOnesPlain) {
  TROBinMessage client;
  const std::string plain = request_for("faderstart 2", client);
  // The envelope gives the method used for replies and asks for compression. The request is sealed
  // with a different method, to show that the reply does not copy it.
  const EmulatorEnvelope envelope{tetRijndael, "", true};

  TROEncryption settings;
  settings.SetEncryptionMethod(tetBlowfish);  // the request's own header names its method
  TMemoryStream request(plain), sealed;
  settings.Encrypt(request, sealed);
  EmulatorReply reply = handle_request(sealed.ToString(), envelope);
  EXPECT_EQ(reply.command, "faderstart 2");
  ASSERT_EQ(reply.body.substr(0, 7), "radaruv");
  // Byte 7 holds the flags, where 3 means both compressed and encrypted. Byte 11 names the reply's
  // method.
  EXPECT_EQ(reply.body[7], 3);  // compressed and encrypted
  EXPECT_EQ(reply.body[11], tetRijndael);
  TMemoryStream sealed_reply(reply.body), opened;
  // Decrypt can open a Rijndael reply with Blowfish settings, because the method is read from the
  // envelope header.
  settings.Decrypt(sealed_reply, opened);
  client.ReadFromStream(opened);
  bool result = false;
  client.Read("Result", result);
  EXPECT_TRUE(result);

  // With the same envelope set, an unsealed request still gets an unsealed reply.
  reply = handle_request(plain, envelope);
  EXPECT_EQ(reply.body.substr(0, 5), "RO107");
}

}  // namespace rpc::test
