// The framework's component base of messages and channels.
#pragma once
#include "runtime/component.h"

namespace rpc {

class TROComponent : public TComponent {
public:
  using TComponent::TComponent;
  static const TClass& StaticClass() {
    static const TClass info{"TROComponent", &TComponent::StaticClass(), nullptr};
    return info;
  }
  const TClass& ClassType() const override { return StaticClass(); }
};

}  // namespace rpc
