/*
 * Describes TInterfacedObject: abstract, without factory or walkable properties.
 */
#include "runtime/ref_counted.h"

namespace rpc {

const TClass& TInterfacedObject::StaticClass() {
  static const TClass info{"TInterfacedObject", &TObject::StaticClass(), nullptr, {}, false};
  return info;
}

}  // namespace rpc
