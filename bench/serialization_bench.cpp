// Encoding and decoding through the binary serializer, next to memcpy of the same bytes: a 1 MiB
// 8-bit string, a 1 MiB binary, 100,000 32-bit integers (400,000 bytes, moved in bulk), 10,000
// two-field structures and a variant array of 10,000 integers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "runtime/variant.h"
#include "serialization/complex_types.h"
#include "serialization/stream_serializer.h"

namespace {

using namespace rpc;

// A two-field structure; the serializer sees only the fields listed in StaticClass's property
// list.
class TPair : public TROComplexType {
  RPC_CLASS(TPair)
public:
  std::int32_t Left = 0;
  std::int32_t Right = 0;
};

const TClass& TPair::StaticClass() {
  // Class name, parent class, factory and the properties to serialize, in that order.
  static const TClass info{"TPair", &TROComplexType::StaticClass(), &make_instance<TPair>,
                           {property("Left", &TPair::Left), property("Right", &TPair::Right)}};
  return info;
}

class TPairArray : public TROObjectArray<TPair> {
  RPC_CLASS(TPairArray)
};

const TClass& TPairArray::StaticClass() {
  // The array classes name TROArray as parent and list no properties.
  static const TClass info{"TPairArray", &TROArray::StaticClass(), &make_instance<TPairArray>};
  return info;
}

class TIntegerArray : public TROArrayOf<std::int32_t> {
  RPC_CLASS(TIntegerArray)
};

const TClass& TIntegerArray::StaticClass() {
  static const TClass info{"TIntegerArray", &TROArray::StaticClass(), &make_instance<TIntegerArray>};
  return info;
}

constexpr std::size_t mebibyte = 1 << 20;

template <class T>
std::int64_t encoded_size(const TTypeInfo* type, const T& value) {
  TMemoryStream s;
  TROStreamSerializer(&s).WriteValue("v", type, &value);
  return s.Size();
}

// Writes `value` into a reused stream, then reads it back into a fresh value.
template <class T, class Fresh>
void round(benchmark::State& state, const TTypeInfo* type, const T& value, Fresh fresh, std::int64_t items) {
  TMemoryStream s;
  TROStreamSerializer serializer(&s);
  const std::int64_t bytes = encoded_size(type, value);
  // Argument 0 times encoding and 1 times decoding, as the "decode" name at registration shows.
  const bool encode = state.range(0) == 0;
  // For decoding, the encoding is written once before timing, so each pass reads the same bytes.
  if (!encode) TROStreamSerializer(&s).WriteValue("v", type, &value);
  for (auto _ : state) {
    if (encode) {
      // Each pass writes over the same bytes from position 0.
      s.SetPosition(0);
      serializer.WriteValue("v", type, &value);
    } else {
      s.SetPosition(0);
      // Each pass reads into a fresh empty target; when the target is a TObject pointer, the
      // object it holds after reading is deleted below, so it is owned here.
      auto target = fresh();
      serializer.ReadValue("v", type, &target);
      benchmark::DoNotOptimize(target);
      if constexpr (std::is_same_v<decltype(target), TObject*>) delete target;
    }
  }
  // Bytes are the encoded size, so they include whatever the serializer adds around the payload.
  state.SetBytesProcessed(state.iterations() * bytes);
  state.SetItemsProcessed(state.iterations() * items);
}

// The peer of each row: memcpy of as many bytes (1 MiB for the string and the binary, 400,000
// for the integer array).
void Memcpy(benchmark::State& state) {
  // Registered with 1,048,576 and 400,000, the payload sizes of the string, binary and integer
  // rows.
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::string source(size, 'x');
  std::string target(size, '\0');
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

void EightBitString(benchmark::State& state) {
  const std::string value(mebibyte, 's');
  round(state, type_info_of<std::string>(), value, [] { return std::string(); }, 1);
}

void Binary(benchmark::State& state) {
  TROBinaryMemoryStream blob(std::string(mebibyte, 'b'));
  TObject* value = &blob;
  round(state, &TROBinaryMemoryStream::StaticClass().TypeInfo(), value, [] { return static_cast<TObject*>(nullptr); }, 1);
}

void IntegerArray(benchmark::State& state) {
  TIntegerArray array;
  array.Resize(100000);
  // Values run from 0 to 699,993, all within int32.
  for (std::int32_t i = 0; i < array.Count(); ++i) array[i] = i * 7;
  TObject* value = &array;
  round(state, &TIntegerArray::StaticClass().TypeInfo(), value, [] { return static_cast<TObject*>(nullptr); }, 100000);
}

void StructureArray(benchmark::State& state) {
  // TPair stays registered only while this row runs and is unregistered once it finishes.
  RegisterComplexTypeClass(TPair::StaticClass());
  TPairArray array;
  array.Resize(10000);
  for (std::int32_t i = 0; i < array.Count(); ++i) {
    // Each slot gets its own TPair before its fields are set.
    array.Set(i, std::make_unique<TPair>());
    array[i]->Left = i;
    array[i]->Right = -i;
  }
  TObject* value = &array;
  round(state, &TPairArray::StaticClass().TypeInfo(), value, [] { return static_cast<TObject*>(nullptr); }, 10000);
  UnregisterComplexTypeClass(TPair::StaticClass());
}

void VariantIntegers(benchmark::State& state) {
  // Bounds 0 to 9999 inclusive make 10,000 elements, matching the loop and the item count.
  Variant value = Variant::Array(varVariant, 0, 9999);
  for (std::int32_t i = 0; i < 10000; ++i) value.ArrayData().Items[static_cast<std::size_t>(i)] = Variant::Integer(i);
  round(state, type_info_of<Variant>(), value, [] { return Variant(); }, 10000);
}

}  // namespace

BENCHMARK(Memcpy)->Arg(mebibyte)->Arg(400000);
BENCHMARK(EightBitString)->ArgName("decode")->Arg(0)->Arg(1);
BENCHMARK(Binary)->ArgName("decode")->Arg(0)->Arg(1);
BENCHMARK(IntegerArray)->ArgName("decode")->Arg(0)->Arg(1);
BENCHMARK(StructureArray)->ArgName("decode")->Arg(0)->Arg(1);
BENCHMARK(VariantIntegers)->ArgName("decode")->Arg(0)->Arg(1);
