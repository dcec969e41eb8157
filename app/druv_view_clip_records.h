// DruvViewClipRecords: the embedding layer's view records kept in the
// platform port's clip table, keyed by the root of each host view's screen,
// so the native children of the windows shown in that view follow it.
//
// Threads: the core thread.
#pragma once

#include "embed/druv_view_records.h"
#include "platforms/winmob/port/views/view_clip_table.h"

class DruvViewClipRecords final : public DruvViewRecords {
 public:
  // A view without a screen has no windows to clip: nothing is kept.
  void Set(DruvHostView* view, intptr_t host_window, const DruvClipRect* rect,
           void* covered_region) override;
  const ViewClipTable& Table() const { return table_; }

 private:
  ViewClipTable table_;
};
