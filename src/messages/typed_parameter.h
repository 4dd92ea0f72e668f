// How a typed parameter reaches the serializer: its type description and the address the
// serializer expects. Plain values go by their own address; structures, arrays and binaries
// (given as an object, a pointer or a std::unique_ptr) by the address of a TObject*.
#pragma once
#include <memory>
#include <type_traits>

#include "runtime/class_info.h"

namespace rpc {

namespace parameter {

// The class of an object-valued parameter type, or void for plain values.
template <class T> struct object_class { using type = void; };
template <class T> struct object_class<T*> { using type = std::remove_const_t<T>; };
template <class T> struct object_class<std::unique_ptr<T>> { using type = std::remove_const_t<T>; };

template <class T>
using object_class_t =
    std::conditional_t<std::is_base_of_v<TObject, T>, T, typename object_class<std::remove_const_t<T>>::type>;

template <class T>
inline constexpr bool is_object = !std::is_void_v<object_class_t<T>>;

// Stops the build with what to do when C cannot travel; false then, so that the caller's
// `if constexpr` adds no errors of its own.
template <class C>
constexpr bool usable_class() {
  constexpr bool object = std::is_base_of_v<TObject, C>;
  static_assert(object,
                "a pointer parameter points to a structure, array or binary: a class derived from TROComplexType, "
                "TROArray or TStream");
  static_assert(!object || has_class_descriptor<C>,
                "this class inherits its class descriptor: declare RPC_CLASS(Name) in it and define "
                "Name::StaticClass() with its published properties (and register it with "
                "RegisterComplexTypeClass so that it can be read)");
  return object && has_class_descriptor<C>;
}

template <class T>
TObject* object_of(const T& value) {
  using C = object_class_t<T>;
  if constexpr (std::is_base_of_v<TObject, T>) return const_cast<C*>(&value);
  else if constexpr (std::is_pointer_v<T>) return const_cast<C*>(value);
  else return const_cast<C*>(value.get());
}

// Raises "Unexpected class found in stream..." and frees `made`, which is not a `wanted`.
[[noreturn]] void raise_unexpected_class(std::unique_ptr<TObject> made, const TClass& wanted);

// A read object as a `C`; the reader made it, so it is freed when it is of another class.
template <class C>
C* take_object(TObject* made) {
  if (!made) return nullptr;
  if (auto* typed = dynamic_cast<C*>(made)) return typed;
  raise_unexpected_class(std::unique_ptr<TObject>(made), C::StaticClass());
}

}  // namespace parameter

}  // namespace rpc
