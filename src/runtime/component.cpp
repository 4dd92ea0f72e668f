/*
 * Implements copying between persistent objects, the ownership tree of components and collections
 * that own their items. Assign asks the source to copy itself, and the base class's refusal raises
 * a conversion error that names both classes. A component joins its owner when built and leaves it
 * when destroyed, after telling its free-notification partners and deleting its children. Items
 * sit in their collection as unique pointers and keep a back pointer that Delete clears before
 * freeing them.
 */
#include "runtime/component.h"

#include <algorithm>

#include "runtime/exception.h"

namespace rpc {

const TClass& TPersistent::StaticClass() {
  // No factory, so Create raises EAbstractError for this class.
  static const TClass info{"TPersistent", &TObject::StaticClass(), nullptr, {}};
  return info;
}

const TClass& TComponent::StaticClass() {
  static const TClass info{"TComponent", &TPersistent::StaticClass(), nullptr, {}};
  return info;
}

const TClass& TCollectionItem::StaticClass() {
  static const TClass info{"TCollectionItem", &TPersistent::StaticClass(), &make_instance<TCollectionItem>, {}};
  return info;
}

const TClass& TCollection::StaticClass() {
  static const TClass info{"TCollection", &TPersistent::StaticClass(), nullptr, {}};
  return info;
}

void TPersistent::Assign(const TPersistent* source) {
  // The source decides whether it can copy itself here; a null source raises at once and is named
  // "nil".
  if (source) {
    source->AssignTo(this);
  } else {
    AssignError(source);
  }
}

void TPersistent::AssignTo(TPersistent* dest) const { dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
  const std::string source_name = source ? std::string(source->ClassName()) : "nil";
  throw EConvertError(rtl_texts::assign_error, {source_name, std::string(ClassName())});
}

TComponent::TComponent(TComponent* owner) : m_owner(owner) {
  if (m_owner) m_owner->insert_component(this);
}

TComponent::~TComponent() {
  // Those that asked are told first, while this object is still whole.
  while (!m_free_notifies.empty()) {
    // The link is undone on both sides first, so neither component is told about the other again.
    TComponent* other = m_free_notifies.back();
    m_free_notifies.pop_back();
    std::erase(other->m_free_notifies, this);
    other->Notification(this, TOperation::opRemove);
  }
  while (!m_components.empty()) delete m_components.back();  // each removes itself
  if (m_owner) m_owner->remove_component(this);
}

void TComponent::SetDesigning(bool designing) {
  if (designing) m_state |= csDesigning;
  else m_state &= static_cast<std::uint8_t>(~csDesigning);
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  if (std::find(m_free_notifies.begin(), m_free_notifies.end(), component) == m_free_notifies.end())
    m_free_notifies.push_back(component);
  if (std::find(component->m_free_notifies.begin(), component->m_free_notifies.end(), this) ==
      component->m_free_notifies.end())
    component->m_free_notifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (!component) return;
  std::erase(m_free_notifies, component);
  std::erase(component->m_free_notifies, this);
}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::insert_component(TComponent* child) { m_components.push_back(child); }

TComponent& TComponent::InsertComponent(std::unique_ptr<TComponent> component) {
  // A component that already has an owner is taken from it first; after the release, only this
  // component's destructor frees it.
  if (component->m_owner) component->m_owner->remove_component(component.get());
  component->m_owner = this;
  insert_component(component.get());
  return *component.release();
}

void TComponent::remove_component(TComponent* child) {
  std::erase(m_components, child);
  Notification(child, TOperation::opRemove);
}

TCollectionItem::TCollectionItem(TCollection* collection) {
  if (collection) {
    // The collection takes ownership of items that join it this way.
    collection->m_items.emplace_back(this);
    m_collection = collection;
  }
}

TCollectionItem::~TCollectionItem() {
  if (m_collection) {
    m_collection->ItemDeleting(*this);
    auto& items = m_collection->m_items;
    // Emptying the owning pointer before its slot is erased keeps the vector from deleting this
    // object a second time.
    for (auto& item : items)
      if (item.get() == this) {
        item.release();  // already being destroyed
        break;
      }
    std::erase_if(items, [](const auto& item) { return !item; });
  }
}

int TCollectionItem::Index() const {
  if (!m_collection) return -1;
  const auto& items = m_collection->m_items;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].get() == this) return static_cast<int>(i);
  return -1;
}

std::string TCollectionItem::GetNamePath() const {
  if (!m_collection) return std::string(ClassName());
  return m_collection->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

TCollection::TCollection(const TClass& item_class, TPersistent* owner)
    : m_item_class(item_class), m_owner(owner) {}

TCollection::~TCollection() { Clear(); }

TCollectionItem& TCollection::Add() {
  // If the made object is not an item, the unique pointer still owns it and frees it as the error
  // propagates.
  std::unique_ptr<TObject> object = m_item_class.Create();
  auto* item = dynamic_cast<TCollectionItem*>(object.get());
  if (!item) throw EConvertError(rtl_texts::assign_error, {m_item_class.ClassName(), "TCollectionItem"});
  object.release();
  m_items.emplace_back(item);
  item->m_collection = this;
  return *item;
}

void TCollection::Delete(std::size_t index) {
  // index must be below Count(); ItemDeleting runs while the item is still in place.
  ItemDeleting(*m_items[index]);
  std::unique_ptr<TCollectionItem> item = std::move(m_items[index]);
  m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
  // With the back pointer cleared, the item's destructor at the end of this scope skips the
  // collection.
  item->m_collection = nullptr;
}

void TCollection::Clear() {
  while (!m_items.empty()) Delete(m_items.size() - 1);
}

void TCollection::Assign(const TPersistent* source) {
  const auto* other = dynamic_cast<const TCollection*>(source);
  if (!other) return TPersistent::Assign(source);
  // Without this guard Clear would empty the source before its items are copied.
  if (other == this) return;
  Clear();
  // Each copy comes from this collection's item class and is filled by that item's Assign.
  for (const auto& item : other->m_items) Add().Assign(item.get());
}

std::string TCollection::GetNamePath() const {
  return m_owner ? m_owner->GetNamePath() : std::string(ClassName());
}

}  // namespace rpc
