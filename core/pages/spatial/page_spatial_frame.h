// PageSpatialFrame: a frame of the window's frame tree as the keypad
// navigator steps into it: the page it shows, its iframe element when it
// is an inline frame, and where it lies on the screen. Each frame node
// makes its own on first use and keeps it as long as it lives.
//
// Core thread only.
#pragma once

#include "core/pages/spatial/spatial_hosts.h"

class FrameNode;

class PageSpatialFrame final : public SpatialFrame {
 public:
  explicit PageSpatialFrame(FrameNode* frame) noexcept : frame_(frame) {}

  // The frame's own, made when first asked; null when memory runs out.
  static SpatialFrame* Of(FrameNode* frame) noexcept;

  SpatialDocument* GetDocument() override;
  MarkupNode* GetElement() override;
  bool HasView() override;
  NavRect GetAbsoluteRect() override;

 private:
  FrameNode* frame_;
};
