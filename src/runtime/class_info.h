// Classes as values: every framework class can name itself, tell its ancestors, make an instance
// without arguments and list its published properties, which drive the serializer.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/type_info.h"

namespace rpc {

class TClass;

class TObject {
public:
  virtual ~TObject() = default;
  static const TClass& StaticClass();
  virtual const TClass& ClassType() const { return StaticClass(); }
  std::string_view ClassName() const;
  bool InheritsFrom(const TClass& ancestor) const;
};

// A published property. Plain values are reached through the address of their storage (of the
// width the type implies); class-typed values through a getter and an owning setter.
struct TPropInfo {
  std::string Name;
  // A function, so that a class may publish a property of its own type.
  const TTypeInfo* (*TypeOf)() = nullptr;
  std::function<void*(TObject&)> Field;
  std::function<TObject*(TObject&)> GetObject;
  std::function<void(TObject&, std::unique_ptr<TObject>)> SetObject;

  const TTypeInfo* PropType() const { return TypeOf(); }
};

class TClass {
public:
  using Factory = std::unique_ptr<TObject> (*)();

  // `published` are the class's own properties; without type information the class is framed
  // by the serializer but never walked field by field.
  TClass(std::string_view name, const TClass* parent, Factory factory,
         std::vector<TPropInfo> published = {}, bool has_type_info = true);
  TClass(const TClass&) = delete;
  TClass& operator=(const TClass&) = delete;

  std::string_view ClassName() const { return m_name; }
  const TClass* ClassParent() const { return m_parent; }
  // Inline: the serializer asks it of every object it reads.
  bool InheritsFrom(const TClass& ancestor) const {
    for (const TClass* c = this; c; c = c->m_parent)
      if (c == &ancestor) return true;
    return false;
  }
  bool HasPropInfo() const { return m_has_type_info; }
  bool CanCreate() const { return m_factory != nullptr; }
  // The virtual parameterless constructor; an abstract class has none and raises.
  std::unique_ptr<TObject> Create() const;
  // Own and inherited properties in the order that ties wire bytes to fields (PropNameLess).
  const std::vector<TPropInfo>& Properties() const { return m_properties; }
  const TTypeInfo& TypeInfo() const { return m_type_info; }

private:
  std::string m_name;
  const TClass* m_parent;
  Factory m_factory;
  bool m_has_type_info;
  std::vector<TPropInfo> m_properties;
  TTypeInfo m_type_info;
};

// Names compare by their bytes with bit 5 cleared (ASCII letters without regard to case, digits
// before letters, "_" after them); a prefix sorts first.
bool PropNameLess(std::string_view a, std::string_view b);
// ASCII letters folded, other bytes compared as they are.
bool SameTextAscii(std::string_view a, std::string_view b);

template <class T>
std::unique_ptr<TObject> make_instance() {
  return std::make_unique<T>();
}

template <class T>
const TClass& class_of() {
  return T::StaticClass();
}

namespace detail {
template <class T> struct is_unique_ptr : std::false_type {};
template <class T> struct is_unique_ptr<std::unique_ptr<T>> : std::true_type {};
}  // namespace detail

// A published property backed by a data member. A std::unique_ptr member is a class-typed
// property that owns its object; everything else is a plain value with its own type description.
template <class C, class T>
TPropInfo property(std::string_view name, T C::*member) {
  TPropInfo info;
  info.Name = std::string(name);
  if constexpr (detail::is_unique_ptr<T>::value) {
    using Element = typename T::element_type;
    info.TypeOf = [] { return &Element::StaticClass().TypeInfo(); };
    info.GetObject = [member](TObject& self) -> TObject* {
      return (static_cast<C&>(self).*member).get();
    };
    info.SetObject = [member](TObject& self, std::unique_ptr<TObject> value) {
      (static_cast<C&>(self).*member).reset(static_cast<Element*>(value.release()));
    };
  } else {
    info.TypeOf = &type_info_of<T>;
    info.Field = [member](TObject& self) -> void* { return &(static_cast<C&>(self).*member); };
  }
  return info;
}

// True for a class that declares its own descriptor (RPC_CLASS), not one that only inherits its
// parent's: a value of such a class would travel under the parent's name.
template <class T, class = void>
inline constexpr bool has_class_descriptor = false;
template <class T>
inline constexpr bool has_class_descriptor<T, std::void_t<typename T::described_class>> =
    std::is_same_v<typename T::described_class, T>;

// An event property: published, and skipped by the serializer.
TPropInfo event_property(std::string_view name);

}  // namespace rpc

// Declares the class descriptor of a TObject descendant; define StaticClass() in the .cpp.
#define RPC_CLASS(Self)                                                      \
public:                                                                      \
  using described_class = Self;                                              \
  static const ::rpc::TClass& StaticClass();                                 \
  const ::rpc::TClass& ClassType() const override { return StaticClass(); } \
                                                                             \
private:
