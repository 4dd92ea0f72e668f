// Alternative servers of a channel: each locator describes one; the collection picks the next
// usable one for load balancing and for fail-over.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/component.h"

namespace rpc {

enum TROProbingOption : std::uint8_t {
  poProbeWhenEnabled, poProbeWhenDisabled, poEnableIfProbeSucceeded, poDisableIfProbeFailed
};
// A set of TROProbingOption: bit (1 << option).
using TROProbingOptions = std::uint8_t;
inline constexpr TROProbingOptions all_probing_options = 0x0F;
constexpr bool has_option(TROProbingOptions set, TROProbingOption option) { return (set >> option) & 1; }

class TROServerLocator;
using TROServerLocatorNotifyEvent = std::function<void(TROServerLocator& Sender)>;

class TROServerLocator : public TCollectionItem {
  RPC_CLASS(TROServerLocator)
public:
  using TCollectionItem::TCollectionItem;

  // True only when the flag is set and there is a host.
  bool Enabled() const { return m_enabled && !m_host.empty(); }
  // Compares with the flag, not with what Enabled reads; fires OnEnabledChanged on a change.
  void SetEnabled(bool aValue);
  const std::string& Host() const { return m_host; }
  // Stored without leading and trailing blanks and control characters.
  void SetHost(const std::string& aValue);
  std::int32_t Port() const { return m_port; }
  // A negative port is ignored.
  void SetPort(std::int32_t aValue);

  std::string Name;
  bool DisableOnFailure = true;
  bool LoadBalancingServer = true;
  TROProbingOptions ProbingOptions = all_probing_options;
  TROServerLocatorNotifyEvent OnEnabledChanged;

  // What a designer shows for the item, e.g. "srv:8099 non-LBS,, poProbeWhenEnabled".
  std::string GetDisplayName() const;
  std::string GetNamePath() const override;
  // Copies every published property, the event included.
  void Assign(const TPersistent* Source) override;

private:
  bool m_enabled = true;
  std::int32_t m_port = 0;
  std::string m_host;
};

class TROServerLocatorCollection : public TCollection {
  RPC_CLASS(TROServerLocatorCollection)
public:
  explicit TROServerLocatorCollection(TPersistent* aOwner);

  TROServerLocator& Items(std::size_t index) const { return static_cast<TROServerLocator&>(TCollection::Items(index)); }
  TROServerLocator& Add() { return static_cast<TROServerLocator&>(TCollection::Add()); }

  // Scans forward from after `anIndex` with wrap-around and stops before `aStop`; picks an
  // enabled locator (that serves load balancing when asked). On a hit `anIndex` moves to it.
  bool GetNextLocator(TROServerLocator*& aLocator, std::int32_t& anIndex, std::int32_t aStop, bool aLoadBalancing) const;

  // Fired with the address of a locator about to be freed (deleted, cleared, replaced by a copy).
  std::function<void(const TCollectionItem& aLocator)> OnDeleting;

protected:
  void ItemDeleting(TCollectionItem& aItem) override {
    if (OnDeleting) OnDeleting(aItem);
  }
};

}  // namespace rpc
