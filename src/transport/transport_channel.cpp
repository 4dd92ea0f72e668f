/*
 * Runs each dispatch of a channel. A busy flag refuses nested calls, load balancing may first move
 * to the next locator, and each attempt goes through the encryption envelope to the subclass's
 * ExchangeStreams. In fault-tolerant mode a failed attempt may disable its locator, and the
 * dispatch then retries on the next one after cutting the reply back. Probing sends "PROBE" over a
 * second channel of the same class and enables or disables locators by the answer, either on
 * request or from a timer that is only started once Loaded has run.
 */
#include "transport/transport_channel.h"

#include <exception>

#include "core/errors.h"
#include "runtime/stream.h"

namespace rpc {

const TClass& TROTransportChannel::StaticClass() {
  static const TClass info{"TROTransportChannel", &TROBaseConnection::StaticClass(), nullptr};
  return info;
}

namespace {

// Sets the flag for the life of a dispatch, however it ends.
class BusyGuard {
public:
  explicit BusyGuard(bool& busy) : m_busy(busy) { m_busy = true; }
  ~BusyGuard() { m_busy = false; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

private:
  bool& m_busy;
};

constexpr std::string_view probe_request = "PROBE";
constexpr std::string_view probe_answer = "PROBEDOK";

}  // namespace

TROTransportChannel::TROTransportChannel(TComponent* AOwner)
    : TROBaseConnection(AOwner), m_server_locators(std::make_unique<TROServerLocatorCollection>(this)) {
  // The current locator is only pointed at: when it goes, the channel forgets it.
  m_server_locators->OnDeleting = [this](const TCollectionItem& aLocator) {
    if (&aLocator == m_current_locator) m_current_locator = nullptr;
  };
}

// Freed before the other members, so any OnDeleting call made while the items are freed still
// reaches a whole channel; by declaration order the collection would otherwise go last.
TROTransportChannel::~TROTransportChannel() { m_server_locators.reset(); }

void TROTransportChannel::NotifyProgress(TProgressType aType, TProgressDirection aDirection,
                                         std::int32_t aTransferred, std::int32_t aTotal) {
  if (OnProgress) OnProgress(*this, aType, aDirection, aTransferred, aTotal);
}

void TROTransportChannel::AssignServerLocator(TROServerLocator* aLocator, const Exception* aException) {
  if (OnServerLocatorAssignment) OnServerLocatorAssignment(*this, aLocator, aException);
  if (aLocator) ApplyServerLocator(*aLocator);
}

void TROTransportChannel::attempt(TStream& aRequest, TStream& aResponse) {
  // Rewound so every attempt, retries included, sends the whole request.
  aRequest.SetPosition(0);
  if (Encryption().EncryptionMethod() != tetNone) {
    // Fresh streams for every attempt: a failed one leaves nothing behind.
    TMemoryStream sealed, reply;
    EncryptOutgoing(aRequest, sealed);
    ExchangeStreams(sealed, reply);
    DecryptIncoming(reply, aResponse);
  } else {
    ExchangeStreams(aRequest, aResponse);
  }
  // Rewound for OnReceiveStream and again afterwards, so the caller reads the reply from its
  // start.
  aResponse.SetPosition(0);
  if (OnReceiveStream) {
    OnReceiveStream(aResponse);
    aResponse.SetPosition(0);
  }
}

void TROTransportChannel::Dispatch(TStream& aRequest, TStream& aResponse) {
  // Raised before the guard exists, so refusing a nested call does not clear the running
  // dispatch's flag.
  if (m_busy) throw EROChannelBusy(std::string(texts::channel_busy));
  BusyGuard busy(m_busy);

  std::int32_t start = m_failover_index;
  TROServerLocator* chosen = nullptr;
  // Round robin: the scan starts and stops at the last index used. With 3 load-balancing locators
  // and index -1, successive dispatches pick 0, 1, 2, 0.
  if (m_dispatch_options & doLoadBalanced) {
    if (m_server_locators->GetNextLocator(chosen, m_load_balancing_index, m_load_balancing_index, true)) {
      AssignServerLocator(chosen, nullptr);
      m_current_locator = chosen;
      start = m_failover_index = m_load_balancing_index;
    }
  }
  // Fires once per dispatch, not once per attempt.
  if (OnSendStream) OnSendStream(aRequest);

  // What a failed attempt wrote must not end up in front of the next attempt's reply.
  const std::int64_t reply_start = aResponse.Position();
  for (bool retry = true, first = true; retry; first = false) {
    if (!first) {
      // Truncates what the failed attempt wrote, down to where the reply began.
      aResponse.SetSize(reply_start);
      aResponse.SetPosition(reply_start);
    }
    try {
      attempt(aRequest, aResponse);
      return;
    } catch (const Exception& e) {
      retry = false;
      if (m_dispatch_options & doFaultTolerant) {
        // Disabled before the search, so GetNextLocator skips it.
        if (m_current_locator && m_current_locator->DisableOnFailure) m_current_locator->SetEnabled(false);
        if (m_server_locators->GetNextLocator(chosen, m_failover_index, start, false)) {
          retry = true;
          AssignServerLocator(chosen, &e);
          m_current_locator = chosen;
          // Keeps 0 as the stop once a locator has been chosen. Example: 3 locators and start -1:
          // failures move to 0, 1 and 2, then the wrap to 0 ends the retries and rethrows.
          if (start == -1) start = 0;
        }
      }
      // A handler may set retry to true; the loop then repeats on the same locator without
      // assigning it again.
      if (!retry && OnFailure) OnFailure(*this, e, retry);
      if (!retry) throw;
    }
  }
}

bool TROTransportChannel::ProbeServer(TROServerLocator* aLocator) {
  if (!m_probing_channel) {
    // A new instance of this very class, freed with this channel, with the same encryption.
    std::unique_ptr<TObject> made = ClassType().Create();
    auto* channel = dynamic_cast<TROTransportChannel*>(made.get());
    made.release();
    InsertComponent(std::unique_ptr<TComponent>(channel));
    channel->SetEncryption(Encryption());
    m_probing_channel = channel;
  }
  m_probing_channel->AssignServerLocator(aLocator, nullptr);

  bool ok = false;
  TMemoryStream request(probe_request);
  TMemoryStream response;
  // OnAfterProbingServer fires however the probe ends: also when an event handler raised, of
  // whatever type its exception is.
  std::exception_ptr escaped;
  try {
    if (OnBeforeProbingServer) OnBeforeProbingServer(*this, *aLocator);
    bool failed = false;
    try {
      m_probing_channel->Dispatch(request, response);
      ok = response.ToString() == probe_answer;
      if (ok && has_option(aLocator->ProbingOptions, poEnableIfProbeSucceeded)) aLocator->SetEnabled(true);
    } catch (...) {
      failed = true;  // a failed probe is an answer, not an error
    }
    // A thrown dispatch and a wrong answer count the same way.
    if ((failed || !ok) && has_option(aLocator->ProbingOptions, poDisableIfProbeFailed)) aLocator->SetEnabled(false);
  } catch (...) {
    escaped = std::current_exception();
  }
  // Reports Failed as !ok, so it is also true when OnBeforeProbingServer raised.
  if (OnAfterProbingServer) OnAfterProbingServer(*this, *aLocator, !ok);
  if (escaped) std::rethrow_exception(escaped);
  return ok;
}

void TROTransportChannel::ProbeAllServers() {
  if (m_server_locators->Count() == 0) return;
  if (OnBeforeProbingServers) OnBeforeProbingServers(*this);
  std::int32_t probed = 0, failed_enabled = 0, succeeded_disabled = 0;
  for (std::size_t i = 0; i < m_server_locators->Count(); ++i) {
    TROServerLocator& locator = m_server_locators->Items(i);
    // A locator with no options is skipped and not counted. One whose options trigger neither
    // branch is counted as probed without being probed.
    if (locator.ProbingOptions == 0) continue;
    ++probed;
    const bool enabled = locator.Enabled();  // read once, before the probe
    if (enabled && has_option(locator.ProbingOptions, poProbeWhenEnabled)) {
      if (!ProbeServer(&locator)) ++failed_enabled;
    } else if (!enabled && has_option(locator.ProbingOptions, poProbeWhenDisabled)) {
      if (ProbeServer(&locator)) ++succeeded_disabled;
    }
  }
  if (OnAfterProbingServers) OnAfterProbingServers(*this, probed, succeeded_disabled, failed_enabled);
}

void TROTransportChannel::SetProbeServers(bool aValue) {
  // While loading, the value waits in m_loaded_probe_servers and Loaded applies it.
  if (ComponentState() & csLoading) {
    m_loaded_probe_servers = aValue;
    return;
  }
  if (aValue == m_probe_servers) return;
  m_probe_servers = aValue;
  // At design time the value is stored but no timer runs.
  if (ComponentState() & csDesigning) return;
  if (aValue) {
    m_probe_timer = std::make_unique<TTimer>();
    m_probe_timer->OnTimer = [this](TTimer&) { ProbeAllServers(); };
    m_probe_timer->SetInterval(m_probe_frequency);
  } else {
    m_probe_timer.reset();
  }
}

void TROTransportChannel::SetProbeFrequency(std::uint32_t aValue) {
  m_probe_frequency = aValue;
  // A running timer takes the new interval at once.
  if (m_probe_timer) m_probe_timer->SetInterval(aValue);
}

void TROTransportChannel::Loaded() {
  TROBaseConnection::Loaded();
  SetProbeServers(m_loaded_probe_servers);
}

std::unique_ptr<TStream> TROTransportChannel::RetrieveServiceDescription() {
  TMemoryStream request(std::string_view("RODL"));
  auto response = std::make_unique<TMemoryStream>();
  Dispatch(request, *response);
  return response;
}

std::unique_ptr<TRODLLibrary> TROTransportChannel::RetrieveServiceLibrary() {
  // A failed dispatch raises from here; only a failure to read the reply becomes nullptr.
  const std::unique_ptr<TStream> description = RetrieveServiceDescription();
  try {
    return TXMLToRODL().Read(*description);
  } catch (const Exception&) {
    return nullptr;  // an answer that is no description is no library
  }
}

void TROTransportChannel::Assign(const TPersistent* Source) {
  if (!Source) return;
  const auto* source = dynamic_cast<const TROTransportChannel*>(Source);
  // The source must be this channel's class or a class derived from it; otherwise RaiseError
  // reports cannot_assign with both class names.
  if (!source || !source->InheritsFrom(ClassType()))
    RaiseError(texts::cannot_assign, {ClassName(), Source->ClassName()});
  OnProgress = source->OnProgress;
  OnReceiveStream = source->OnReceiveStream;
  OnSendStream = source->OnSendStream;
  OnFailure = source->OnFailure;
  m_server_locators->Assign(source->m_server_locators.get());
  m_dispatch_options = source->m_dispatch_options;
}

}  // namespace rpc
