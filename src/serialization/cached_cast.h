// dynamic_cast for the serializer's walk, answered from a small per-thread cache keyed by the
// object's dynamic class. The walk asks the same few questions of every element (does it stream
// itself, is it an array, a stream, does it add extras), and the run-time library answers each by
// searching the class hierarchy and comparing type names as strings; the answer for one class
// never changes, and the position of a base within an object is the same for every object of a
// class.
#pragma once
#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace rpc {

template <class To, class From>
[[gnu::always_inline]] inline To* cached_cast(From* object) {
  if (!object) return nullptr;
  struct Entry {
    const std::type_info* type = nullptr;
    std::ptrdiff_t offset = 0;  // from the whole object to the To part
    bool is_a = false;
  };
  constexpr std::size_t slots = 8;
  thread_local Entry cache[slots];
  const std::type_info* type = &typeid(*object);
  const auto whole = static_cast<const char*>(dynamic_cast<const void*>(object));
  Entry& entry = cache[(reinterpret_cast<std::uintptr_t>(type) >> 4) % slots];
  if (entry.type != type) {
    To* found = dynamic_cast<To*>(object);
    entry.type = type;
    entry.is_a = found != nullptr;
    entry.offset = found ? reinterpret_cast<const char*>(found) - whole : 0;
  }
  return entry.is_a ? reinterpret_cast<To*>(const_cast<char*>(whole) + entry.offset) : nullptr;
}

}  // namespace rpc
