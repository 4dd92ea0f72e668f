// Intrusive reference counting: interfaces count references through _AddRef/_Release, and
// RefPtr holds one counted reference. What "frees itself with its last reference" is literal here.
#pragma once
#include <atomic>
#include <cstdint>
#include <utility>

#include "runtime/class_info.h"

namespace rpc {

// The basic interface every framework interface derives from (virtually, so that an object
// implementing several interfaces has one count).
class IInterface {
public:
  virtual std::int32_t _AddRef() = 0;
  virtual std::int32_t _Release() = 0;

protected:
  virtual ~IInterface() = default;
};

template <class T>
class RefPtr {
public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  // Takes a new counted reference.
  explicit RefPtr(T* p) : m_p(p) {
    if (m_p) m_p->_AddRef();
  }
  RefPtr(const RefPtr& other) : RefPtr(other.m_p) {}
  RefPtr(RefPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  template <class U, std::enable_if_t<std::is_convertible_v<U*, T*>, int> = 0>
  RefPtr(const RefPtr<U>& other) : RefPtr(other.get()) {}
  RefPtr& operator=(RefPtr other) noexcept {
    std::swap(m_p, other.m_p);
    return *this;
  }
  ~RefPtr() { reset(); }

  void reset() {
    if (T* p = std::exchange(m_p, nullptr)) p->_Release();
  }
  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  T& operator*() const { return *m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.m_p == b.m_p; }

private:
  T* m_p = nullptr;
};

// Asks an object for another of its interfaces; empty when it has none.
template <class To, class From>
RefPtr<To> query_interface(From* object) {
  return RefPtr<To>(dynamic_cast<To*>(object));
}

// An object that frees itself when its last counted reference goes.
class TInterfacedObject : public TObject, public virtual IInterface {
  RPC_CLASS(TInterfacedObject)
public:
  std::int32_t _AddRef() override { return ++m_ref_count; }
  std::int32_t _Release() override {
    const std::int32_t count = --m_ref_count;
    if (count == 0) delete this;
    return count;
  }
  std::int32_t RefCount() const { return m_ref_count; }

private:
  std::atomic<std::int32_t> m_ref_count{0};
};

template <class T, class... Args>
RefPtr<T> make_ref(Args&&... args) {
  return RefPtr<T>(new T(std::forward<Args>(args)...));
}

}  // namespace rpc
