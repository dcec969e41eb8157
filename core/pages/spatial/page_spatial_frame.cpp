/*
 * Shows a frame node to the keypad navigator through a wrapper that is made once, stored in the
 * node, and reads the node anew on each call.
 */
#include "core/pages/spatial/page_spatial_frame.h"

#include "core/base/memory/own.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/spatial/page_spatial_document.h"

SpatialFrame* PageSpatialFrame::Of(FrameNode* frame) noexcept {
  if (!frame) return nullptr;
  if (!frame->GetSpatialFrame()) frame->SetSpatialFrame(MakeOwn<PageSpatialFrame>(frame));
  return frame->GetSpatialFrame();
}

SpatialDocument* PageSpatialFrame::GetDocument() {
  // Looked up each time, so a frame that changes its page needs no update here; null while the
  // page has no interactive host.
  return PageSpatialDocument::Of(frame_->GetPageDocument());
}

MarkupNode* PageSpatialFrame::GetElement() {
  return frame_->IsInlineFrame() ? frame_->GetOwnElement() : nullptr;
}

bool PageSpatialFrame::HasView() { return frame_->GetView() != nullptr; }

NavRect PageSpatialFrame::GetAbsoluteRect() {
  const int32_t x = frame_->GetAbsoluteX();
  const int32_t y = frame_->GetAbsoluteY();
  return NavRect{x, y, x + frame_->GetWidth(), y + frame_->GetHeight()};
}
