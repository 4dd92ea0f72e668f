// The service host without sockets: operations reached by name, results in the form the request
// was asked in, and every failure answered with the binary error reply a client reads back.
#include "server/service_host.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/errors.h"
#include "messages/bin_message.h"
#include "messages/message_bytes.h"
#include "runtime/stream.h"
#include "support/expect_raises.h"

namespace rpc::test {

namespace {

// Sum(A, B: Integer): Integer and Fail(Kind: Integer), which raises what Kind says.
ServiceHost make_host() {
  // Sum adds its two integers. Fail throws one of three kinds, chosen by its argument, so the
  // tests can reach each error path of the host.
  ServiceHost host;
  host.Register("Calculator", "Sum", [](IROMessage& request, IROMessage& reply) {
    std::int32_t a = 0, b = 0;
    request.Read("A", a);
    request.Read("B", b);
    reply.Write("Result", a + b);
  });
  host.Register("Calculator", "Fail", [](IROMessage& request, IROMessage&) {
    std::int32_t kind = 0;
    request.Read("Kind", kind);
    // A framework exception class, carrying its own message.
    if (kind == 0) throw EROSessionNotFound(std::string("session 7 expired"));
    // A standard exception, which the host reports under the class EROException.
    if (kind == 1) throw std::runtime_error("out of range");
    // A value that is not an exception, which the host answers with a fixed text.
    throw 42;  // not an exception class at all
  });
  return host;
}

std::string sum_request(TROBinMessage& client, std::int32_t a, std::int32_t b) {
  client.Initialize(nullptr, "Calculator", "Sum");
  client.Write("A", a);
  client.Write("B", b);
  client.Finalize();
  TMemoryStream out;
  client.WriteToStream(out);
  return out.ToString();
}

// Raw request bytes: a plain request header, the Calculator and Fail names, then Kind as a
// four-byte integer.
std::string fail_request(std::int32_t kind) {
  return header(0, 0) + names("Calculator", "Fail") + le32(kind);
}

}  // namespace

TEST(ServiceHost, AnswersInTheFormItWasAskedIn) {
  ServiceHost host = make_host();
  for (const bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "plain");
    TROBinMessage client;
    client.SetUseCompression(compress);
    const TGUID id = client.GetClientID();
    const HostReply reply = host.HandleRequest(sum_request(client, 40, 2));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.content_type, "application/binary");
    EXPECT_FALSE(reply.error);
    // Byte 5 of the header is the compression flag, and the reply copies it from the request.
    EXPECT_EQ(reply.body[5], compress ? 1 : 0);
    if (!compress) {
      // A plain reply is the header with the request's ID, the same names, then 42 as le32 (40 +
      // 2).
      EXPECT_EQ(reply.body, header(0, 0, id) + names("Calculator", "Sum") + le32(42));
    }
    TMemoryStream in(reply.body);
    client.ReadFromStream(in);
    std::int32_t result = 0;
    client.Read("Result", result);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(client.GetClientID(), id);
  }
}

// Unknown names, too few or too many parameter bytes, handler exceptions, non-messages and replies
// sent as requests all give status 500 and an error reply.
TEST(ServiceHost, FailuresAreErrorRepliesWithClassAndText) {
  ServiceHost host = make_host();
  const struct {
    const char* name;
    std::string request;
    std::string error;  // as the host logs it
  } cases[] = {
      {"unknown service", header(0, 0) + names("Nowhere", "Sum"), "EROException: Unknown service \"Nowhere\""},
      {"unknown operation", header(0, 0) + names("Calculator", "Divide"),
       "EROException: Service \"Calculator\" has no operation \"Divide\""},
      {"parameter missing", header(0, 0) + names("Calculator", "Sum") + le32(1),
       "EROException: Unexpected end of stream."},
      {"parameter too many", header(0, 0) + names("Calculator", "Sum") + le32(1) + le32(2) + "x",
       "EROException: 1 unexpected bytes after the parameters of \"Sum\""},
      {"framework error of the handler", fail_request(0), "EROSessionNotFound: session 7 expired"},
      {"standard error of the handler", fail_request(1), "EROException: out of range"},
      {"anything else thrown", fail_request(2),
       "EROException: The operation failed with an error that is not an exception"},
      {"not a message", "GET / HTTP/1.1", "EROInvalidStream: Invalid binary header. Either incompatible or not a "
                                          "binary message.\r\rGET / HTTP/1.1"},
      {"a reply sent as request", header(0, 1) + counted("EROException") + counted("x"),
       "EROException: Message type 1 is not a request"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HostReply reply = host.HandleRequest(c.request);
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.content_type, "application/binary");
    // The logged error is "Class: text". EROInvalidStream is kept for a body that is not a message
    // at all.
    EXPECT_EQ(reply.error, c.error);
    // The expected string is split at its first ": " to get the class name and the text the body
    // must carry.
    const std::size_t colon = c.error.find(": ");
    const std::string class_name = c.error.substr(0, colon), text = c.error.substr(colon + 2);
    // The header takes the first 28 bytes. After it come the counted class name and the counted
    // text.
    EXPECT_EQ(reply.body.substr(28), counted(class_name) + counted(text));
  }

  // A registered class comes back as itself on the client's side, any other as the unregistered one.
  TROBinMessage client;
  // EROSessionNotFound is known to the client, so it is raised as that class. The
  // std::runtime_error case arrives as EROException and becomes the unregistered exception.
  TMemoryStream registered(host.HandleRequest(fail_request(0)).body);
  expect_raises_exactly<EROSessionNotFound>([&] { client.ReadFromStream(registered); },
                                            "An exception was raised on the server: session 7 expired");
  TMemoryStream unregistered(host.HandleRequest(fail_request(1)).body);
  expect_raises_exactly<EROUnregisteredServeException>([&] { client.ReadFromStream(unregistered); },
                                                       "An exception was raised on the server: out of range");
}

TEST(ServiceHost, ErrorOfACompressedRequestIsCompressed) {
  ServiceHost host = make_host();
  TROBinMessage client;
  client.SetUseCompression(true);
  client.Initialize(nullptr, "Calculator", "Fail");
  client.Write("Kind", std::int32_t{0});
  client.Finalize();
  TMemoryStream request;
  client.WriteToStream(request);
  const HostReply reply = host.HandleRequest(request.ToString());
  // Bytes 5 and 6 are both 1: the error reply is compressed, just as its request was, and has type
  // 1.
  EXPECT_EQ(reply.body.substr(5, 2), std::string("\1\1", 2));
  TMemoryStream in(reply.body);
  expect_raises_exactly<EROSessionNotFound>([&] { client.ReadFromStream(in); },
                                            "An exception was raised on the server: session 7 expired");
}

TEST(ServiceHost, ProbeAndServiceDescription) {
  ServiceHost host = make_host();
  const HostReply probe = host.HandleRequest("PROBE");
  EXPECT_EQ(probe.status, 200);
  EXPECT_EQ(probe.body, "PROBEDOK");

  // Services are registered after the host is built, and they show up in the generated
  // description.
  host.Register("A&B", "Go", [](IROMessage&, IROMessage&) {});
  HostReply rodl = host.HandleRequest("RODL");
  EXPECT_EQ(rodl.content_type, "text/xml");
  // Names are XML-escaped (& becomes &amp;) and listed in name order, not in the order they were
  // registered: A&B comes first although it was registered last, and Fail comes before Sum.
  EXPECT_EQ(rodl.body,
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<service-description>\n"
            "  <service name=\"A&amp;B\">\n    <operation name=\"Go\"/>\n  </service>\n"
            "  <service name=\"Calculator\">\n    <operation name=\"Fail\"/>\n    <operation name=\"Sum\"/>\n"
            "  </service>\n</service-description>\n");
  // A description that is set replaces the generated one word for word.
  host.SetServiceDescription("<own/>");
  EXPECT_EQ(host.HandleRequest("RODL").body, "<own/>");
}

TEST(ServiceHost, SealedRequestsAreOpenedAndTheirRepliesSealed) {
  ServiceHost host = make_host();
  // The host seals its replies with TwoFish and compression, whatever method the request used.
  host.Encryption().SetEncryptionMethod(tetTwoFish);
  host.Encryption().SetUseCompression(true);

  TROEncryption client_side;  // seals with its own method; the envelope names it
  client_side.SetEncryptionMethod(tetRijndael);
  TROBinMessage client;
  TMemoryStream plain(sum_request(client, 1, 2)), sealed;
  client_side.Encrypt(plain, sealed);
  const HostReply reply = host.HandleRequest(sealed.ToString());
  ASSERT_EQ(reply.body.substr(0, 7), "radaruv");
  // Byte 11 of the sealed reply names the host's method, not the client's Rijndael.
  EXPECT_EQ(reply.body[11], tetTwoFish);
  TMemoryStream sealed_reply(reply.body), opened;
  client_side.Decrypt(sealed_reply, opened);
  // The opened stream is rewound before the message is read from it.
  opened.SetPosition(0);
  client.ReadFromStream(opened);
  std::int32_t result = 0;
  client.Read("Result", result);
  EXPECT_EQ(result, 3);

  // Sealed "PROBE" gets a sealed answer; an envelope that does not open, a plain error.
  TMemoryStream probe(std::string_view("PROBE")), sealed_probe;
  client_side.Encrypt(probe, sealed_probe);
  TMemoryStream probe_reply(host.HandleRequest(sealed_probe.ToString()).body), probe_opened;
  client_side.Decrypt(probe_reply, probe_opened);
  EXPECT_EQ(probe_opened.ToString(), "PROBEDOK");

  std::string unknown_method = sealed.ToString();
  // Byte 11 names the method. 9 is one the host cannot open, so it answers with a plain, unsealed
  // error reply of type 1.
  unknown_method[11] = 9;
  const HostReply unopened = host.HandleRequest(unknown_method);
  EXPECT_EQ(unopened.status, 500);
  EXPECT_EQ(unopened.body.substr(0, 7), std::string("RO107\0\1", 7));
}

}  // namespace rpc::test
