// Downloads, certificates, cookies, logins, feeds, connections and host
// protocols: the bodies behind their rows once the router has made the
// row's checks. Until a body is built its call answers that it is not
// available.
#include "embed/calls/druv_call_router.h"
#include "embed/druv_instance.h"

namespace {

constexpr uint32_t REPORT_LOW_MEMORY = 138;

// (instance): 1 without the live instance.
int32_t ReportLowMemory(DruvCall& call) {
  DruvInstance* instance = DruvInstance::Get();
  if (!instance || instance != call.Pointer<void>(0)) return 1;
  instance->ReportLowMemory();
  return 0;
}

}  // namespace

int32_t DruvRunServicesCall(DruvCall& call) {
  switch (call.row->type) {
    case REPORT_LOW_MEMORY:
      return ReportLowMemory(call);
    default:
      return DRUV_NOT_AVAILABLE;
  }
}
