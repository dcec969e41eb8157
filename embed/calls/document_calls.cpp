// The shown document, its view and its edit fields: the bodies behind their
// rows once the router has made the row's checks. Until a body is built its
// call answers that it is not available.
#include "embed/calls/druv_call_router.h"
#include "embed/druv_window.h"

namespace {

constexpr uint32_t IS_LOADING = 213;

}  // namespace

int32_t DruvRunDocumentCall(DruvCall& call) {
  switch (call.row->type) {
    case IS_LOADING: {
      DruvWindow* window = DruvLiveWindow(call.Pointer<void>(0));
      return window ? window->IsLoading() : 0;
    }
    default:
      return DRUV_NOT_AVAILABLE;
  }
}
