/*
 * Gives the clip archive's structure and array the class records the framework reads them by, and
 * makes a call of Describe on the client's side. A file-scope object registers both records as the
 * program starts and unregisters them, in reverse order, as it ends. Describe builds one request
 * in the proxy's message, sends it through the proxy's channel, and reads "Result" from the reply
 * in the same message. Create is how a client gets such a proxy for a message and a channel it
 * passes in.
 */
#include "clip_archive_intf.h"

#include "runtime/stream.h"

namespace clips {

const rpc::TClass& TClip::StaticClass() {
  // The three published fields listed here are the ones that travel with a TClip; a field left out
  // of this list is not sent.
  static const rpc::TClass info{"TClip", &rpc::TROComplexType::StaticClass(), &rpc::make_instance<TClip>,
                                {rpc::property("Title", &TClip::Title), rpc::property("Channel", &TClip::Channel),
                                 rpc::property("Frames", &TClip::Frames)}};
  return info;
}

const rpc::TClass& TMarkerArray::StaticClass() {
  static const rpc::TClass info{"TMarkerArray", &rpc::TROArray::StaticClass(), &rpc::make_instance<TMarkerArray>};
  return info;
}

const rpc::TClass& TClipArchive_Proxy::StaticClass() {
  static const rpc::TClass info{"TClipArchive_Proxy", &rpc::TInterfacedObject::StaticClass(), nullptr, {}, false};
  return info;
}

namespace {

// A reader finds a structure's class by the name in the stream: both sides register theirs.
// This lives beside the classes, so it is linked wherever they are used.
struct TypeRegistration {
  TypeRegistration() {
    rpc::RegisterComplexTypeClass(TClip::StaticClass());
    rpc::RegisterComplexTypeClass(TMarkerArray::StaticClass());
  }
  ~TypeRegistration() {
    rpc::UnregisterComplexTypeClass(TMarkerArray::StaticClass());
    rpc::UnregisterComplexTypeClass(TClip::StaticClass());
  }
} const type_registration;

}  // namespace

// The message is reused for the reply: ReadFromStream replaces what was written, and "Result" is
// then read from it. Any framework error raised along the way reaches the caller.
std::string TClipArchive_Proxy::Describe(const TClip& Clip, const TMarkerArray& Markers) {
  rpc::TMemoryStream request;
  rpc::TMemoryStream response;
  rpc::IROMessage& message = *Message();
  message.Initialize(TransportChannel(), "ClipArchive", GetInterfaceName(), "Describe");
  message.Write("Clip", Clip);
  message.Write("Markers", Markers);
  message.Finalize();
  message.WriteToStream(request);
  // Dispatch writes the reply into response, which is read back only after Dispatch returns.
  TransportChannel()->Dispatch(request, response);
  message.ReadFromStream(response);
  std::string result;
  message.Read("Result", result);
  return result;
}

rpc::RefPtr<IClipArchive> CoClipArchive::Create(rpc::IROMessage* aMessage, rpc::IROStreamChannel* aTransportChannel) {
  return rpc::make_ref<TClipArchive_Proxy>(aMessage, aTransportChannel);
}

}  // namespace clips
