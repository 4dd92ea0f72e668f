// The binary serializer: raw little-endian bytes to and from one stream, positional, no names
// and no type tags outside variants.
//
//   integer           1, 2 or 4 bytes by ordinal width     Int64      8 bytes
//   enumeration       4 bytes, the ordinal zero-extended    single     4 bytes IEEE 754
//   double, date-time 8 bytes IEEE 754                      extended  10 bytes x87
//   comp, currency    8-byte integer (currency x 10000)
//   8-bit string      4-byte length n, then n bytes         wide       4-byte length n, 2n bytes
//   variant           see binary_helpers.h
//   object framing    nil: 00; structure: 01, class name (limit 256), fields in name order;
//                     array: 01, 4-byte count, elements; binary: 01, 4-byte size, bytes;
//                     exception: its fields only
#pragma once
#include <string>

#include "serialization/serializer.h"

namespace rpc {

class TStream;
class TROArray;

class TROStreamSerializer : public TROSerializer {
  RPC_CLASS(TROStreamSerializer)
public:
  explicit TROStreamSerializer(TStream* aStream = nullptr) : m_stream(aStream) {}

  TStream* Stream() const { return m_stream; }
  void SetStream(TStream* aStream) { m_stream = aStream; }

  void WriteInteger(std::string_view aName, TOrdType ord_type, const void* ref, std::int32_t ArrayElementId) override;
  void WriteInt64(std::string_view aName, const void* ref, std::int32_t ArrayElementId) override;
  void WriteEnumerated(std::string_view aName, const TTypeInfo* enum_type, const void* ref,
                       std::int32_t ArrayElementId) override;
  void WriteString(std::string_view aName, const void* ref, std::int32_t ArrayElementId) override;
  void WriteWideString(std::string_view aName, const void* ref, std::int32_t ArrayElementId) override;
  void WriteDateTime(std::string_view aName, const void* ref, std::int32_t ArrayElementId) override;
  void WriteFloat(std::string_view aName, TFloatType float_type, const void* ref, std::int32_t ArrayElementId) override;
  void WriteVariant(std::string_view aName, const void* ref, std::int32_t ArrayElementId) override;
  void BeginWriteObject(std::string_view aName, const TClass& aClass, TObject* anObject, void*& LevelRef,
                        bool& IsValidType, bool& IsAssigned, std::int32_t ArrayElementId) override;
  void CustomWriteObject(std::string_view aName, const TClass& aClass, TObject* anObject,
                         std::int32_t ArrayElementId) override;

  void ReadInteger(std::string_view aName, TOrdType ord_type, void* ref, std::int32_t ArrayElementId) override;
  void ReadInt64(std::string_view aName, void* ref, std::int32_t ArrayElementId) override;
  void ReadEnumerated(std::string_view aName, const TTypeInfo* enum_type, void* ref,
                      std::int32_t ArrayElementId) override;
  void ReadString(std::string_view aName, void* ref, std::int32_t ArrayElementId, std::int32_t MaxLength) override;
  void ReadWideString(std::string_view aName, void* ref, std::int32_t ArrayElementId, std::int32_t MaxLength) override;
  void ReadDateTime(std::string_view aName, void* ref, std::int32_t ArrayElementId) override;
  void ReadFloat(std::string_view aName, TFloatType float_type, void* ref, std::int32_t ArrayElementId) override;
  void ReadVariant(std::string_view aName, void* ref, std::int32_t ArrayElementId) override;
  void BeginReadObject(std::string_view aName, const TClass& aClass, TObject*& anObject, void*& LevelRef,
                       bool& IsValidType, std::int32_t ArrayElementId) override;
  void CustomReadObject(std::string_view aName, const TClass& aClass, TObject*& anObject,
                        std::int32_t ArrayElementId) override;

private:
  // Reads a 4-byte length and checks it against the limit, the stream and what is left in it.
  std::int32_t read_length(std::int32_t MaxLength, std::int64_t bytes_per_unit);
  // The elements of an array of fixed-size scalars held contiguously, all at once (the bytes the
  // element walk would give); false, having done nothing, for any other array.
  bool write_items_in_bulk(TROArray& array);
  bool read_items_in_bulk(TROArray& array);

  // The structure class the last class name read stood for: the elements of an array of
  // structures all name the same class, which is then looked up and checked once.
  struct ClassFound {
    std::string name;
    const TClass* declared = nullptr;
    const TClass* found = nullptr;
    std::uint64_t registry_version = 0;
  };

  TStream* m_stream;  // not owned
  ClassFound m_class_found;
  std::string m_class_name;  // the class name being read, its storage kept from one to the next
};

}  // namespace rpc
