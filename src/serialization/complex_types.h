// The classes that stand for class-typed values on the wire: structures, arrays and binary blobs,
// and the registry that turns a class name read from a stream back into a class.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/component.h"
#include "runtime/stream.h"
#include "serialization/cached_cast.h"

namespace rpc {

// Base of every structure. A structure owns the objects held in its class-typed properties:
// they are std::unique_ptr members (see `property`), freed with the structure.
class TROComplexType : public TCollectionItem {
  RPC_CLASS(TROComplexType)
public:
  TROComplexType() = default;
  explicit TROComplexType(TCollection* aCollection) : TCollectionItem(aCollection) {}

  // Frees the objects of every class-typed published property.
  virtual void FreeInternalProperties();
  // Accepts a source of this class or a descendant and copies nothing itself: descendants copy
  // their fields and then call it.
  void Assign(const TPersistent* aSource) override;
};

// Base of every array type. Plain elements are reached in place through the address that
// GetItemRef returns; object elements are handed over as objects, and the array owns them.
class TROArray : public TROComplexType {
  RPC_CLASS(TROArray)
public:
  virtual std::int32_t Count() const = 0;
  virtual const TTypeInfo* GetItemType() const = 0;
  // The element class when the elements are objects, else nothing.
  virtual const TClass* GetItemClass() const { return nullptr; }
  // Plain elements: the address of the element; object elements: the element object itself.
  virtual void* GetItemRef(std::int32_t aIndex) = 0;
  // Stores an element object; the base drops it.
  virtual void SetItemRef(std::int32_t aIndex, std::unique_ptr<TObject> aValue);
  virtual void Resize(std::int32_t aCount) = 0;
  virtual void Clear() = 0;

  // Plain elements held one after another: where the first lies and the size of one, so that a
  // serializer may move them all at once rather than one by one. The base holds them no such way.
  struct ItemStorage {
    void* data = nullptr;
    std::size_t item_size = 0;
  };
  virtual ItemStorage ContiguousItems() { return {}; }
};

// An array of plain elements held contiguously: one allocation per Resize, none per element.
template <class T>
class TROArrayOf : public TROArray {
public:
  std::int32_t Count() const override { return m_count; }
  const TTypeInfo* GetItemType() const override { return type_info_of<T>(); }
  void* GetItemRef(std::int32_t aIndex) override { return &m_items[static_cast<std::size_t>(aIndex)]; }
  void Resize(std::int32_t aCount) override {
    const auto count = static_cast<std::size_t>(aCount < 0 ? 0 : aCount);
    auto items = std::make_unique<T[]>(count);
    for (std::size_t i = 0; i < count && i < static_cast<std::size_t>(m_count); ++i) items[i] = std::move(m_items[i]);
    m_items = std::move(items);
    m_count = static_cast<std::int32_t>(count);
  }
  void Clear() override { Resize(0); }
  ItemStorage ContiguousItems() override { return {m_items.get(), sizeof(T)}; }

  T& operator[](std::int32_t index) { return m_items[static_cast<std::size_t>(index)]; }
  const T& operator[](std::int32_t index) const { return m_items[static_cast<std::size_t>(index)]; }

private:
  std::unique_ptr<T[]> m_items;  // not a vector: vector<bool> has no addressable elements
  std::int32_t m_count = 0;
};

// An array of objects of class T (or descendants), owned by the array.
template <class T>
class TROObjectArray : public TROArray {
public:
  std::int32_t Count() const override { return static_cast<std::int32_t>(m_items.size()); }
  const TTypeInfo* GetItemType() const override { return &T::StaticClass().TypeInfo(); }
  const TClass* GetItemClass() const override { return &T::StaticClass(); }
  void* GetItemRef(std::int32_t aIndex) override {
    return static_cast<TObject*>(m_items[static_cast<std::size_t>(aIndex)].get());
  }
  void SetItemRef(std::int32_t aIndex, std::unique_ptr<TObject> aValue) override {
    T* item = cached_cast<T>(aValue.get());
    if (aValue && !item) return;  // not an element of this array: dropped
    aValue.release();
    m_items[static_cast<std::size_t>(aIndex)].reset(item);
  }
  void Resize(std::int32_t aCount) override { m_items.resize(static_cast<std::size_t>(aCount < 0 ? 0 : aCount)); }
  void Clear() override { m_items.clear(); }

  T* operator[](std::int32_t index) const { return m_items[static_cast<std::size_t>(index)].get(); }
  void Set(std::int32_t index, std::unique_ptr<T> item) { m_items[static_cast<std::size_t>(index)] = std::move(item); }

private:
  std::vector<std::unique_ptr<T>> m_items;
};

// The stream a reader creates for a binary value when none is supplied.
class TROBinaryMemoryStream : public TMemoryStream {
  RPC_CLASS(TROBinaryMemoryStream)
public:
  using TMemoryStream::TMemoryStream;
};

// The structure-class registry, searched in registration order.
void RegisterComplexTypeClass(const TClass& aClass);
void UnregisterComplexTypeClass(const TClass& aClass);
// The first registered class whose name equals `aName` without regard to ASCII case, or nothing.
const TClass* FindComplexTypeClass(std::string_view aName);
// Changes whenever a class is registered or unregistered: a reader may keep what a lookup found
// for as long as it stays the same.
std::uint64_t ComplexTypeRegistryVersion();

}  // namespace rpc
