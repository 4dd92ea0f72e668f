// The channel base: a busy guard, a fixed order of events, the encryption envelope, and fail-over
// and load balancing across alternative servers, around the exchange a concrete channel performs.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "core/service_library.h"
#include "core/transport_intf.h"
#include "runtime/timer.h"
#include "transport/base_connection.h"
#include "transport/server_locator.h"

namespace rpc {

class TROTransportChannel;

enum TRODispatchOption : std::uint8_t { doFaultTolerant = 1, doLoadBalanced = 2 };
// A set of TRODispatchOption bit values.
using TRODispatchOptions = std::uint8_t;

enum TProgressType : std::uint8_t { ptUnknown, ptStart, ptInProgress, ptDone };
enum TProgressDirection : std::uint8_t { pdUnknown, pdSending, pdReceiving };

using TStreamDispatch = std::function<void(TStream& aStream)>;
using TStreamDispatchFailure = std::function<void(TROTransportChannel& Sender, const Exception& anException, bool& Retry)>;
using TServerLocatorAssignment =
    std::function<void(TROTransportChannel& Sender, TROServerLocator* aLocator, const Exception* aException)>;
using TProgressEvent = std::function<void(TObject& iSender, TProgressType iType, TProgressDirection iDirection,
                                          std::int32_t iTransferred, std::int32_t iTotal)>;
using TROBeginProbeServersEvent = std::function<void(TROTransportChannel& Sender)>;
using TROEndProbeServersEvent = std::function<void(TROTransportChannel& Sender, std::int32_t ProbedCount,
                                                   std::int32_t EnabledCount, std::int32_t DisabledCount)>;
using TROBeginProbeServerEvent = std::function<void(TROTransportChannel& Sender, TROServerLocator& aServerLocator)>;
using TROEndProbeServerEvent =
    std::function<void(TROTransportChannel& Sender, TROServerLocator& aServerLocator, bool Failed)>;

class TROTransportChannel : public TROBaseConnection,
                            public virtual IROStreamChannel,
                            public virtual IRODescriptionSource {
  RPC_CLASS(TROTransportChannel)
public:
  explicit TROTransportChannel(TComponent* AOwner = nullptr);
  ~TROTransportChannel() override;

  void Dispatch(TStream& aRequest, TStream& aResponse) override;
  void AssignServerLocator(TROServerLocator* aLocator, const Exception* aException) override;
  bool ProbeServer(TROServerLocator* aLocator) override;
  void ProbeAllServers() override;
  // Sends "RODL" and hands the reply to the caller; a failed dispatch raises.
  std::unique_ptr<TStream> RetrieveServiceDescription() override;
  // The reply of RetrieveServiceDescription read as a service description; nothing when it is
  // none.
  std::unique_ptr<TRODLLibrary> RetrieveServiceLibrary() override;
  // Copies the events, the locators and the dispatch options from a channel of this class.
  void Assign(const TPersistent* Source) override;

  bool Busy() const { return m_busy; }
  TROServerLocatorCollection& ServerLocators() const { return *m_server_locators; }
  void SetServerLocators(const TROServerLocatorCollection& aValue) { m_server_locators->Assign(&aValue); }
  TRODispatchOptions DispatchOptions() const { return m_dispatch_options; }
  void SetDispatchOptions(TRODispatchOptions aValue) { m_dispatch_options = aValue; }
  TROServerLocator* CurrentLocator() const { return m_current_locator; }
  std::int32_t LoadBalancingIndex() const { return m_load_balancing_index; }
  std::int32_t FailoverIndex() const { return m_failover_index; }
  TROTransportChannel* ProbingChannel() const { return m_probing_channel; }

  // Periodic probing of every locator, on a timer of the thread that owns the channel. While the
  // channel is loading, the value waits for Loaded.
  bool ProbeServers() const { return m_probe_servers; }
  void SetProbeServers(bool aValue);
  bool LoadedProbeServers() const { return m_loaded_probe_servers; }
  // Milliseconds between probes; 0 never probes.
  std::uint32_t ProbeFrequency() const { return m_probe_frequency; }
  void SetProbeFrequency(std::uint32_t aValue);
  TTimer* ProbeTimer() const { return m_probe_timer.get(); }
  void Loaded() override;

  TStreamDispatch OnSendStream;
  TStreamDispatch OnReceiveStream;
  TStreamDispatchFailure OnFailure;
  TServerLocatorAssignment OnServerLocatorAssignment;
  TProgressEvent OnProgress;
  TROBeginProbeServersEvent OnBeforeProbingServers;
  TROEndProbeServersEvent OnAfterProbingServers;
  TROBeginProbeServerEvent OnBeforeProbingServer;
  TROEndProbeServerEvent OnAfterProbingServer;

protected:
  // Sends the whole request to the server the channel points at and writes the reply; raises on
  // any failure.
  virtual void ExchangeStreams(TStream& aRequest, TStream& aResponse) = 0;
  // Points the channel at the server the locator describes.
  virtual void ApplyServerLocator(TROServerLocator& aLocator) = 0;
  void NotifyProgress(TProgressType aType, TProgressDirection aDirection, std::int32_t aTransferred,
                      std::int32_t aTotal);

private:
  // One exchange, sealed and opened when encryption is on, with the receive event.
  void attempt(TStream& aRequest, TStream& aResponse);

  std::unique_ptr<TROServerLocatorCollection> m_server_locators;
  bool m_busy = false;
  TRODispatchOptions m_dispatch_options = 0;
  TROServerLocator* m_current_locator = nullptr;  // not owned
  std::int32_t m_load_balancing_index = -1;
  std::int32_t m_failover_index = -1;
  TROTransportChannel* m_probing_channel = nullptr;  // owned as a component
  std::unique_ptr<TTimer> m_probe_timer;             // exists while probing is on
  bool m_probe_servers = false;
  bool m_loaded_probe_servers = false;
  std::uint32_t m_probe_frequency = 60000;
};

}  // namespace rpc
