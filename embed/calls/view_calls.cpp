// Host views, pointer and key input, colours: the bodies behind their rows
// once the router has made the row's checks. Until a body is built its call
// answers that it is not available.
#include "embed/calls/druv_call_router.h"
#include "embed/druv_bitmap_view.h"
#include "embed/druv_globals.h"

namespace {

constexpr uint32_t DESTROY_VIEW = 2;

// A bitmap view goes with its bitmap and memory device context.
int32_t DestroyView(DruvCall& call) {
  DruvHostView* view = DruvGlobals::FindHostView(call.Pointer<void>(0));
  if (!view) return -2;
  if (!view->AsBitmapView()) return DRUV_NOT_AVAILABLE;
  if (view->Locked()) return 1;
  view->Unlink();
  delete view;  // the list owned it
  return 0;
}

}  // namespace

int32_t DruvRunViewsCall(DruvCall& call) {
  switch (call.row->type) {
    case DESTROY_VIEW:
      return DestroyView(call);
    default:
      return DRUV_NOT_AVAILABLE;
  }
}
