/*
 * Tests TROBinMessage by writing messages with Initialize, Write, Finalize and WriteToStream and
 * reading them back with ReadFromStream, often on the same object. The checks cover the defaults
 * of the two constructors, a compressed body behind a 28-byte header that stays uncompressed,
 * exact errors for input that is no message or is cut short, and a request, reply and error reply
 * round trip with their event callbacks. A final check covers the limit on the decompressed size.
 */
#include "messages/bin_message.h"

#include <gtest/gtest.h>

#include "compression/zlib_routines.h"
#include "core/errors.h"
#include "messages/message_bytes.h"
#include "support/expect_raises.h"

namespace rpc::test {

namespace {

// Decompresses a whole buffer, so a compressed body can be compared with the uncompressed one.
std::string inflate(const std::string& data) {
  TMemoryStream in(data), out;
  DecompressStream(in, out);
  return out.ToString();
}

// Reinitializes the given object on every call, so one message can build several requests in a
// row; returns the whole serialized request.
std::string request_for(TROBinMessage& m, const std::string& command) {
  m.Initialize(nullptr, "DovranexCommandService", "ExecuteCommand");
  m.Write("Command", command);
  m.Finalize();
  TMemoryStream request;
  m.WriteToStream(request);
  return request.ToString();
}

}  // namespace

// The default constructor leaves compression off with a buffer size of 0, while the owned one
// turns it on with 262144; each instance gets its own client ID.
TEST(BinMessage, ConstructorsSetDifferentDefaults) {
  TROBinMessage plain;
  EXPECT_FALSE(plain.UseCompression());
  EXPECT_EQ(plain.CompressionBufferSize(), 0);
  TROComponent owner;
  auto& owned = make_owned<TROBinMessage>(owner);
  EXPECT_TRUE(owned.UseCompression());
  EXPECT_EQ(owned.CompressionBufferSize(), 262144);
  EXPECT_NE(plain.GetClientID(), owned.GetClientID());
}

TEST(BinMessage, CompressedRequestKeepsTheHeaderAndInflatesToTheBody) {
  TROBinMessage m;
  const std::string plain = request_for(m, "A");
  int compress_events = 0;
  // The uncompressed request is 77 bytes, a 28-byte header and a 49-byte body, so the callback
  // reports an original size of 49.
  m.OnCompress = [&](std::int32_t original, std::int32_t compressed, std::int32_t time) {
    ++compress_events;
    EXPECT_EQ(original, 49);
    EXPECT_GT(compressed, 28);
    EXPECT_EQ(time, 0);
  };
  request_for(m, "A");
  EXPECT_EQ(compress_events, 0);  // not fired while compression is off

  m.SetUseCompression(true);
  const std::string packed = request_for(m, "A");
  EXPECT_EQ(compress_events, 1);
  // The first 28 bytes are "RO107", a compression flag of 1 at offset 5 and 22 bytes equal to
  // those of the uncompressed request; only the body after them is compressed.
  EXPECT_EQ(packed.substr(0, 5), "RO107");
  EXPECT_EQ(packed[5], 1);
  EXPECT_EQ(packed.substr(6, 22), plain.substr(6, 22));
  EXPECT_EQ(inflate(packed.substr(28)), plain.substr(28));
}

TEST(BinMessage, ReadsCompressedRepliesAndReportsSizes) {
  TROBinMessage server;
  server.SetUseCompression(true);
  server.Initialize(nullptr, "S", "Op");
  server.Write("Result", true);
  TMemoryStream reply;
  server.WriteToStream(reply);

  TROBinMessage client;
  std::int32_t original = 0, compressed = 0;
  client.OnDecompress = [&](std::int32_t o, std::int32_t c, std::int32_t) { original = o, compressed = c; };
  client.ReadFromStream(reply);
  EXPECT_TRUE(client.LastReplyCompressed());
  // Client ID, interface name and message name are taken from the reply header.
  EXPECT_EQ(client.GetClientID(), server.GetClientID());
  EXPECT_EQ(client.GetInterfaceName(), "S");
  EXPECT_EQ(client.GetMessageName(), "Op");
  bool result = false;
  client.Read("Result", result);
  EXPECT_TRUE(result);
  // The decompressed body is 15 bytes, and the reported compressed size equals the whole reply
  // stream, header included.
  EXPECT_EQ(original, 4 + 1 + 4 + 2 + 4);
  EXPECT_EQ(compressed, reply.Size());
}

TEST(BinMessage, RefusesWhatIsNoMessage) {
  const std::string page = "<html>\n\t\xE9t\xE9\r</html>";
  TMemoryStream stream(page);
  TROBinMessage m;
  // In this example each newline, tab and byte above 127 of the input shows as a dot, while the
  // carriage return is kept.
  expect_raises<EROInvalidStream>([&] { m.ReadFromStream(stream); },
                                  "Invalid binary header. Either incompatible or not a binary message.\r\r"
                                  "<html>...t.\r</html>");
  // Four bytes, shorter than the magic, give an invalid stream, whereas "RO107" alone below gives
  // an unexpected end.
  TMemoryStream four("RO10");
  EXPECT_THROW(m.ReadFromStream(four), EROInvalidStream);

  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  // Lengths over 256 for a name and over 65536 for error text are refused by value, before any
  // string bytes are read; a damaged compressed body fails with the zlib "data error".
  const Case cases[] = {
      {"magic alone", "RO107", "Unexpected end of stream."},
      {"name count cut short", header(0, 0) + "\x05\x00", "Unexpected end of stream."},
      {"name longer than 256", header(0, 0) + le32(257) + std::string(257, 'n'),
       "Stream read error: Invalid string length \"257\""},
      {"error text longer than 65536", header(0, 1) + counted("E") + le32(65537),
       "Stream read error: Invalid string length \"65537\""},
      {"corrupt compressed body", header(1, 0) + "\x78\x9C\xFF\xFF\xFF", "data error"},
      {"name cut short", header(0, 0) + le32(100) + "Dovranex", "Unexpected end of stream."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream s(c.bytes);
    try {
      m.ReadFromStream(s);
      ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // Still usable afterwards.
  EXPECT_EQ(request_for(m, "A").size(), 77u);
}

TEST(BinMessage, ServerSideRoundTrip) {
  // The request as a server reads it ...
  TROBinMessage client;
  TMemoryStream request(request_for(client, "faderstart 1"));
  TROBinMessage server;
  server.ReadFromStream(request);
  std::string command;
  server.Read("Command", command);
  EXPECT_EQ(command, "faderstart 1");
  EXPECT_EQ(server.GetMessageName(), "ExecuteCommand");

  // ... its reply ...
  server.Initialize(nullptr, server.GetInterfaceName(), server.GetMessageName());
  server.Write("Result", true);
  server.Finalize();
  TMemoryStream reply;
  server.WriteToStream(reply);
  client.ReadFromStream(reply);
  bool result = false;
  client.Read("Result", result);
  EXPECT_TRUE(result);

  // ... and its error reply, raised on the client as the registered class.
  TMemoryStream error_reply;
  int written = 0;
  server.OnWriteException = [&](TROMessage&, TStream& s, const Exception& e) {
    ++written;
    EXPECT_EQ(&s, &error_reply);
    EXPECT_EQ(e.Message(), "session expired");
  };
  // OnWriteException receives the target stream and the exception, and fires once per written
  // error.
  server.WriteException(error_reply, EROSessionNotFound("session expired"));
  EXPECT_EQ(written, 1);
  // Header of type 1 with the client's identifier, class name, text, and nothing after them.
  EXPECT_EQ(server.GetClientID(), client.GetClientID());
  EXPECT_EQ(error_reply.ToString(),
            header(0, 1, client.GetClientID()) + counted("EROSessionNotFound") + counted("session expired"));
  int seen = 0;
  // Called once with the rebuilt exception; ReadFromStream then raises it as EROSessionNotFound
  // with the prefixed text.
  client.OnServerException = [&](Exception& e) {
    ++seen;
    EXPECT_EQ(e.ClassName(), "EROSessionNotFound");
  };
  expect_raises_exactly<EROSessionNotFound>([&] { client.ReadFromStream(error_reply); },
                                            "An exception was raised on the server: session expired");
  EXPECT_EQ(seen, 1);
}

// A 100000-character message name gives a body that inflates far beyond the client's 1000-byte
// limit, so reading raises EZLibError.
TEST(BinMessage, RefusesACompressedBodyThatInflatesBeyondTheLimit) {
  TROBinMessage server;
  server.SetUseCompression(true);
  server.Initialize(nullptr, "S", std::string(100000, 'x'));
  TMemoryStream reply;
  server.WriteToStream(reply);
  TROBinMessage client;
  client.SetMaxDecompressedSize(1000);
  EXPECT_THROW(client.ReadFromStream(reply), EZLibError);
}

}  // namespace rpc::test
