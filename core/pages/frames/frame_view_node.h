// FrameViewNode: a frame's view as a node of its parent's view tree. The
// frame's rectangle in its parent places it: its container position is the
// parent view's plus the frame's place in the parent document's frames,
// and what it invalidates is invalidated in the parent at that place. The
// frame node owns it with the view. Core thread only.
#pragma once

#include <cstdint>

#include "core/display/view/view_hosts.h"

class DocumentView;
class FrameNode;

class FrameViewNode final : public DocumentViewNode {
 public:
  FrameViewNode(FrameNode* frame, DocumentView* parent) noexcept : frame_(frame), parent_(parent) {}

  bool IsShownInTree() override;
  void Invalidate(const PixelRect& rect) override;
  void LockUpdates(bool) override {}
  void GetContainerPosition(int32_t* x, int32_t* y) override;

 private:
  FrameNode* frame_;
  DocumentView* parent_;
};
