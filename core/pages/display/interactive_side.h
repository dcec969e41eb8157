// InteractiveSide: what a page asks of its interactive document, the part
// that lays out, paints and takes input for a page that is not a frameset.
// The interactive document implements it; not owned by the page. Core
// thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class DocumentView;
struct PixelRect;

class InteractiveSide {
 public:
  virtual ~InteractiveSide();
  // The page's answer to a paint: 0 or a status.
  virtual int32_t Display(const PixelRect& rect, DocumentView* view) = 0;
  // While layout is held back for a style sheet, the root's box paints
  // the rectangle with a style made afresh from the markup state, so the
  // page shows its background before its sheets are in.
  virtual void PaintRootWithTemporaryStyle(const PixelRect& rect, DocumentView* view) = 0;
  virtual int32_t GetWidth() = 0;
  virtual int32_t GetHeight() = 0;
  // With relayout the content is formatted again for the new size.
  // Its own vertical scroll and the follow-up with the markup document.
  virtual void ScrollY(int32_t y, bool repaint_highlight, int32_t flags) = 0;
  virtual void Resize(int32_t width, int32_t height, bool relayout) = 0;
  // Highlight, selection and other element references go.
  virtual void DropState() = 0;
  virtual Status DocumentLoaded() = 0;
  virtual Status Show(bool show) = 0;
  virtual Status SaveState() = 0;
};
