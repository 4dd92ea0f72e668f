/*
 * Tests component ownership and free notifications, the loading state, collection items, and
 * reference counting of interfaced objects. Counted keeps the number of live instances in g_alive
 * and records the last component reported removed, Item copies its value from another Item, and
 * Shared sets a flag when it is freed.
 */
#include "runtime/component.h"

#include <gtest/gtest.h>

#include "runtime/exception.h"
#include "runtime/ref_counted.h"

namespace rpc {

namespace {

// Returns to 0 after the scope ends only if the owner freed its child and grandchild.
int g_alive = 0;

class Counted : public TComponent {
public:
  explicit Counted(TComponent* owner = nullptr) : TComponent(owner) { ++g_alive; }
  ~Counted() override { --g_alive; }
  TComponent* removed = nullptr;

protected:
  void Notification(TComponent* component, TOperation operation) override {
    if (operation == TOperation::opRemove) removed = component;
  }
};

class Item : public TCollectionItem {
  RPC_CLASS(Item)
public:
  using TCollectionItem::TCollectionItem;
  int value = 0;
  // Any other source goes to the base class, which raises EConvertError for a TCollection, as the
  // collection test shows.
  void Assign(const TPersistent* source) override {
    if (auto* other = dynamic_cast<const Item*>(source)) value = other->value;
    else TCollectionItem::Assign(source);
  }
};

const TClass& Item::StaticClass() {
  static const TClass info{"Item", &TCollectionItem::StaticClass(), &make_instance<Item>};
  return info;
}

class Shared : public TInterfacedObject {
public:
  explicit Shared(bool* freed) : m_freed(freed) {}
  ~Shared() override { *m_freed = true; }

private:
  bool* m_freed;
};

}  // namespace

TEST(Component, OwnerFreesOwnedAndNotifiesSubscribers) {
  {
    Counted owner;
    Counted& child = make_owned<Counted>(owner);
    make_owned<Counted>(child);
    // Only direct children count: the grandchild belongs to child, not to owner.
    EXPECT_EQ(owner.ComponentCount(), 1u);
    EXPECT_EQ(g_alive, 3);

    auto watcher = std::make_unique<Counted>();
    {
      Counted watched;
      // Asks to be told when watched is freed; the notice arrives as opRemove.
      watcher->FreeNotification(&watched);
      EXPECT_EQ(watcher->removed, nullptr);
    }
    EXPECT_NE(watcher->removed, nullptr);
  }
  EXPECT_EQ(g_alive, 0);
}

TEST(Component, LoadingStateEndsAtLoaded) {
  Counted c;
  c.BeginLoading();
  EXPECT_TRUE(c.ComponentState() & csLoading);
  c.Loaded();
  EXPECT_FALSE(c.ComponentState() & csLoading);
  EXPECT_EQ(c._AddRef(), -1);  // interfaces of a component count nothing
}

TEST(Collection, AddsDeletesCopiesAndIndexesItems) {
  TCollection source(Item::StaticClass());
  static_cast<Item&>(source.Add()).value = 1;
  static_cast<Item&>(source.Add()).value = 2;
  EXPECT_EQ(source.Items(1).Index(), 1);
  TCollection copy(Item::StaticClass());
  copy.Add();
  // Assign replaces the item already in copy, leaving two items, not three.
  copy.Assign(&source);
  ASSERT_EQ(copy.Count(), 2u);
  EXPECT_EQ(static_cast<Item&>(copy.Items(1)).value, 2);
  // Deleting item 0 renumbers the remaining item from 0.
  copy.Delete(0);
  EXPECT_EQ(copy.Items(0).Index(), 0);
  { Item joined(&copy); }  // an item freed on its own leaves its collection
  EXPECT_EQ(copy.Count(), 1u);
  Item alone;
  EXPECT_EQ(alone.Index(), -1);
  EXPECT_THROW(alone.Assign(&source), EConvertError);
}

TEST(RefCounting, FreesWithTheLastReference) {
  bool freed = false;
  {
    RefPtr<Shared> a = make_ref<Shared>(&freed);
    RefPtr<IInterface> b(a.get());
    EXPECT_EQ(a->RefCount(), 2);
    a.reset();
    EXPECT_FALSE(freed);
  }
  EXPECT_TRUE(freed);
}

}  // namespace rpc
