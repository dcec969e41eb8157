// PagePointerSide: what a page asks when the pointer presses, moves and
// lifts on it: the frame borders of a frameset, the interactive document's
// own pointer handling and its text selection, the window's cursor,
// keypad mode and auto-scroll, and what an element under the pointer is.
// The interactive document and the frames code fill it. Not owned by the
// page. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "core/url/resource/url_handle.h"

class FrameNode;
class MarkupNode;

// What lies under the pointer of a frameset page.
inline constexpr int32_t FRAME_BORDER_NONE = 0;
inline constexpr int32_t FRAME_BORDER_DRAGGABLE = 1;
inline constexpr int32_t FRAME_BORDER_FIXED = 2;
// The window's cursors over a border.
inline constexpr int32_t CURSOR_FIXED_BORDER = 16;
inline constexpr int32_t CURSOR_DRAGGABLE_BORDER = 17;
// A pointer answer: the press fell on a frame border.
inline constexpr int32_t POINTER_ON_FRAME_BORDER = 7;

class PagePointerSide {
 public:
  virtual ~PagePointerSide();

  virtual int32_t FrameBorderAt(int32_t x, int32_t y) = 0;
  virtual void SetCursor(int32_t cursor) = 0;
  virtual void BeginFrameResize(int32_t x, int32_t y) = 0;
  virtual void DragBorder(int32_t x, int32_t y) = 0;
  // The drag ended: the frames take their new sizes.
  virtual void EndFrameResize() = 0;
  // The frame goes; a drag on its border ends without effect.
  virtual void ForgetFrame(const FrameNode* frame) = 0;
  // The interactive document's own handling of a pointer event.
  virtual int32_t PointerEvent(int32_t event, int32_t x, int32_t y, int32_t words) = 0;

  virtual bool InKeypadMode() = 0;
  virtual bool SvgClaimsPress(int32_t x, int32_t y) = 0;
  virtual bool HasSelection() = 0;
  virtual Status StartSelectionAt(int32_t x, int32_t y) = 0;
  virtual Status ExtendSelectionTo(int32_t x, int32_t y) = 0;
  virtual void ClearTopSelection() = 0;
  // The selection grows round its start to the word (1), sentence (2) or
  // paragraph (3), one unit at a time.
  virtual Status ExpandSelection(int32_t unit) = 0;
  // At most size - 1 characters and a terminating 0; the count, 0 without
  // a selection, -2 when memory ran out. Without a buffer all are counted.
  virtual int32_t GetSelectedText(uni_char* buffer, int32_t size) = 0;
  // An auto-scroll for the document is recorded and the window told,
  // unless one is pending already.
  virtual void RequestAutoScroll() = 0;
  virtual void DropAutoScroll() = 0;

  // The link at the document point, with the target name it gives; false
  // when there is none.
  virtual bool LinkAt(int32_t x, int32_t y, UrlHandle* url, UniString* target) = 0;
  // The link of the highlighted image-map area, else of the focused
  // element, with its target; false when there is none.
  virtual bool HighlightedLink(UrlHandle* url, UniString* target) = 0;

  // The element has a link URL of its own.
  virtual bool HasLinkUrl(MarkupNode* element) = 0;
  virtual bool IsFormControl(MarkupNode* element) = 0;
  // The pseudo-class bits of a form control's value.
  virtual uint32_t FormStateBits(MarkupNode* element) = 0;
};
