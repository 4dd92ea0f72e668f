/*
 * Implements the walk shared by every serializer: dispatch by type kind, then objects property by
 * property, then arrays element by element. The concrete operations are left to subclasses.
 * Writing and reading run in the same order: Begin, published properties, extras,
 * CustomWrite/CustomRead, End. This lets a subclass frame each object in Begin and fill or emit
 * its body in Custom. Reading also counts nesting depth and keeps ownership of any object it
 * creates until the whole read succeeds.
 */
#include "serialization/serializer.h"

#include "core/errors.h"
#include "serialization/cached_cast.h"
#include "serialization/complex_types.h"
#include "serialization/streamable.h"

namespace rpc {

const TClass& TROSerializer::StaticClass() {
  static const TClass info{"TROSerializer", &TObject::StaticClass(), nullptr, {}, false};
  return info;
}

namespace {

// These are the only classes the base accepts as objects: structures, arrays among them, and
// exceptions.
bool is_framed_class(const TClass& c) {
  return c.InheritsFrom(TROComplexType::StaticClass()) || c.InheritsFrom(EROException::StaticClass());
}

[[noreturn]] void raise_not_supported(std::string_view name) { RaiseError(texts::type_not_supported, {name}); }

// Counts the nesting of objects on reading and gives it back however the level is left.
class DepthGuard {
public:
  // The constructor undoes its own increment before raising, because a constructor that throws
  // never reaches the destructor. With the limit at 200, the 201st nested ReadObject raises and
  // the count stays at 200.
  explicit DepthGuard(int& depth) : m_depth(depth) {
    if (++m_depth > TROSerializer::max_object_depth) {
      --m_depth;
      RaiseError("Objects in stream are nested more than %d deep.", {TROSerializer::max_object_depth});
    }
  }
  ~DepthGuard() { --m_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

private:
  int& m_depth;
};

}  // namespace

// Every element gets the same name; CustomReadObject does not call this and reads under "item"
// directly.
void TROSerializer::GetArrayElementName(const TTypeInfo*, const void*, std::string& name) { name = "item"; }

// The base only judges the class and leaves IsAssigned false, so no properties are walked unless a
// subclass sets it.
void TROSerializer::BeginWriteObject(std::string_view, const TClass& aClass, TObject*, void*&, bool& IsValidType,
                                     bool&, std::int32_t) {
  IsValidType = is_framed_class(aClass);
}

void TROSerializer::EndWriteObject(std::string_view, const TClass&, TObject*, void*) {}

// The base creates nothing: with a null anObject the read walks no properties.
void TROSerializer::BeginReadObject(std::string_view, const TClass& aClass, TObject*&, void*&, bool& IsValidType,
                                    std::int32_t) {
  IsValidType = is_framed_class(aClass);
}

void TROSerializer::EndReadObject(std::string_view, const TClass&, TObject*&, void*) {}

void TROSerializer::WriteValue(std::string_view aName, const TTypeInfo* type_info, const void* ref,
                               std::int32_t ArrayElementId) {
  switch (type_info->Kind) {
    case tkInteger: return WriteInteger(aName, type_info->OrdType, ref, ArrayElementId);
    case tkEnumeration: return WriteEnumerated(aName, type_info, ref, ArrayElementId);
    case tkFloat:
      // A date-time is also of float kind, so it is told apart by the identity of its type
      // description.
      if (type_info == type_info_of<TDateTime>()) return WriteDateTime(aName, ref, ArrayElementId);
      return WriteFloat(aName, type_info->FloatType, ref, ArrayElementId);
    case tkString:
    case tkLString: return WriteString(aName, ref, ArrayElementId);
    case tkClass:
      // For class kinds, ref is the address of the TObject* holding the object.
      return WriteObject(aName, *type_info->ClassType, *static_cast<TObject* const*>(ref), ArrayElementId);
    case tkWString: return WriteWideString(aName, ref, ArrayElementId);
    case tkVariant: return WriteVariant(aName, ref, ArrayElementId);
    case tkInt64: return WriteInt64(aName, ref, ArrayElementId);
    default: raise_not_supported(type_kind_name(type_info->Kind));
  }
}

void TROSerializer::ReadValue(std::string_view aName, const TTypeInfo* type_info, void* ref,
                              std::int32_t ArrayElementId) {
  switch (type_info->Kind) {
    case tkInteger: return ReadInteger(aName, type_info->OrdType, ref, ArrayElementId);
    case tkEnumeration: return ReadEnumerated(aName, type_info, ref, ArrayElementId);
    case tkFloat:
      if (type_info == type_info_of<TDateTime>()) return ReadDateTime(aName, ref, ArrayElementId);
      return ReadFloat(aName, type_info->FloatType, ref, ArrayElementId);
    case tkString:
    // Strings reached through the walk carry no length limit (-1).
    case tkLString: return ReadString(aName, ref, ArrayElementId, -1);
    case tkClass: return ReadObject(aName, *type_info->ClassType, *static_cast<TObject**>(ref), ArrayElementId);
    case tkWString: return ReadWideString(aName, ref, ArrayElementId, -1);
    case tkVariant: return ReadVariant(aName, ref, ArrayElementId);
    case tkInt64: return ReadInt64(aName, ref, ArrayElementId);
    default: raise_not_supported(type_kind_name(type_info->Kind));
  }
}

void TROSerializer::WriteObject(std::string_view aName, const TClass& aClass, TObject* anObject,
                                std::int32_t ArrayElementId) {
  void* level = nullptr;
  bool valid = false;
  bool assigned = false;
  BeginWriteObject(aName, aClass, anObject, level, valid, assigned, ArrayElementId);
  // A null object passes whatever the class; only a present object of a class Begin rejected
  // raises.
  if (anObject && !valid) raise_not_supported(anObject->ClassName());
  // Properties and extras are written only when Begin marks the object as assigned.
  // CustomWriteObject is still called for every object, and it returns at once on null.
  if (assigned && anObject && anObject->ClassType().HasPropInfo()) {
    for (const TPropInfo& p : anObject->ClassType().Properties()) {
      const TTypeInfo* type = p.PropType();  // a call: asked once per property
      if (type->Kind == tkUnknown || type->Kind == tkMethod) continue;  // events are not data
      if (type->Kind == tkClass) WriteObject(p.Name, *type->ClassType, p.GetObject(*anObject), -1);
      else WriteValue(p.Name, type, p.Field ? p.Field(*anObject) : nullptr, -1);
    }
    if (auto* extras = cached_cast<IStreamableExtras>(anObject)) extras->WriteExtras(*this);
  }
  CustomWriteObject(aName, aClass, anObject, -1);
  EndWriteObject(aName, aClass, anObject, level);
}

void TROSerializer::ReadObject(std::string_view aName, const TClass& aClass, TObject*& anObject,
                               std::int32_t ArrayElementId) {
  // The guard is taken first, so the level is given back however Begin or the body fails.
  DepthGuard depth(m_depth);
  TObject* const given = anObject;
  void* level = nullptr;
  bool valid = false;
  std::unique_ptr<TObject> created;
  try {
    BeginReadObject(aName, aClass, anObject, level, valid, ArrayElementId);
    // An object made by this read is ours until it is handed over whole.
    if (anObject && anObject != given) created.reset(anObject);
    if (anObject && !valid) raise_not_supported(anObject->ClassName());
    // The object's own class is walked, and it may be a descendant of aClass. Unlike writing, no
    // assigned flag is consulted.
    if (const TClass* made = anObject ? &anObject->ClassType() : nullptr; made && made->HasPropInfo()) {
      for (const TPropInfo& p : made->Properties()) {
        const TTypeInfo* type = p.PropType();
        if (type->Kind == tkUnknown || type->Kind == tkMethod) continue;
        if (type->Kind == tkClass) {
          TObject* value = nullptr;  // the property's previous object is not reused
          // Each class property is read into a fresh pointer and then handed to SetObject, which
          // takes it. If the nested read fails, it has already freed what it made and nothing is
          // handed over.
          ReadObject(p.Name, *type->ClassType, value, -1);
          p.SetObject(*anObject, std::unique_ptr<TObject>(value));
        } else {
          ReadValue(p.Name, type, p.Field ? p.Field(*anObject) : nullptr, -1);
        }
      }
      if (auto* extras = cached_cast<IStreamableExtras>(anObject)) extras->ReadExtras(*this);
    }
    CustomReadObject(aName, aClass, anObject, ArrayElementId);
    EndReadObject(aName, aClass, anObject, level);
  } catch (...) {
    // The caller sees its original pointer again, and the unique_ptr's destructor frees a created
    // object as the exception leaves.
    anObject = given;  // `created` frees what this read made
    throw;
  }
  // Success: the new object now belongs to whoever holds anObject.
  created.release();
}

void TROSerializer::CustomWriteObject(std::string_view aName, const TClass&, TObject* anObject, std::int32_t) {
  if (!anObject) return;
  // An object that streams itself replaces the element walk entirely.
  if (auto* custom = cached_cast<ICustomStreamable>(anObject)) return custom->Write(*this, aName);
  auto* array = cached_cast<TROArray>(anObject);
  if (!array) return;
  const TTypeInfo* item_type = array->GetItemType();
  const bool objects = array->GetItemClass() != nullptr;
  std::string name;
  const std::int32_t count = array->Count();
  for (std::int32_t i = 0; i < count; ++i) {
    void* ref = array->GetItemRef(i);
    if (objects) {
      TObject* element = static_cast<TObject*>(ref);
      GetArrayElementName(item_type, element, name);
      // An object element is passed by the address of its pointer, because WriteValue dereferences
      // class refs as TObject*.
      WriteValue(name, item_type, &element, i);
    } else {
      GetArrayElementName(item_type, ref, name);
      WriteValue(name, item_type, ref, i);
    }
  }
}

void TROSerializer::CustomReadObject(std::string_view aName, const TClass&, TObject*& anObject, std::int32_t) {
  if (!anObject) return;
  if (auto* custom = cached_cast<ICustomStreamable>(anObject)) return custom->Read(*this, aName);
  auto* array = cached_cast<TROArray>(anObject);
  if (!array) return;
  const TTypeInfo* item_type = array->GetItemType();
  const bool objects = array->GetItemClass() != nullptr;
  // The count is whatever the array already holds; sizing it is left to BeginReadObject of a
  // subclass.
  const std::int32_t count = array->Count();
  for (std::int32_t i = 0; i < count; ++i) {
    if (objects) {
      TObject* element = nullptr;
      ReadValue("item", item_type, &element, i);
      // Each object element is read into a null pointer and handed to the array, which may drop an
      // element of the wrong class.
      array->SetItemRef(i, std::unique_ptr<TObject>(element));
    } else {
      ReadValue("item", item_type, array->GetItemRef(i), i);
    }
  }
}

}  // namespace rpc
