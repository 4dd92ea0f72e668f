// Checks that a call raises an error of a given class with an exact message.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "runtime/exception.h"

namespace rpc::test {

template <class E, class F>
void expect_raises(F&& call, std::string_view message) {
  try {
    call();
    ADD_FAILURE() << "nothing was raised; expected " << E::StaticClass().ClassName() << ": " << message;
  } catch (const E& e) {
    EXPECT_EQ(e.Message(), message);
  } catch (const Exception& e) {
    ADD_FAILURE() << "raised " << e.ClassName() << ": " << e.Message() << "; expected "
                  << E::StaticClass().ClassName();
  }
}

// The raised error must be exactly of class E, not a descendant.
template <class E, class F>
void expect_raises_exactly(F&& call, std::string_view message) {
  try {
    call();
    ADD_FAILURE() << "nothing was raised";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ClassName(), E::StaticClass().ClassName());
    EXPECT_EQ(e.Message(), message);
  }
}

}  // namespace rpc::test
