/*
 * Defines the class info of the serialization test fixtures and the helpers that turn streams into
 * bytes and bytes into streams. Each StaticClass builds its TClass once, as a function-local
 * static, from the class name, its parent, a factory and the property list. RegisteredFixtures
 * registers TPair, TEverything and TOrdered as complex types while it lives and unregisters the
 * same three when destroyed.
 */
#include "serialization/fixtures.h"

namespace rpc::test {

const TClass& TPair::StaticClass() {
  static const TClass info{"TPair", &TROComplexType::StaticClass(), &make_instance<TPair>,
                           {property("Right", &TPair::Right), property("Left", &TPair::Left)}};
  return info;
}

const TClass& TPairArray::StaticClass() {
  // The array classes get no property list and are not among the registered classes.
  static const TClass info{"TPairArray", &TROArray::StaticClass(), &make_instance<TPairArray>};
  return info;
}

const TClass& TIntegerArray::StaticClass() {
  static const TClass info{"TIntegerArray", &TROArray::StaticClass(), &make_instance<TIntegerArray>};
  return info;
}

const TClass& TBoolArray::StaticClass() {
  static const TClass info{"TBoolArray", &TROArray::StaticClass(), &make_instance<TBoolArray>};
  return info;
}

const TClass& TEverything::StaticClass() {
  using T = TEverything;
  // One property per field type, plus an event property OnChange with no member behind it.
  static const TClass info{"TEverything", &TROComplexType::StaticClass(), &make_instance<T>,
                           {property("I8", &T::I8), property("U8", &T::U8), property("I16", &T::I16),
                            property("U16", &T::U16), property("I32", &T::I32), property("U32", &T::U32),
                            property("I64", &T::I64), property("Flag", &T::Flag), property("Single", &T::Single),
                            property("Double", &T::Double), property("Extended", &T::Extended),
                            property("CompValue", &T::CompValue), property("Money", &T::Money),
                            property("When", &T::When), property("Text", &T::Text), property("Wide", &T::Wide),
                            property("Any", &T::Any), property("Pair", &T::Pair), property("Pairs", &T::Pairs),
                            property("Blob", &T::Blob), property("Child", &T::Child),
                            event_property("OnChange")}};
  return info;
}

const TClass& TOrdered::StaticClass() {
  static const TClass info{"TOrdered", &TROComplexType::StaticClass(), &make_instance<TOrdered>,
                           {property("b", &TOrdered::b), property("A", &TOrdered::A), property("_x", &TOrdered::_x)}};
  return info;
}

std::vector<std::uint8_t> bytes_of(TMemoryStream& stream) {
  // Copies the stream's current bytes into a new vector.
  return {stream.Bytes().begin(), stream.Bytes().end()};
}

TMemoryStream stream_of(std::initializer_list<std::uint8_t> bytes) {
  return TMemoryStream(std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
}

RegisteredFixtures::RegisteredFixtures() {
  for (const TClass* c : {&TPair::StaticClass(), &TEverything::StaticClass(), &TOrdered::StaticClass()})
    RegisterComplexTypeClass(*c);
}

RegisteredFixtures::~RegisteredFixtures() {
  for (const TClass* c : {&TPair::StaticClass(), &TEverything::StaticClass(), &TOrdered::StaticClass()})
    UnregisterComplexTypeClass(*c);
}

}  // namespace rpc::test
