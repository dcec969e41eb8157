// PortChildView: the platform view behind each view of the core's view
// hierarchy (a document's view, a widget container). It owns one view of
// the compositor's tree, placed in a platform window's view or in a parent
// child view's, and a painter bound to that view while it paints; it
// forwards the core's paint, scroll, geometry and input requests to the
// tree. It also carries the native edit through which the host's own text
// editor edits a form field. The port makes it; the core deletes it.
//
// A parent does not own its children: deleting a parent leaves each child
// alive with no parent.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/port/pixel_rect.h"

class BitmapPainter;
class InputTarget;
class PortWindow;
class TextInputProxy;
class ViewInputListener;
class ViewPaintListener;

// Told after each content scroll.
class PortScrollListener {
 public:
  virtual ~PortScrollListener() = default;
  virtual int32_t OnContentScrolled(int32_t dx, int32_t dy) = 0;
};

class PortChildView {
 public:
  // Native edit kinds.
  static constexpr int32_t TEXT_INPUT_SINGLE_LINE = 0;
  static constexpr int32_t TEXT_INPUT_MULTI_LINE = 1;

  // In the window's view: STATUS_ERROR when the window has no view,
  // STATUS_NO_MEMORY when memory runs out; out is null on failure.
  static Status CreateInWindow(Own<PortChildView>* out, PortWindow* window);
  // In the parent's view, listed among its children.
  static Status CreateInView(Own<PortChildView>* out, PortChildView* parent);

  PortChildView() = default;
  PortChildView(const PortChildView&) = delete;
  PortChildView& operator=(const PortChildView&) = delete;
  virtual ~PortChildView() = default;

  // The view's part in the input router's chains.
  virtual InputTarget* GetInputTarget() = 0;

  virtual void Reserved0() {}
  // Moves the painted pixels inside rect; the children stay.
  virtual void ScrollRect(const PixelRect& rect, int32_t dx, int32_t dy) = 0;
  // Scrolls the whole view with its children, or with move_children_only
  // moves the children and repaints the view instead of moving pixels. The
  // scroll listener's answer, else the invalidation's, else 0.
  virtual int32_t ScrollContent(int32_t dx, int32_t dy, bool move_children_only) = 0;
  // Paints this view's invalid parts at once; nothing while the painter is
  // acquired or updates are locked.
  virtual void PaintNow() = 0;
  virtual void LockUpdates(bool lock) = 0;
  virtual void SetPosition(int32_t x, int32_t y) = 0;
  virtual void GetPosition(int32_t* x, int32_t* y) = 0;
  virtual void SetSize(int32_t width, int32_t height) = 0;
  virtual void GetSize(int32_t* width, int32_t* height) = 0;
  virtual void SetVisible(int32_t flag) = 0;
  // The view and every view above it visible.
  virtual bool IsShown() = 0;
  virtual void SetTextInputListener(TextInputProxy* listener) = 0;
  // The listeners get this view as their cookie.
  virtual void SetPaintListener(ViewPaintListener* listener) = 0;
  virtual void SetInputListener(ViewInputListener* listener) = 0;
  virtual void SetScrollListener(PortScrollListener* listener) = 0;
  // The embedding layer's input-mode byte (the modifier bits 1, 2 and 4 of
  // held host keys; every pointer event clears it).
  virtual uint8_t IsKeyInputMode() = 0;
  // Buttons 0 to 2.
  virtual bool IsButtonDown(int32_t index) = 0;
  // The screen's last pointer position in this view's coordinates.
  virtual void GetPointerPosition(int32_t* x, int32_t* y) = 0;
  // (x, y) of this view in root coordinates.
  virtual void ToRoot(int32_t* out_x, int32_t* out_y, int32_t x, int32_t y) = 0;
  // Ends the native edit. field_a and field_b are the form fields the old
  // and the new focused widget edit, or null; the host keeps its editor
  // open when both are the same field.
  virtual void EndTextInput(const void* field_a, const void* field_b) = 0;
  // Hands the focused field to the host's editor (kinds 0 and 1).
  virtual void BeginTextInput(int32_t kind, const uni_char* extra_text) = 0;
  virtual void Reserved21() {}
  // Tells the host the field moved; its answer, 0 with no native edit.
  virtual int32_t UpdateTextInputRect() = 0;
  virtual void Reserved23() {}
  // The painter has a target only while the compositor paints the view.
  virtual BitmapPainter* AcquirePainter() = 0;
  virtual void ReleasePainter() = 0;
  virtual void InvalidateRect(const PixelRect& rect) = 0;
  virtual int32_t Reserved27() { return 0; }
  // From the host's editor: the final text (null when cancelled) ...
  virtual void OnTextInputCommitted(const uni_char* text, int32_t reason) = 0;
  // ... and each change, with the caret at start and the selection (start,
  // length; a negative length selects to the end). 0 when nothing changed.
  virtual int32_t OnTextInputChanged(const uni_char* text, int32_t start, int32_t length) = 0;
  // The window the view was made in (only for a view made in a window).
  virtual PortWindow* GetWindow() = 0;
  virtual PortChildView* GetParent() = 0;
};
