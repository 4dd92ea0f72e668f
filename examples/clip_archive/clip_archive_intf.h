// The clip archive's interface, shared by its client and its server: the structure and the array
// its operation takes, the operation itself, and the proxy that makes a call of it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "messages/proxy.h"
#include "serialization/complex_types.h"

namespace clips {

// A structure: a class with published fields; they travel ordered by their names.
class TClip : public rpc::TROComplexType {
  RPC_CLASS(TClip)
public:
  std::string Title;
  std::int32_t Channel = 0;
  std::int32_t Frames = 0;
};

// An array: the frame numbers of a clip's markers.
class TMarkerArray : public rpc::TROArrayOf<std::int32_t> {
  RPC_CLASS(TMarkerArray)
};

// The service's one operation, as both sides see it.
class IClipArchive : public virtual rpc::IInterface {
public:
  static constexpr std::string_view IID = "{6D1C2A53-0B7E-4F61-9A0C-3E52B8D4C917}";
  virtual std::string Describe(const TClip& Clip, const TMarkerArray& Markers) = 0;
};

// The client's side: turns each call into one request and one reply.
class TClipArchive_Proxy : public rpc::TROProxy, public IClipArchive {
  RPC_CLASS(TClipArchive_Proxy)
public:
  using TROProxy::TROProxy;
  std::string GetServiceName() const override { return "ClipArchive"; }
  std::string Describe(const TClip& Clip, const TMarkerArray& Markers) override;
};

class CoClipArchive {
public:
  static rpc::RefPtr<IClipArchive> Create(rpc::IROMessage* aMessage, rpc::IROStreamChannel* aTransportChannel);
};

}  // namespace clips
