// The abstract serializer: one virtual operation per value kind and direction, plus the walk that
// turns a typed value into calls of those operations (dispatch by type description, structures
// field by field in name order, arrays element by element). A concrete serializer decides only
// what bytes each operation produces.
//
// A value is passed by the address of its storage, of the C++ type its description implies:
// the integer of the ordinal width, one byte (bool for Boolean) for enumerations, float, double,
// long double, Comp, Currency, TDateTime, std::string, std::u16string, Variant, and for
// class-typed values the address of a TObject*. An object a reader creates belongs to the caller.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/class_info.h"

namespace rpc {

class TROSerializer : public TObject {
  RPC_CLASS(TROSerializer)
public:
  // Objects nested deeper than this are refused on reading: a peer must not be able to exhaust
  // the stack with a self-referencing structure.
  static constexpr int max_object_depth = 200;

  virtual void GetArrayElementName(const TTypeInfo* item_type, const void* item_ref, std::string& name);

  virtual void WriteInteger(std::string_view aName, TOrdType ord_type, const void* ref, std::int32_t ArrayElementId) = 0;
  virtual void WriteInt64(std::string_view aName, const void* ref, std::int32_t ArrayElementId) = 0;
  virtual void WriteEnumerated(std::string_view aName, const TTypeInfo* enum_type, const void* ref,
                               std::int32_t ArrayElementId) = 0;
  virtual void WriteString(std::string_view aName, const void* ref, std::int32_t ArrayElementId) = 0;
  virtual void WriteWideString(std::string_view aName, const void* ref, std::int32_t ArrayElementId) = 0;
  virtual void WriteDateTime(std::string_view aName, const void* ref, std::int32_t ArrayElementId) = 0;
  virtual void WriteFloat(std::string_view aName, TFloatType float_type, const void* ref, std::int32_t ArrayElementId) = 0;
  virtual void WriteVariant(std::string_view aName, const void* ref, std::int32_t ArrayElementId) = 0;
  virtual void BeginWriteObject(std::string_view aName, const TClass& aClass, TObject* anObject, void*& LevelRef,
                                bool& IsValidType, bool& IsAssigned, std::int32_t ArrayElementId);
  virtual void EndWriteObject(std::string_view aName, const TClass& aClass, TObject* anObject, void* LevelRef);
  virtual void CustomWriteObject(std::string_view aName, const TClass& aClass, TObject* anObject,
                                 std::int32_t ArrayElementId);

  virtual void ReadInteger(std::string_view aName, TOrdType ord_type, void* ref, std::int32_t ArrayElementId) = 0;
  virtual void ReadInt64(std::string_view aName, void* ref, std::int32_t ArrayElementId) = 0;
  virtual void ReadEnumerated(std::string_view aName, const TTypeInfo* enum_type, void* ref,
                              std::int32_t ArrayElementId) = 0;
  virtual void ReadString(std::string_view aName, void* ref, std::int32_t ArrayElementId, std::int32_t MaxLength) = 0;
  virtual void ReadWideString(std::string_view aName, void* ref, std::int32_t ArrayElementId, std::int32_t MaxLength) = 0;
  virtual void ReadDateTime(std::string_view aName, void* ref, std::int32_t ArrayElementId) = 0;
  virtual void ReadFloat(std::string_view aName, TFloatType float_type, void* ref, std::int32_t ArrayElementId) = 0;
  virtual void ReadVariant(std::string_view aName, void* ref, std::int32_t ArrayElementId) = 0;
  virtual void BeginReadObject(std::string_view aName, const TClass& aClass, TObject*& anObject, void*& LevelRef,
                               bool& IsValidType, std::int32_t ArrayElementId);
  virtual void EndReadObject(std::string_view aName, const TClass& aClass, TObject*& anObject, void* LevelRef);
  virtual void CustomReadObject(std::string_view aName, const TClass& aClass, TObject*& anObject,
                                std::int32_t ArrayElementId);

  // The entry points: dispatch on the kind of `type_info`.
  void WriteValue(std::string_view aName, const TTypeInfo* type_info, const void* ref, std::int32_t ArrayElementId = -1);
  void ReadValue(std::string_view aName, const TTypeInfo* type_info, void* ref, std::int32_t ArrayElementId = -1);
  void WriteObject(std::string_view aName, const TClass& aClass, TObject* anObject, std::int32_t ArrayElementId = -1);
  // On failure `anObject` is left as it was given and whatever the walk created is freed.
  void ReadObject(std::string_view aName, const TClass& aClass, TObject*& anObject, std::int32_t ArrayElementId = -1);

private:
  int m_depth = 0;
};

}  // namespace rpc
