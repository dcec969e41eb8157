// PageViewGeometry: the scrolling side of a page's view: its content size,
// scroll bars, remembered page position and the active-frame marking. The
// view's scrolling code implements it; a page without it keeps its view
// size as it is. Not owned by the page. Core thread only.
#pragma once

#include <cstdint>

class PageViewGeometry {
 public:
  virtual ~PageViewGeometry();
  // Non-zero when the view scrolls its content itself.
  virtual int32_t ScrollingMode() = 0;
  virtual bool HasViewNode() = 0;
  virtual void GetPosition(int32_t* x, int32_t* y) = 0;
  // The content size is set; with scroll the view moves to the position;
  // then its scroll bars and layout size follow.
  virtual void SetContentSizeAndScroll(int32_t width, int32_t height, int32_t negative_overflow,
                                       int32_t x, int32_t y, bool scroll) = 0;
  virtual void SetContentSize(int32_t width, int32_t height, int32_t negative_overflow) = 0;
  virtual void UpdateScrollbars() = 0;
  virtual void UpdateLayoutSize() = 0;
  virtual void RestorePagePosition() = 0;
  // A scroll restore waits for the layout: the position and its pending
  // flag; the scroll bars are drawn again.
  virtual void SetPendingScrollRestore(int32_t x, int32_t y) = 0;
  virtual void DrawActiveFrameBorder() = 0;
};
