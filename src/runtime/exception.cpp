/*
 * Defines the base error's descriptor, and Abort, which raises EAbort with the library's fixed
 * text.
 */
#include "runtime/exception.h"

namespace rpc {

const TClass& Exception::StaticClass() {
  static const TClass info{"Exception", &TObject::StaticClass(), &make_instance<Exception>};
  return info;
}

void Abort() { throw EAbort(std::string(rtl_texts::operation_aborted)); }

}  // namespace rpc
