// Settings, preferences, skin, strings and calls on the core thread: the
// bodies behind their rows once the router has made the row's checks. Until
// a body is built its call answers that it is not available.
#include "embed/calls/druv_call_router.h"
#include "embed/druv_instance.h"

namespace {

constexpr uint32_t SET_UPDATE_CHECK = 175;
constexpr uint32_t CALL_ON_CORE_THREAD_SYNC = 277;
constexpr uint32_t CHECK_FOR_UPDATE = 291;

DruvInstance* LiveInstance(const void* handle) {
  DruvInstance* instance = DruvInstance::Get();
  return instance && instance == handle ? instance : nullptr;
}

// (instance, flag)
int32_t SetUpdateCheck(DruvCall& call) {
  DruvInstance* instance = LiveInstance(call.Pointer<void>(0));
  if (!instance) return -2;
  const Status status = instance->SetUpdateCheck(call.Int(1) != 0);
  if (status == STATUS_NO_MEMORY) return -1;
  return status.Value() < 0 ? 1 : 0;
}

// (instance): no result.
int32_t CheckForUpdate(DruvCall& call) {
  if (DruvInstance* instance = LiveInstance(call.Pointer<void>(0))) {
    static_cast<void>(instance->CheckForUpdate());
  }
  return 0;
}

// (function, three words): no result; a null function is not called.
int32_t CallOnCoreThreadSync(DruvCall& call) {
  if (auto function = reinterpret_cast<DruvCoreThreadFunction>(call.args[0])) {
    function(call.Int(1), call.Int(2), call.Int(3));
  }
  return 0;
}

}  // namespace

int32_t DruvRunSettingsCall(DruvCall& call) {
  switch (call.row->type) {
    case SET_UPDATE_CHECK:
      return SetUpdateCheck(call);
    case CALL_ON_CORE_THREAD_SYNC:
      return CallOnCoreThreadSync(call);
    case CHECK_FOR_UPDATE:
      return CheckForUpdate(call);
    default:
      return DRUV_NOT_AVAILABLE;
  }
}
