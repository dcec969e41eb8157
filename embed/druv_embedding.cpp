/*
 * Forwards the calls of the embedding layer to the classes that do the work. The globals and the
 * instance get their setup object passed along, and Run hands a record to the call router. Nothing
 * is kept here but the two setup pointers.
 */
#include "embed/druv_embedding.h"

#include "embed/calls/druv_call_router.h"
#include "embed/druv_globals.h"
#include "embed/druv_instance.h"
#include "embed/druv_startup_info.h"

int32_t DruvEmbedding::InitGlobals() { return DruvGlobals::Init(core_setup_); }

int32_t DruvEmbedding::DestroyGlobals() { return DruvGlobals::Destroy(core_setup_); }

int32_t DruvEmbedding::CreateInstance(void** out, DruvHostCallback callback,
                                      const void* startup_info) {
  // Starts as null, so the host reads null through out unless Create stores an instance.
  DruvInstance* instance = nullptr;
  const int32_t answer = DruvInstance::Create(
      &instance, callback, static_cast<const DruvStartupInfo*>(startup_info), instance_setup_);
  *out = instance;
  return answer;
}

int32_t DruvEmbedding::DestroyInstance(void* instance) {
  return DruvInstance::Destroy(static_cast<DruvInstance*>(instance));
}

int32_t DruvEmbedding::RunCoreSlice(void* instance, bool* handled) {
  if (!instance) {
    *handled = false;
    return -1;
  }
  return static_cast<DruvInstance*>(instance)->RunCoreSlice(handled);
}

void DruvEmbedding::Run(DruvCallRecord* record) { DruvRouteCall(record); }
