// DoomedFrameList: frames that left their page while a script of theirs
// ran, kept together until the page's deferred work deletes them all.
#pragma once

#include "core/base/containers/list_item.h"
#include "core/pages/display/page_frame_trees.h"

class DoomedFrameList : public ListItem {
 public:
  DoomedFrameList() noexcept = default;
  // Every frame of the list goes with it.
  ~DoomedFrameList() override { frames_.DeleteAll(); }
  void Add(DoomedFrame* frame) noexcept { frame->AppendTo(&frames_); }
  int32_t Count() const noexcept { return frames_.Count(); }

 private:
  ListHead frames_;
};
