// Structure classes for the serializer tests, and byte helpers.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/stream.h"
#include "runtime/variant.h"
#include "serialization/complex_types.h"

namespace rpc::test {

// Declared Right before Left: the wire order comes from the names, not the declaration.
class TPair : public TROComplexType {
  RPC_CLASS(TPair)
public:
  std::int32_t Right = 0;
  std::int32_t Left = 0;
};

class TPairArray : public TROObjectArray<TPair> {
  RPC_CLASS(TPairArray)
};

class TIntegerArray : public TROArrayOf<std::int32_t> {
  RPC_CLASS(TIntegerArray)
};

class TBoolArray : public TROArrayOf<bool> {
  RPC_CLASS(TBoolArray)
};

// One property of every value kind, nested structures, an array of structures and a binary.
class TEverything : public TROComplexType {
  RPC_CLASS(TEverything)
public:
  std::int8_t I8 = 0;
  std::uint8_t U8 = 0;
  std::int16_t I16 = 0;
  std::uint16_t U16 = 0;
  std::int32_t I32 = 0;
  std::uint32_t U32 = 0;
  std::int64_t I64 = 0;
  bool Flag = false;
  float Single = 0;
  double Double = 0;
  long double Extended = 0;
  Comp CompValue;
  Currency Money;
  TDateTime When;
  std::string Text;
  std::u16string Wide;
  Variant Any;
  std::unique_ptr<TPair> Pair;
  std::unique_ptr<TPairArray> Pairs;
  std::unique_ptr<TROBinaryMemoryStream> Blob;
  std::unique_ptr<TEverything> Child;
};

// Names that sort differently by byte value and by the wire's rule.
class TOrdered : public TROComplexType {
  RPC_CLASS(TOrdered)
public:
  std::int32_t b = 1;
  std::int32_t A = 2;
  std::int32_t _x = 3;
};

std::vector<std::uint8_t> bytes_of(TMemoryStream& stream);
TMemoryStream stream_of(std::initializer_list<std::uint8_t> bytes);

// Registers the fixture classes for the life of a test.
class RegisteredFixtures {
public:
  RegisteredFixtures();
  ~RegisteredFixtures();
};

}  // namespace rpc::test
