// The abstract message: one call (or reply) at a time, written and read through its serializer,
// with an event at every step of the call. A concrete format supplies the framing.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "core/ro_component.h"
#include "messages/message_intf.h"
#include "runtime/exception.h"

namespace rpc {

class TROSerializer;
class TROMessage;

using TStreamOperation = std::function<void(TStream& aStream)>;
using TExceptionEvent = std::function<void(Exception& anException)>;
using TROInitializeMessageEvent = std::function<void(TROMessage& Sender, IROTransport* aTransport,
                                                     const std::string& anInterfaceName, const std::string& aMessageName)>;
using TROFinalizeMessageEvent = std::function<void(TROMessage& Sender)>;
using TROMessageParameterEvent = std::function<void(TROMessage& Sender, std::string_view aName,
                                                    const TTypeInfo* aTypeInfo, const void* DataRef,
                                                    TParamAttributes Attributes)>;
using TROWriteMessageParameterEvent = TROMessageParameterEvent;
using TROReadMessageParameterEvent = TROMessageParameterEvent;
using TROWriteExceptionEvent = std::function<void(TROMessage& Sender, TStream& aStream, const Exception& E)>;

// What a message needs of a service-description reader: one operation that writes the
// description into a stream, with events around it.
class TROServiceDescriptionReader : public TROComponent {
public:
  using TROComponent::TROComponent;
  std::function<void(TROServiceDescriptionReader& Sender)> OnBeforeRead;
  std::function<void(TROServiceDescriptionReader& Sender)> OnAfterRead;
  // Fires the events around WriteDescription.
  void ReadDescription(TStream& aStream);

protected:
  virtual void WriteDescription(TStream& aStream) = 0;
};

class TROMessage : public TROComponent,
                   public virtual IROMessage,
                   public IROMessageCloneable,
                   public IROModuleInfo {
  RPC_CLASS(TROMessage)
public:
  // Without an owner: the creator frees the message.
  TROMessage();
  explicit TROMessage(TComponent* AOwner);
  ~TROMessage() override;

  // A copy made with the actual class's parameterless constructor that frees itself with its
  // last counted reference.
  RefPtr<TROMessage> CreateRefCountedClone() const;
  RefPtr<IROMessage> Clone() override;

  std::int32_t _AddRef() override;
  std::int32_t _Release() override;

  void Initialize(IROTransport* aTransport, const std::string& anInterfaceName, const std::string& aMessageName) override;
  void Initialize(IROTransport* aTransport, const std::string& aLibraryName, const std::string& anInterfaceName,
                  const std::string& aMessageName) override;
  void Finalize() override;
  TGUID GetClientID() const override { return m_client_id; }
  void SetClientID(const TGUID& aClientID) override { m_client_id = aClientID; }
  using IROMessage::Read;
  using IROMessage::Write;
  void Write(std::string_view aName, const TTypeInfo* aTypeInfo, const void* Ptr, TParamAttributes Attributes) override;
  void Read(std::string_view aName, const TTypeInfo* aTypeInfo, void* Ptr, TParamAttributes Attributes) override;
  std::string GetInterfaceName() const override { return m_interface_name; }
  std::string GetMessageName() const override { return m_message_name; }
  void SetInterfaceName(const std::string& aName) override { m_interface_name = aName; }
  void SetMessageName(const std::string& aName) override { m_message_name = aName; }
  // The base parts, which a format runs after (writing) or before (reading) its own work.
  void WriteToStream(TStream& aStream) override;
  void ReadFromStream(TStream& aStream) override;
  void WriteException(TStream& aStream, const Exception& E) override;
  void GetModuleInfo(TStream& aStream, IROTransport* aTransport, std::uint8_t& aFormat) override;

  // Copies the reader and the events from a message of this class or a descendant.
  void Assign(const TPersistent* Source) override;

  TROServiceDescriptionReader* RODLReader() const { return m_rodl_reader; }
  void SetRODLReader(TROServiceDescriptionReader* aReader);
  TROSerializer& Serializer() const { return *m_serializer; }

  TStreamOperation OnWriteToStream;
  TStreamOperation OnReadFromStream;
  TExceptionEvent OnServerException;
  TROInitializeMessageEvent OnInitializeMessage;
  TROFinalizeMessageEvent OnFinalizeMessage;
  TROWriteMessageParameterEvent OnWriteMessageParameter;
  TROReadMessageParameterEvent OnReadMessageParameter;
  TROWriteExceptionEvent OnWriteException;

protected:
  // The rebuilt error of an error reply, or nothing.
  virtual std::unique_ptr<Exception> ReadException() = 0;
  virtual std::unique_ptr<TROSerializer> CreateSerializer() = 0;
  // Runs from the constructors of the most derived class, which can reach CreateSerializer.
  void InitObject();
  // Rebuilds the server's error, fires OnServerException and raises it.
  [[noreturn]] void ProcessException();
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Tells a web transport the content type and the user agent.
  static void SetHTTPInfo(IROTransport* aTransport, std::string_view aContentType);

private:
  std::unique_ptr<TROSerializer> m_serializer;
  std::string m_message_name;
  std::string m_interface_name;
  std::atomic<std::int32_t> m_ref_count{0};
  bool m_free_at_zero = false;
  TGUID m_client_id;
  TROServiceDescriptionReader* m_rodl_reader = nullptr;  // not owned
};

// The message classes known to the program (written at start-up, read by nothing on the road).
void RegisterMessageClass(const TClass& aClass);
const std::vector<const TClass*>& MessageClasses();

}  // namespace rpc
