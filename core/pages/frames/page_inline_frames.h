// PageInlineFrames: what the iframes of one page ask of it as the page is
// laid out and painted. Layout sizes each iframe's frame to its content box
// (making the frame, and starting its load, when the element has none);
// the paint places each frame's view at its box, and once the page's own
// boxes are painted the frames placed by that paint are painted into the
// same painter, each held to its box and to the painted rectangle. Frames
// the paint did not reach keep their pixels where a scroll moved them.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/layout/replaced/frame_content_host.h"

class FrameNode;
class PageDocument;
struct PixelRect;

class PageInlineFrames final : public FrameContentHost {
 public:
  explicit PageInlineFrames(PageDocument* page) noexcept : page_(page) {}

  Status SizeFrame(MarkupNode* element, int32_t width, int32_t height) override;
  void PlaceFrame(MarkupNode* element, const FrameContentBox& box, bool visible) override;
  void HideFrame(MarkupNode* element) override;
  bool GetFrameDocumentSize(MarkupNode* element, int32_t* width, int32_t* height,
                            bool* complete) override;

  // The page's paint of the rectangle (document units from the scroll
  // position) starts: no frame is placed yet.
  void BeginPaint() noexcept;
  // The frames the paint placed paint their part of the rectangle;
  // STATUS_NO_MEMORY when one could not.
  Status PaintPlaced(const PixelRect& rect);

  // The frame's document has loaded: an iframe whose size follows that
  // document and was not known yet is laid out again.
  void FrameDocumentLoaded(FrameNode* frame);

  // The page's inline frame for the element; null when it has none.
  FrameNode* FindFrame(const MarkupNode* element) const noexcept;

 private:
  PageDocument* page_;
};
