// WinPortChildView: the port's platform child view. Its engine view is a
// painter view in the compositor's tree; the host's editor reaches the
// field it edits through the port environment's native edit calls.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/list_item.h"
#include "core/base/memory/own.h"
#include "core/graphics/raster/bitmap_painter.h"
#include "core/graphics/raster/painter_view.h"
#include "core/port/port_child_view.h"
#include "core/port/text_input_proxy.h"
#include "core/prefs/input/input_target.h"

class WinPortChildView;

// A parent view or window deleted first takes its views' engine views with
// it: the engine view then tells its owner, which goes on without one.
class ChildEngineView : public PainterView {
 public:
  ChildEngineView(BitmapPainter* painter, WinPortChildView* owner)
      : PainterView(painter, 0, 0, 0, 0), owner_(owner) {}
  ~ChildEngineView() override;
  void Disown() { owner_ = nullptr; }

 private:
  WinPortChildView* owner_;
};

class WinPortChildView : public PortChildView, public InputTarget {
 public:
  // In window's view, or with window null in parent's.
  static Status Create(Own<PortChildView>* out, PortWindow* window, WinPortChildView* parent);

  WinPortChildView() = default;
  ~WinPortChildView() override;

  InputTarget* GetInputTarget() override { return this; }
  void ScrollRect(const PixelRect& rect, int32_t dx, int32_t dy) override;
  int32_t ScrollContent(int32_t dx, int32_t dy, bool move_children_only) override;
  void PaintNow() override;
  void LockUpdates(bool lock) override;
  void SetPosition(int32_t x, int32_t y) override;
  void GetPosition(int32_t* x, int32_t* y) override;
  void SetSize(int32_t width, int32_t height) override;
  void GetSize(int32_t* width, int32_t* height) override;
  void SetVisible(int32_t flag) override;
  bool IsShown() override;
  void SetTextInputListener(TextInputProxy* listener) override { text_listener_ = listener; }
  void SetPaintListener(ViewPaintListener* listener) override;
  void SetInputListener(ViewInputListener* listener) override;
  void SetScrollListener(PortScrollListener* listener) override { scroll_listener_ = listener; }
  uint8_t IsKeyInputMode() override;
  bool IsButtonDown(int32_t index) override;
  void GetPointerPosition(int32_t* x, int32_t* y) override;
  void ToRoot(int32_t* out_x, int32_t* out_y, int32_t x, int32_t y) override;
  void EndTextInput(const void* field_a, const void* field_b) override;
  void BeginTextInput(int32_t kind, const uni_char* extra_text) override;
  int32_t UpdateTextInputRect() override;
  BitmapPainter* AcquirePainter() override;
  void ReleasePainter() override { --painter_uses_; }
  void InvalidateRect(const PixelRect& rect) override;
  void OnTextInputCommitted(const uni_char* text, int32_t reason) override;
  int32_t OnTextInputChanged(const uni_char* text, int32_t start, int32_t length) override;
  PortWindow* GetWindow() override { return window_; }
  PortChildView* GetParent() override { return parent_; }

  // Null once the tree deleted it.
  PainterView* GetEngineView() const { return engine_; }
  bool HasNativeEdit() const { return native_edit_ != nullptr; }
  const CompositionText* GetComposition() const { return composition_.get(); }

 private:
  friend class ChildEngineView;

  struct ChildLink : ListItem {
    WinPortChildView* child = nullptr;
  };

  PixelRect Rect() const;
  void SetRect(const PixelRect& rect);

  WinPortChildView* parent_ = nullptr;
  PortWindow* window_ = nullptr;
  ListHead children_;
  Own<BitmapPainter> painter_;
  ChildEngineView* engine_ = nullptr;  // owned
  int32_t painter_uses_ = 0;
  PortScrollListener* scroll_listener_ = nullptr;
  TextInputProxy* text_listener_ = nullptr;
  Own<CompositionText> composition_;
  void* native_edit_ = nullptr;
  bool committed_ = false;
  bool in_callback_ = false;
  bool starting_ = false;
};
