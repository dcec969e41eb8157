/*
 * Passes a host view's clip to the table under its screen's root; a null rectangle is passed on as
 * null, with the covered region still given.
 */
#include "app/druv_view_clip_records.h"

#include "embed/druv_host_view.h"

void DruvViewClipRecords::Set(DruvHostView* view, intptr_t host_window, const DruvClipRect* rect,
                              void* covered_region) {
  const CompositorView* key = view ? view->ScreenRoot() : nullptr;
  if (!key) return;
  if (!rect) {
    table_.Set(key, host_window, nullptr, covered_region);
    return;
  }
  const ViewClipRect clip{rect->left, rect->top, rect->right, rect->bottom};
  table_.Set(key, host_window, &clip, covered_region);
}
