/*
 * Raises the unexpected-class error for a read object, freeing it before the error is raised.
 */
#include "messages/typed_parameter.h"

#include <string>

#include "core/errors.h"
#include "core/texts.h"

namespace rpc::parameter {

void raise_unexpected_class(std::unique_ptr<TObject> made, const TClass& wanted) {
  const std::string name(made->ClassName());
  made.reset();
  RaiseError(texts::unexpected_class, {name, wanted.ClassName()});
}

}  // namespace rpc::parameter
