/*
 * Gives the structure, array and binary-stream classes their class descriptors and keeps the
 * registry of structure classes. The registry is a plain vector searched in order, so lookups see
 * classes in registration order. An atomic counter is bumped on every change so a reader can tell
 * whether a cached lookup still holds.
 */
#include "serialization/complex_types.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace rpc {

const TClass& TROComplexType::StaticClass() {
  static const TClass info{"TROComplexType", &TCollectionItem::StaticClass(), &make_instance<TROComplexType>};
  return info;
}

const TClass& TROArray::StaticClass() {
  static const TClass info{"TROArray", &TROComplexType::StaticClass(), nullptr};
  return info;
}

const TClass& TROBinaryMemoryStream::StaticClass() {
  static const TClass info{"TROBinaryMemoryStream", &TMemoryStream::StaticClass(),
                           &make_instance<TROBinaryMemoryStream>};
  return info;
}

void TROComplexType::FreeInternalProperties() {
  // Only class-typed properties that have a setter are cleared; handing the setter nothing lets it
  // free the object it holds.
  for (const TPropInfo& p : ClassType().Properties())
    if (p.PropType()->Kind == tkClass && p.SetObject) p.SetObject(*this, nullptr);
}

void TROComplexType::Assign(const TPersistent* aSource) {
  // A source of this class or a descendant ends here with nothing copied; any other source, or
  // none, goes to the inherited Assign.
  if (aSource && aSource->InheritsFrom(ClassType())) return;
  TCollectionItem::Assign(aSource);
}

// The base stores nothing: the object goes out of scope with the parameter and is freed.
void TROArray::SetItemRef(std::int32_t, std::unique_ptr<TObject>) {}

namespace {

std::vector<const TClass*>& complex_type_registry() {
  static std::vector<const TClass*> registry;
  return registry;
}

std::atomic<std::uint64_t> registry_version{0};

}  // namespace

void RegisterComplexTypeClass(const TClass& aClass) {
  complex_type_registry().push_back(&aClass);
  ++registry_version;
}

void UnregisterComplexTypeClass(const TClass& aClass) {
  auto& registry = complex_type_registry();
  auto found = std::find(registry.begin(), registry.end(), &aClass);
  // Only the first matching entry is removed, so a class registered twice stays found once.
  if (found != registry.end()) registry.erase(found);
  // Bumped even when the class was not registered.
  ++registry_version;
}

std::uint64_t ComplexTypeRegistryVersion() { return registry_version; }

const TClass* FindComplexTypeClass(std::string_view aName) {
  for (const TClass* c : complex_type_registry())
    if (SameTextAscii(c->ClassName(), aName)) return c;
  return nullptr;
}

}  // namespace rpc
