// An embedding whose every call record runs through the router, as the
// program's does, with no core thread of its own.
#pragma once

#include "embed/calls/druv_call_router.h"
#include "embed/druv_implementation.h"

namespace druv_test {

class RoutingImplementation : public DruvImplementation {
 public:
  int32_t InitGlobals() override { return 0; }
  int32_t DestroyGlobals() override { return 0; }
  int32_t CreateInstance(void** out, DruvHostCallback, const void*) override {
    *out = this;
    return 0;
  }
  int32_t DestroyInstance(void*) override { return 0; }
  int32_t RunCoreSlice(void*, bool* handled) override {
    *handled = false;
    return -1;
  }
  void Run(DruvCallRecord* record) override { DruvRouteCall(record); }
};

}  // namespace druv_test
