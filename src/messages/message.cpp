/*
 * Implements the abstract message's base behaviour, which fires the user events around each step
 * and leaves the framing to a concrete format. Parameters pass through the serializer that
 * InitObject creates, and a reference-counted clone copies the reader and the events. The
 * service-description reader is held uncounted and cleared by component free notification. The
 * file also keeps the start-up list of message classes, which begins with the binary message.
 */
#include "messages/message.h"

#include <vector>

#include "core/errors.h"
#include "core/transport_intf.h"
#include "messages/bin_message.h"
#include "serialization/serializer.h"

namespace rpc {

const TClass& TROMessage::StaticClass() {
  static const TClass info{"TROMessage", &TROComponent::StaticClass(), nullptr,
                           {event_property("OnWriteToStream"), event_property("OnReadFromStream"),
                            event_property("OnServerException"), event_property("OnInitializeMessage"),
                            event_property("OnFinalizeMessage"), event_property("OnWriteMessageParameter"),
                            event_property("OnReadMessageParameter"), event_property("OnWriteException")}};
  return info;
}

void TROServiceDescriptionReader::ReadDescription(TStream& aStream) {
  if (OnBeforeRead) OnBeforeRead(*this);
  WriteDescription(aStream);
  if (OnAfterRead) OnAfterRead(*this);
}

TROMessage::TROMessage() : TROComponent(nullptr) {}

TROMessage::TROMessage(TComponent* AOwner) : TROComponent(AOwner) {}

// Removing the reader here drops the free notification, so a reader freed later does not notify a
// message that is already gone.
TROMessage::~TROMessage() { SetRODLReader(nullptr); }

void TROMessage::InitObject() {
  // CreateSerializer is virtual, so this must run once the most derived class is constructed; each
  // message also gets a fresh client identifier.
  m_serializer = CreateSerializer();
  m_client_id = NewGuid();
}

RefPtr<TROMessage> TROMessage::CreateRefCountedClone() const {
  // Create uses the actual class, so cloning a TROBinMessage yields a TROBinMessage.
  std::unique_ptr<TObject> made = ClassType().Create();
  auto* clone = dynamic_cast<TROMessage*>(made.get());
  // Assign copies only the reader and the events; names, client identifier and serializer stay the
  // clone's own.
  clone->Assign(this);
  // Only clones set this flag, so only they delete themselves in _Release.
  clone->m_free_at_zero = true;
  made.release();  // from here it frees itself with its last reference
  return RefPtr<TROMessage>(clone);
}

RefPtr<IROMessage> TROMessage::Clone() { return CreateRefCountedClone(); }

std::int32_t TROMessage::_AddRef() { return ++m_ref_count; }

std::int32_t TROMessage::_Release() {
  const std::int32_t count = --m_ref_count;
  // A message made by a constructor belongs to its owner or creator, never to its references.
  if (count == 0 && m_free_at_zero) delete this;
  return count;
}

void TROMessage::Initialize(IROTransport* aTransport, const std::string& anInterfaceName,
                            const std::string& aMessageName) {
  // The handler still sees the previous call's names on the message.
  if (OnInitializeMessage) OnInitializeMessage(*this, aTransport, anInterfaceName, aMessageName);
  m_interface_name = anInterfaceName;
  m_message_name = aMessageName;
}

// The library name is ignored.
void TROMessage::Initialize(IROTransport* aTransport, const std::string&, const std::string& anInterfaceName,
                            const std::string& aMessageName) {
  Initialize(aTransport, anInterfaceName, aMessageName);
}

void TROMessage::Finalize() {
  if (OnFinalizeMessage) OnFinalizeMessage(*this);
}

void TROMessage::Write(std::string_view aName, const TTypeInfo* aTypeInfo, const void* Ptr,
                       TParamAttributes Attributes) {
  // The handler fires before serialization and sees the value about to be written.
  if (OnWriteMessageParameter) OnWriteMessageParameter(*this, aName, aTypeInfo, Ptr, Attributes);
  m_serializer->WriteValue(aName, aTypeInfo, Ptr, -1);
}

void TROMessage::Read(std::string_view aName, const TTypeInfo* aTypeInfo, void* Ptr, TParamAttributes Attributes) {
  m_serializer->ReadValue(aName, aTypeInfo, Ptr, -1);
  // The handler fires after deserialization, so it sees the value just read.
  if (OnReadMessageParameter) OnReadMessageParameter(*this, aName, aTypeInfo, Ptr, Attributes);
}

void TROMessage::WriteToStream(TStream& aStream) {
  if (OnWriteToStream) {
    // The handler gets the stream from its start; the position is reset again afterwards, so the
    // caller reads the result from the beginning.
    aStream.SetPosition(0);
    OnWriteToStream(aStream);
  }
  aStream.SetPosition(0);
}

void TROMessage::ReadFromStream(TStream& aStream) {
  if (OnReadFromStream) OnReadFromStream(aStream);
  aStream.SetPosition(0);
}

void TROMessage::WriteException(TStream& aStream, const Exception& E) {
  if (OnWriteException) OnWriteException(*this, aStream, E);
}

void TROMessage::ProcessException() {
  std::unique_ptr<Exception> error = ReadException();
  // The handler sees the rebuilt error before it is raised.
  if (OnServerException) OnServerException(*error);
  error->Raise();
}

void TROMessage::GetModuleInfo(TStream& aStream, IROTransport* aTransport, std::uint8_t& aFormat) {
  // The program embeds no description of its own; only a reader can supply one.
  if (!m_rodl_reader) throw EResNotFound(rtl_texts::resource_not_found, {"RODLFILE"});
  m_rodl_reader->ReadDescription(aStream);
  if (auto* web = dynamic_cast<IROWebTransport*>(aTransport)) {
    web->SetContentType("text/xml");
    web->SetUserAgent("Vantorel SDK");
  }
  aFormat = 0;
}

void TROMessage::SetHTTPInfo(IROTransport* aTransport, std::string_view aContentType) {
  if (auto* web = dynamic_cast<IROWebTransport*>(aTransport)) {
    web->SetContentType(aContentType);
    web->SetUserAgent("Vantorel SDK");
  }
}

void TROMessage::Assign(const TPersistent* Source) {
  if (!Source) return;
  const auto* source = dynamic_cast<const TROMessage*>(Source);
  // The source must be this message's class or a descendant, so a base message cannot be assigned
  // into a binary message.
  if (!source || !source->InheritsFrom(ClassType()))
    RaiseError(texts::cannot_assign, {ClassName(), Source->ClassName()});
  SetRODLReader(source->m_rodl_reader);
  OnWriteToStream = source->OnWriteToStream;
  OnReadFromStream = source->OnReadFromStream;
  OnServerException = source->OnServerException;
  OnInitializeMessage = source->OnInitializeMessage;
  OnFinalizeMessage = source->OnFinalizeMessage;
  OnWriteMessageParameter = source->OnWriteMessageParameter;
  OnReadMessageParameter = source->OnReadMessageParameter;
  OnWriteException = source->OnWriteException;
}

void TROMessage::SetRODLReader(TROServiceDescriptionReader* aReader) {
  // Returning on the same reader avoids dropping and re-adding its free notification.
  if (m_rodl_reader == aReader) return;
  if (m_rodl_reader) RemoveFreeNotification(m_rodl_reader);
  m_rodl_reader = aReader;
  // Free notification makes Notification run when the reader is destroyed.
  if (m_rodl_reader) FreeNotification(m_rodl_reader);
}

void TROMessage::Notification(TComponent* AComponent, TOperation Operation) {
  TROComponent::Notification(AComponent, Operation);
  // Clears the pointer so GetModuleInfo never uses a destroyed reader.
  if (Operation == TOperation::opRemove && AComponent == m_rodl_reader) m_rodl_reader = nullptr;
}

namespace {

std::vector<const TClass*>& message_classes() {
  // A function-local static exists before any start-up registration, whatever the order of static
  // initialization.
  static std::vector<const TClass*> classes{&TROBinMessage::StaticClass()};
  return classes;
}

}  // namespace

// Duplicates are not checked; registering a class twice lists it twice.
void RegisterMessageClass(const TClass& aClass) { message_classes().push_back(&aClass); }

const std::vector<const TClass*>& MessageClasses() { return message_classes(); }

}  // namespace rpc
