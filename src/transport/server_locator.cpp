/*
 * Implements the locators of alternative servers and their collection: class registration, host
 * and port setters that normalise their input, the designer's display text, copying, and the
 * wrap-around scan that the channel's load balancing and fail-over use to pick the next usable
 * locator.
 */
#include "transport/server_locator.h"

#include "runtime/exception.h"

namespace rpc {

const TClass& TROServerLocator::StaticClass() {
  static const TClass info{"TROServerLocator", &TCollectionItem::StaticClass(), &make_instance<TROServerLocator>};
  return info;
}

const TClass& TROServerLocatorCollection::StaticClass() {
  static const TClass info{"TROServerLocatorCollection", &TCollection::StaticClass(), nullptr};
  return info;
}

namespace {

// Cuts bytes up to and including the blank from both ends, so tabs, CR and LF go too; the unsigned
// cast keeps bytes from 0x80 up. Example: "  srv\r\n" gives "srv", and an all-blank text gives "".
std::string trimmed(const std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

}  // namespace

void TROServerLocator::SetEnabled(bool aValue) {
  // Setting the value the flag already has fires no event.
  if (aValue == m_enabled) return;
  m_enabled = aValue;
  if (OnEnabledChanged) OnEnabledChanged(*this);
}

// A host that trims to empty makes Enabled read false even while the flag is set.
void TROServerLocator::SetHost(const std::string& aValue) { m_host = trimmed(aValue); }

void TROServerLocator::SetPort(std::int32_t aValue) {
  // Zero is accepted; a negative value leaves the old port in place.
  if (aValue != m_port && aValue >= 0) m_port = aValue;
}

std::string TROServerLocator::GetDisplayName() const {
  // Example: host "srv", port 8099, disabled, not load balancing, DisableOnFailure off, only
  // poProbeWhenEnabled gives "(Disabled) srv:8099 non-LBS,, poProbeWhenEnabled".
  std::string shown = m_host.empty() ? "!!Empty!!" : m_host;
  if (m_port > 0) shown += ":" + std::to_string(m_port);
  if (!Enabled()) shown = "(Disabled) " + shown;
  std::string flags = LoadBalancingServer ? "LBS" : "non-LBS";
  flags += DisableOnFailure ? ", Disable On Failure" : ",";
  flags += ", ";
  static const char* const names[] = {"poProbeWhenEnabled", "poProbeWhenDisabled", "poEnableIfProbeSucceeded",
                                      "poDisableIfProbeFailed"};
  bool first = true;
  // The enum values index the names table, so both must keep the same order.
  for (int option = poProbeWhenEnabled; option <= poDisableIfProbeFailed; ++option) {
    if (!has_option(ProbingOptions, static_cast<TROProbingOption>(option))) continue;
    if (!first) flags += ",";
    flags += names[option];
    first = false;
  }
  return shown + " " + flags;
}

std::string TROServerLocator::GetNamePath() const {
  if (Collection()) {
    if (auto* owner = dynamic_cast<const TComponent*>(Collection()->Owner())) return owner->Name() + "." + Name;
  }
  return TCollectionItem::GetNamePath();
}

void TROServerLocator::Assign(const TPersistent* Source) {
  const auto* source = dynamic_cast<const TROServerLocator*>(Source);
  if (!source) return TCollectionItem::Assign(Source);
  Name = source->Name;
  // The private fields are copied directly, so OnEnabledChanged does not fire and the host is not
  // trimmed again.
  m_enabled = source->m_enabled;
  m_host = source->m_host;
  m_port = source->m_port;
  DisableOnFailure = source->DisableOnFailure;
  LoadBalancingServer = source->LoadBalancingServer;
  ProbingOptions = source->ProbingOptions;
  OnEnabledChanged = source->OnEnabledChanged;
}

TROServerLocatorCollection::TROServerLocatorCollection(TPersistent* aOwner)
    : TCollection(TROServerLocator::StaticClass(), aOwner) {}

bool TROServerLocatorCollection::GetNextLocator(TROServerLocator*& aLocator, std::int32_t& anIndex,
                                                std::int32_t aStop, bool aLoadBalancing) const {
  // Cleared first, so every false return leaves the caller with no locator.
  aLocator = nullptr;
  const auto count = static_cast<std::int32_t>(Count());
  if (count == 0) return false;
  std::int32_t i = anIndex;
  // Every pass moves on; it ends at the stop index at the latest (-1 stops at 0 after a round).
  for (std::int32_t passes = 0; passes <= count; ++passes) {
    i = i < count - 1 ? i + 1 : 0;
    if (i == aStop) return false;
    TROServerLocator& item = Items(static_cast<std::size_t>(i));
    if (item.Enabled() && (!aLoadBalancing || item.LoadBalancingServer)) {
      aLocator = &item;
      anIndex = i;
      return true;
    }
    // With no stop index given, index 0 becomes the stop after the first miss. Example: 3
    // locators, anIndex -1 and aStop -1 check 0, 1 and 2, and the scan ends when it wraps back to
    // 0.
    if (aStop == -1) aStop = 0;
  }
  // The pass limit ends a scan whose stop is never reached, such as aStop 5 with 3 items.
  return false;
}

}  // namespace rpc
