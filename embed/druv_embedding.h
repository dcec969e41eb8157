// DruvEmbedding: the embedding layer's own implementation behind the call
// queue: the globals, the instance and every routed call, over the device
// steps app/ provides.
//
// Threads: as DruvImplementation.
#pragma once

#include "embed/druv_implementation.h"

class DruvCoreSetup;
class DruvInstanceSetup;

class DruvEmbedding : public DruvImplementation {
 public:
  // Not owned; both outlive the embedding.
  DruvEmbedding(DruvCoreSetup* core_setup, DruvInstanceSetup* instance_setup) noexcept
      : core_setup_(core_setup), instance_setup_(instance_setup) {}

  int32_t InitGlobals() override;
  int32_t DestroyGlobals() override;
  int32_t CreateInstance(void** out, DruvHostCallback callback, const void* startup_info) override;
  int32_t DestroyInstance(void* instance) override;
  int32_t RunCoreSlice(void* instance, bool* handled) override;
  void Run(DruvCallRecord* record) override;

 private:
  DruvCoreSetup* core_setup_;
  DruvInstanceSetup* instance_setup_;
};
