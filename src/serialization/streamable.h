// Interfaces through which an object takes part in its own serialization. The serializer asks an
// object for them; nothing in the framework itself implements them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/ref_counted.h"

namespace rpc {

class TROSerializer;

class ICustomStreamable : public virtual IInterface {
public:
  static constexpr std::string_view IID = "{BD8FB0B8-3F7E-4E6E-A9B1-80C3FF39878D}";
  virtual void Write(TROSerializer& serializer, std::string_view name) = 0;
  virtual void Read(TROSerializer& serializer, std::string_view name) = 0;
};

class ICustomStreamableInteger : public virtual IInterface {
public:
  static constexpr std::string_view IID = "{8B043EB4-F628-4581-884D-C636D9DDED0E}";
  virtual void SetNull(bool null) = 0;
  virtual std::int32_t GetValue() = 0;
  virtual void SetValue(std::int32_t value) = 0;
};

class ICustomStreamableString : public virtual IInterface {
public:
  static constexpr std::string_view IID = "{0DAA29FE-2E54-477C-AA4B-996FBFE1F9A6}";
  virtual std::string GetValue() = 0;
  virtual void SetValue(const std::string& value) = 0;
  virtual bool Accepts(const std::string& value) = 0;
  virtual void SetNull(bool null) = 0;
};

class INullableStreamable : public virtual IInterface {
public:
  static constexpr std::string_view IID = "{10D1288B-D679-42E8-B4C0-5CA772647582}";
  virtual bool IsNull() = 0;
};

// A marker: the object is written without any framing byte.
class IUnframedStreamable : public virtual IInterface {
public:
  static constexpr std::string_view IID = "{5CE37B53-839A-48C4-89D7-8A0FDAFC2C4A}";
};

// Runs after a structure's published fields, in both directions.
class IStreamableExtras : public virtual IInterface {
public:
  static constexpr std::string_view IID = "{2A73D437-FDFC-4765-BA9A-07FD5F61D991}";
  virtual void WriteExtras(TROSerializer& serializer) = 0;
  virtual void ReadExtras(TROSerializer& serializer) = 0;
};

}  // namespace rpc
