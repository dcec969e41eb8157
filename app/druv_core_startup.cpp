#include "app/druv_core_startup.h"

#include "app/core_composition.h"
#include "core/base/module/core.h"
#include "embed/druv_instance.h"

int32_t DruvCoreStartup::DestroyGlobals() {
  const int32_t answer = embedding_.DestroyGlobals();
  // The program ends here: nothing reads the core's storage any more.
  if (Core::Exists()) Core::Delete();
  return answer;
}

int32_t DruvCoreStartup::DestroyInstance(void* instance) {
  // The instance commits once more as it goes; this one tells the caller
  // whether the preferences could be written.
  if (instance && instance == DruvInstance::Get()) commit_status_ = CommitCorePreferences();
  return embedding_.DestroyInstance(instance);
}
