/*
 * Defines the root class descriptor and TClass. Each descriptor copies its parent's properties,
 * appends its own and sorts them all by name without regard to ASCII case, so one class's list is
 * complete without walking up the parent chain. Also gives the two name comparisons and the
 * descriptor of event properties.
 */
#include "runtime/class_info.h"

#include <algorithm>

#include "runtime/exception.h"

namespace rpc {

const TClass& TObject::StaticClass() {
  static const TClass info{"TObject", nullptr, &make_instance<TObject>, {}, false};
  return info;
}

std::string_view TObject::ClassName() const { return ClassType().ClassName(); }

bool TObject::InheritsFrom(const TClass& ancestor) const {
  return ClassType().InheritsFrom(ancestor);
}

TClass::TClass(std::string_view name, const TClass* parent, Factory factory,
               std::vector<TPropInfo> published, bool has_type_info)
    : m_name(name), m_parent(parent), m_factory(factory), m_has_type_info(has_type_info) {
  // Inherited properties go in first, so after the stable sort a parent's property stays ahead of
  // an own one whose name compares equal.
  if (parent) m_properties = parent->m_properties;
  for (TPropInfo& p : published) m_properties.push_back(std::move(p));
  // Stable, so that equal keys keep their declaration order on both sides of the wire.
  std::stable_sort(m_properties.begin(), m_properties.end(),
                   [](const TPropInfo& a, const TPropInfo& b) { return PropNameLess(a.Name, b.Name); });
  m_type_info.Kind = tkClass;
  m_type_info.Name = m_name;
  m_type_info.ClassType = this;
}

std::unique_ptr<TObject> TClass::Create() const {
  if (!m_factory) throw EAbstractError(format("Abstract class %s cannot be created", {m_name}));
  return m_factory();
}

bool PropNameLess(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Clearing bit 5 maps 'a' (0x61) to 'A' (0x41), so "Name" and "NAME" tie on every byte and the
    // length test decides.
    const auto x = static_cast<unsigned char>(a[i] & 0xDF);
    const auto y = static_cast<unsigned char>(b[i] & 0xDF);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

TPropInfo event_property(std::string_view name) {
  TPropInfo info;
  info.Name = std::string(name);
  // A lambda without captures converts to the plain function pointer TypeOf needs, and every event
  // property shares its one static description.
  info.TypeOf = [] {
    static const TTypeInfo method{.Kind = tkMethod, .Name = "TNotifyEvent"};
    return &method;
  };
  return info;
}

}  // namespace rpc
