// What a widget asks of the document view it paints into, of that view's
// platform view node and of the browser window above it. The display and
// window areas implement these; widgets see nothing else of them.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/port/pixel_rect.h"

class InputTarget;
class PortChildView;
class PortPainter;
class PortWindow;
class TextDrawingView;
class TextInputProxy;
class UiControl;

// The window side: cursor, error reporting and the current document.
class WidgetWindowSide {
 public:
  virtual ~WidgetWindowSide() = default;
  virtual void SetCursor(int32_t kind) = 0;
  virtual void RaiseErrorStatus(Status status) = 0;
  virtual PortWindow* GetPlatformWindow() = 0;
  // False while the window shows no document.
  virtual bool HasCurrentDocument() = 0;
  // The host name of the current document, for per-host preferences; null
  // without one.
  virtual const uni_char* GetCurrentHostName() = 0;
};

// The input side of a view node: it hands pointer input in its own screen
// units to the host.
class WidgetViewNodeInputListener {
 public:
  virtual ~WidgetViewNodeInputListener() = default;
  virtual bool OnPointerMove(int32_t x, int32_t y) = 0;
  virtual bool OnPointerDown(int32_t x, int32_t y, int32_t button, int32_t click_count) = 0;
  virtual bool OnPointerUp(int32_t x, int32_t y, int32_t button) = 0;
  virtual bool OnWheel(int32_t lines, int32_t extra) = 0;
};

class WidgetViewNodePaintListener {
 public:
  virtual ~WidgetViewNodePaintListener() = default;
  // Lets the tree update itself before the node paints.
  virtual bool Prepare() = 0;
  // rect in the node's screen units; the painter draws onto the node.
  virtual void Paint(const PixelRect& rect, PortPainter* painter, int32_t offset_x, int32_t offset_y) = 0;
};

// A platform view node of the view tree.
class WidgetViewNode {
 public:
  virtual ~WidgetViewNode() = default;
  // The node's part in the input router's chains.
  virtual InputTarget* GetInputTarget() = 0;
  virtual void SetPosition(int32_t x, int32_t y) = 0;
  virtual void SetSize(int32_t width, int32_t height) = 0;
  virtual void Show(bool shown) = 0;
  virtual void SetPaintListener(WidgetViewNodePaintListener* listener) = 0;
  virtual void SetInputListener(WidgetViewNodeInputListener* listener) = 0;
  // The input-method handler of the node's platform view.
  virtual void SetTextInputHandler(TextInputProxy* proxy) = 0;
  virtual void GetOrigin(int32_t* x, int32_t* y) = 0;
  // The part of rect (document units) that the node paints now.
  virtual void GetPaintRect(PixelRect* rect) = 0;
  // Focus moved to or from a widget of this node.
  virtual void NotifyFocus(InputTarget* new_target, InputTarget* old_target, int32_t reason) = 0;
  // Scrolls the screen rectangle into sight.
  virtual void MakeVisible(const PixelRect& screen_rect) = 0;
  virtual void UpdateScreenNow() = 0;
  // The platform view through which the host's own editor edits a field;
  // null without one.
  virtual PortChildView* GetChildView() = 0;
  // Pointer buttons 0 to 2 as the node last saw them.
  virtual bool IsPointerButtonDown(int32_t button) = 0;
};

// The document view a widget tree paints into.
class WidgetView {
 public:
  virtual ~WidgetView() = default;
  // Document coordinates; deferrable lets the view batch the repaint.
  virtual void InvalidateDocRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t deferrable) = 0;
  virtual void GetTranslation(int32_t* x, int32_t* y) = 0;
  virtual void SetTranslation(int32_t x, int32_t y) = 0;
  void Translate(int32_t dx, int32_t dy) {
    int32_t x = 0, y = 0;
    GetTranslation(&x, &y);
    SetTranslation(x + dx, y + dy);
  }
  // The painter the view draws through while it paints, or null.
  virtual PortPainter* GetPainter() = 0;
  virtual void SetPainter(PortPainter* painter) = 0;
  virtual void BeginClipping(const PixelRect& rect) = 0;
  virtual void EndClipping() = 0;
  // 0x00BBGGRR, drawn opaque.
  virtual void SetColor(uint32_t color) = 0;
  virtual void FillRect(const PixelRect& rect) = 0;
  // style: 1 upright, 2 italic.
  virtual void SetFont(int32_t font_number, int32_t size, int32_t weight, int32_t style) = 0;
  virtual int32_t GetScalePercent() = 0;
  virtual int32_t ScaleToDoc(int32_t value) = 0;
  virtual void ScaleRectToDoc(PixelRect* out, const PixelRect& rect) = 0;
  virtual void ScaleRectToScreen(PixelRect* out, const PixelRect& rect) = 0;
  // The scroll position in document units.
  virtual void GetViewPosition(int32_t* x, int32_t* y) = 0;
  virtual WidgetViewNode* GetViewNode() = 0;
  // Null for a view without a browser window (a pop-up's).
  virtual WidgetWindowSide* GetWindowSide() = 0;
  virtual void OnWidgetTookPointer(UiControl* widget) = 0;
  // The platform view's last pointer position in screen units.
  virtual void GetPointerPosition(int32_t* x, int32_t* y) = 0;
  // Pans the view with a press on its widgets: non-zero when the view took it.
  virtual int32_t BeginPan(int32_t x, int32_t y, int32_t scroll_is_pan) = 0;
  virtual int32_t ContinuePan(int32_t x, int32_t y, InputTarget* pan_target) = 0;
  virtual int32_t EndPan(int32_t x, int32_t y) = 0;
  // Attaches a painter and origin while the host paints through this view.
  virtual void BeginPaintThrough(PortPainter* painter) = 0;
  virtual void EndPaintThrough() = 0;
  // A view that measures and draws text itself; null leaves it to the
  // installed text source.
  virtual TextDrawingView* GetOwnTextView() { return nullptr; }
};

// Makes what a widget host needs of the view tree: its node (a child of a
// parent node, or a container on a platform window) and a document view of
// its own on that node. The composition installs the real one.
class WidgetViewFactory {
 public:
  virtual ~WidgetViewFactory() = default;
  [[nodiscard]] virtual Status CreateViewNode(Own<WidgetViewNode>* out, WidgetViewNode* parent,
                                              PortWindow* window) = 0;
  [[nodiscard]] virtual Status CreateDocumentView(Own<WidgetView>* out, WidgetViewNode* node) = 0;
};
