// PageSvgService: what a page asks of the SVG side: the document an SVG
// element shows in an inline frame, the notice that a frame's SVG document
// loaded, the document's "SVGLoad" and its shown state. The SVG code
// implements it; a page without it has no SVG to tell, and no SVG
// content that takes presses. Not owned by the
// page. Core thread only.
#pragma once

#include "core/base/status/status.h"
#include "core/url/resource/url_handle.h"

class FrameNode;
class MarkupNode;

// The SVG "load" event.
inline constexpr int32_t PAGE_EVENT_SVG_LOAD = 54;

class PageSvgService {
 public:
  virtual ~PageSvgService();
  // The element is the SVG side's: its inline frame shows *url.
  virtual bool ClaimsElement(MarkupNode* element, UrlHandle* url) = 0;
  // The document of an SVG element's frame finished its load.
  virtual void FrameDocumentLoaded(FrameNode* frame) = 0;
  virtual Status SendLoadEvent() = 0;
  virtual void ShownStateChanged(bool shown) = 0;
  // SVG content at the document point takes a press for a text selection
  // of its own; the page then starts none.
  virtual bool ClaimsPress(int32_t x, int32_t y) = 0;
};
