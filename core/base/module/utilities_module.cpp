/*
 * Publishes this module and its scratch buffers through global pointers in Init and withdraws them
 * in Destroy, which also gives the buffers' memory back.
 */
#include "core/base/module/utilities_module.h"

#include <limits>

namespace {
UtilitiesModule* g_active = nullptr;
}  // namespace

void UtilitiesModule::Init(const CoreStartupInfo&) {
  quiet_nan_ = std::numeric_limits<double>::quiet_NaN();
  plus_infinity_ = std::numeric_limits<double>::infinity();
  CoreScratchBuffers::SetShared(&scratch_);
  g_active = this;
}

void UtilitiesModule::Destroy() {
  // Each pointer is cleared only if it still refers to this object, so Destroy without Init leaves
  // another instance's registration alone.
  if (g_active == this) g_active = nullptr;
  if (CoreScratchBuffers::Shared() == &scratch_) CoreScratchBuffers::SetShared(nullptr);
  scratch_.Destroy();
  shaping_.Release();
}

int UtilitiesModule::ReleaseCaches(bool aggressive) {
  if (!aggressive || shaping_.Capacity() == 0) return 0;
  shaping_.Release();
  return 1;
}

UtilitiesModule* UtilitiesModule::Active() noexcept { return g_active; }
