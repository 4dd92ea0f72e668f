/*
 * Tests TROBinMessage's events, cloning and reference counting, the class checks in Assign, and
 * module info drawn from a service description reader. OtherMessage is a registered descendant of
 * TROBinMessage used for the Assign checks, and Reader writes a fixed ten-byte description.
 */
#include "messages/message.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "messages/bin_message.h"
#include "messages/message_bytes.h"
#include "support/expect_raises.h"

namespace rpc::test {

namespace {

class OtherMessage : public TROBinMessage {
  RPC_CLASS(OtherMessage)
};

// Naming TROBinMessage as the parent makes OtherMessage a descendant, which Assign accepts in one
// direction only.
const TClass& OtherMessage::StaticClass() {
  static const TClass info{"OtherMessage", &TROBinMessage::StaticClass(), &make_instance<OtherMessage>};
  return info;
}

class Reader : public TROServiceDescriptionReader {
public:
  using TROServiceDescriptionReader::TROServiceDescriptionReader;

protected:
  void WriteDescription(TStream& aStream) override { aStream.WriteBuffer("<Library/>", 10); }
};

}  // namespace

TEST(Message, EventsFireInOrderWithTheirPositions) {
  TROBinMessage m;
  std::vector<std::string> log;
  // Runs before any handler is set, so it logs nothing; it leaves OldService as the interface name
  // that the later initialize event still reports.
  m.Initialize(nullptr, "OldService", "OldOperation");
  m.OnInitializeMessage = [&](TROMessage& sender, IROTransport*, const std::string& service, const std::string& op) {
    log.push_back("initialize " + sender.GetInterfaceName() + " -> " + service + "." + op);
  };
  m.OnWriteMessageParameter = [&](TROMessage&, std::string_view name, const TTypeInfo* type, const void* ref,
                                  TParamAttributes) {
    log.push_back("write " + std::string(name) + " " + type->Name + " " + *static_cast<const std::string*>(ref));
  };
  m.OnFinalizeMessage = [&](TROMessage&) { log.push_back("finalize"); };
  m.OnWriteToStream = [&](TStream& s) { log.push_back("to stream at " + std::to_string(s.Position())); };
  m.OnReadFromStream = [&](TStream& s) { log.push_back("from stream at " + std::to_string(s.Position())); };
  m.OnReadMessageParameter = [&](TROMessage&, std::string_view name, const TTypeInfo*, const void* ref,
                                 TParamAttributes) {
    log.push_back("read " + std::string(name) + " " + (*static_cast<const bool*>(ref) ? "true" : "false"));
  };

  m.Initialize(nullptr, "NewService", "NewOperation");
  m.Write("Command", std::string("go"));
  m.Finalize();
  TMemoryStream request;
  m.WriteToStream(request);
  // The write event saw position 0, and the stream is left at 0 after writing.
  EXPECT_EQ(request.Position(), 0);

  TMemoryStream reply(header(0, 0) + names() + le32(1));
  // Starting at 9 rather than 0 shows that the read event reports the position it was given,
  // before any rewinding.
  reply.SetPosition(9);
  m.ReadFromStream(reply);
  bool result = false;
  m.Read("Result", result);

  EXPECT_EQ(log, (std::vector<std::string>{"initialize OldService -> NewService.NewOperation", "write Command AnsiString go",
                                           "finalize", "to stream at 0", "from stream at 9", "read Result true"}));
  // Without the event the stream is still left at its start.
  m.OnWriteToStream = nullptr;
  TMemoryStream again;
  m.WriteToStream(again);
  EXPECT_EQ(again.Position(), 0);
}

TEST(Message, ClonesFreeThemselvesConstructedMessagesDoNot) {
  TROBinMessage m;
  m.SetUseCompression(true);
  m.OnFinalizeMessage = [](TROMessage&) {};
  {
    // Dropping this only reference does not free m, a stack object; a constructed message does not
    // free itself when its count reaches zero.
    RefPtr<IROMessage> counted(static_cast<IROMessage*>(&m));
  }  // the last reference goes; the message lives on
  EXPECT_EQ(m.GetInterfaceName(), "");

  // A clone keeps the compression flag and the event handlers but gets a fresh client ID.
  RefPtr<TROMessage> clone = m.CreateRefCountedClone();
  auto& copy = dynamic_cast<TROBinMessage&>(*clone);
  EXPECT_TRUE(copy.UseCompression());
  EXPECT_TRUE(copy.OnFinalizeMessage);
  EXPECT_NE(copy.GetClientID(), m.GetClientID());
  RefPtr<IROMessage> cloned = m.Clone();
  EXPECT_TRUE(cloned);
  // Both clones are freed with their last references (LeakSanitizer checks it).
}

TEST(Message, AssignRefusesUnrelatedClasses) {
  TROBinMessage m;
  OtherMessage other;
  EXPECT_NO_THROW(m.Assign(&other));  // a descendant is accepted
  // Assign accepts a source whose class is the target's class or descends from it, and raises
  // EROException otherwise; a null source is accepted.
  expect_raises_exactly<EROException>([&] { other.Assign(&m); }, "Cannot Assign a OtherMessage t a TROBinMessage");
  TROComponent component;
  expect_raises_exactly<EROException>([&] { m.Assign(&component); }, "Cannot Assign a TROBinMessage t a TROComponent");
  EXPECT_NO_THROW(m.Assign(nullptr));
}

TEST(Message, ModuleInfoComesFromTheReaderWhichIsForgottenWhenFreed) {
  TROBinMessage m;
  TMemoryStream out;
  std::uint8_t format = 9;
  // With no reader set, GetModuleInfo raises EResNotFound.
  expect_raises<EResNotFound>([&] { m.GetModuleInfo(out, nullptr, format); }, "Resource RODLFILE not found");
  {
    Reader reader;
    int events = 0;
    reader.OnBeforeRead = reader.OnAfterRead = [&](TROServiceDescriptionReader&) { ++events; };
    m.SetRODLReader(&reader);
    // The reader writes its description, sets the format to 0 and fires OnBeforeRead and
    // OnAfterRead once each.
    m.GetModuleInfo(out, nullptr, format);
    EXPECT_EQ(out.ToString(), "<Library/>");
    EXPECT_EQ(format, 0);
    EXPECT_EQ(events, 2);
  }
  // Destroying the reader cleared the message's pointer to it.
  EXPECT_EQ(m.RODLReader(), nullptr);
}

}  // namespace rpc::test
