// The hash classes' known-answer cases (SelfTestData) run on new objects of the classes.
#pragma once
#include <vector>

#include "crypto/formats/self_test.h"
#include "runtime/class_info.h"

namespace rpc {

// The case of `hash_class` on a new object of it. An error the class raises is its outcome's
// difference.
SelfTestOutcome RunHashSelfTest(const TClass& hash_class);
// Every registered class's own case, in registry order.
std::vector<SelfTestOutcome> RunHashSelfTests();

}  // namespace rpc
