// Components and collections of the class library: persistent objects that copy themselves,
// named components freed by their owner with free-notification and a loading state, and owned
// collections of items.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/ref_counted.h"

namespace rpc {

class TPersistent : public TObject {
  RPC_CLASS(TPersistent)
public:
  // Copies `source` into this object; the base asks the source to do it, and a source that
  // cannot raises the class library's assignment error.
  virtual void Assign(const TPersistent* source);
  virtual std::string GetNamePath() const { return std::string(ClassName()); }

protected:
  virtual void AssignTo(TPersistent* dest) const;
  [[noreturn]] void AssignError(const TPersistent* source) const;
};

enum class TOperation { opInsert, opRemove };

enum TComponentStateFlag : std::uint8_t { csLoading = 1, csDesigning = 2 };

// A component is owned by its owner component (which frees it) or by whoever created it without
// one. Interfaces of a component do not count references: they never keep it alive.
class TComponent : public TPersistent, public virtual IInterface {
  RPC_CLASS(TComponent)
public:
  // A component with an owner must live on the heap: the owner deletes it. Use make_owned.
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }

  const std::string& Name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }
  TComponent* Owner() const { return m_owner; }
  std::size_t ComponentCount() const { return m_components.size(); }
  TComponent* Components(std::size_t index) const { return m_components[index]; }
  std::string GetNamePath() const override { return m_name; }

  std::uint8_t ComponentState() const { return m_state; }
  // Marks the start of loading; Loaded ends it.
  void BeginLoading() { m_state |= csLoading; }
  void SetDesigning(bool designing);
  virtual void Loaded() { m_state &= static_cast<std::uint8_t>(~csLoading); }

  // Takes a component made without an owner; this component frees it from now on.
  TComponent& InsertComponent(std::unique_ptr<TComponent> component);

  // Asks to be told (Notification with opRemove) when `component` is freed; mutual.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);

protected:
  virtual void Notification(TComponent* component, TOperation operation);

private:
  void insert_component(TComponent* child);
  void remove_component(TComponent* child);

  std::string m_name;
  TComponent* m_owner;
  std::vector<TComponent*> m_components;       // owned: freed by the destructor
  std::vector<TComponent*> m_free_notifies;    // told when this component goes
  std::uint8_t m_state = 0;
};

// Creates a component on the heap and hands it to its owner, which frees it.
template <class T, class... Args>
T& make_owned(TComponent& owner, Args&&... args) {
  return *std::make_unique<T>(&owner, std::forward<Args>(args)...).release();
}

class TCollection;

class TCollectionItem : public TPersistent {
  RPC_CLASS(TCollectionItem)
public:
  // Joins `collection` (which then owns the item) when one is given.
  explicit TCollectionItem(TCollection* collection = nullptr);
  ~TCollectionItem() override;
  TCollectionItem(const TCollectionItem&) = delete;
  TCollectionItem& operator=(const TCollectionItem&) = delete;

  TCollection* Collection() const { return m_collection; }
  // Position in the collection, -1 when standing alone.
  int Index() const;
  std::string GetNamePath() const override;

private:
  friend class TCollection;
  TCollection* m_collection = nullptr;
};

class TCollection : public TPersistent {
  RPC_CLASS(TCollection)
public:
  // `item_class` makes the items of Add; `owner` is what the items' name paths start with.
  TCollection(const TClass& item_class, TPersistent* owner = nullptr);
  ~TCollection() override;
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;

  TCollectionItem& Add();
  std::size_t Count() const { return m_items.size(); }
  TCollectionItem& Items(std::size_t index) const { return *m_items[index]; }
  void Delete(std::size_t index);
  void Clear();
  TPersistent* Owner() const { return m_owner; }
  const TClass& ItemClass() const { return m_item_class; }
  // Replaces the items by copies of the source's (each copied with Assign).
  void Assign(const TPersistent* source) override;
  std::string GetNamePath() const override;

protected:
  // Called just before an item leaves the collection to be freed (Delete, Clear, Assign, or the
  // item freed on its own), so that whoever points at it can let go. Only its address is sound.
  virtual void ItemDeleting(TCollectionItem&) {}

private:
  friend class TCollectionItem;
  const TClass& m_item_class;
  TPersistent* m_owner;
  std::vector<std::unique_ptr<TCollectionItem>> m_items;
};

}  // namespace rpc
