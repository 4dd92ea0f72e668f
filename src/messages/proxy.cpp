/*
 * Implements the proxy base, which keeps the message and channel pointers and the optional
 * interface name, and a registry of proxy classes sorted by interface identifier. Registering,
 * unregistering and finding each use a binary search that finds the first entry not less than the
 * identifier and then compare for equality.
 */
#include "messages/proxy.h"

#include <algorithm>
#include <utility>

namespace rpc {

TROProxy::TROProxy(IROMessage* aMessage, IROStreamChannel* aTransportChannel)
    : m_message(aMessage), m_channel(aTransportChannel) {}

TROProxy::TROProxy(std::string anInterfaceName, IROMessage* aMessage, IROStreamChannel* aTransportChannel)
    : TROProxy(aMessage, aTransportChannel) {
  m_interface_name = std::move(anInterfaceName);
}

std::string TROProxy::GetInterfaceName() const {
  // An empty stored name falls back to the derived class's service name.
  return m_interface_name.empty() ? GetServiceName() : m_interface_name;
}

namespace {

using Entry = std::pair<std::string, const TClass*>;

std::vector<Entry>& proxy_registry() {
  static std::vector<Entry> registry;
  return registry;
}

std::vector<Entry>::iterator lower(std::string_view id) {
  auto& r = proxy_registry();
  // With identifiers "A" and "C", looking up "B" returns the "C" entry, which is where "B" would
  // be inserted.
  return std::lower_bound(r.begin(), r.end(), id, [](const Entry& e, std::string_view key) { return e.first < key; });
}

}  // namespace

void RegisterProxyClass(std::string_view anInterfaceID, const TClass& aProxyClass) {
  auto at = lower(anInterfaceID);
  // A second registration of the same identifier is ignored, so the first class stays.
  if (at != proxy_registry().end() && at->first == anInterfaceID) return;
  proxy_registry().insert(at, Entry(std::string(anInterfaceID), &aProxyClass));
}

void UnregisterProxyClass(std::string_view anInterfaceID) {
  auto at = lower(anInterfaceID);
  // Unregistering an identifier that is not present does nothing.
  if (at != proxy_registry().end() && at->first == anInterfaceID) proxy_registry().erase(at);
}

const TClass* FindProxyClass(std::string_view anInterfaceID) {
  auto at = lower(anInterfaceID);
  return at != proxy_registry().end() && at->first == anInterfaceID ? at->second : nullptr;
}

}  // namespace rpc
