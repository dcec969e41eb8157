// What an iframe's content asks of the page it shows in: the frame for the
// element sized to the content box (made, and its load started, when the
// element has none yet), its view placed at the content box as the page
// paints, and hidden when the box goes. The page document implements it
// and installs it with its other layout hosts; tests install a double.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class MarkupNode;

// A content box in the document's coordinates.
struct FrameContentBox {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

class FrameContentHost {
 public:
  virtual ~FrameContentHost();
  // The element's frame takes the content size (document units);
  // STATUS_NO_MEMORY when a frame was wanted and could not be made.
  [[nodiscard]] virtual Status SizeFrame(MarkupNode* element, int32_t width, int32_t height) = 0;
  // The frame's view goes to the content box and shows when the element is
  // visible; the page paints it there, held to the box.
  virtual void PlaceFrame(MarkupNode* element, const FrameContentBox& box, bool visible) = 0;
  // The frame hides with no size at no position.
  virtual void HideFrame(MarkupNode* element) = 0;
  // The content size (document units) of the document the element's frame
  // shows, and whether it and its frames have finished loading; false when
  // the frame has no document with a root yet.
  virtual bool GetFrameDocumentSize(MarkupNode*, int32_t*, int32_t*, bool*) { return false; }
};

// Null when none is installed: an iframe then only takes its place.
void SetFrameContentHost(FrameContentHost* host) noexcept;
FrameContentHost* GetFrameContentHost() noexcept;
