// ScrollbarCorner: the square where a view's two scroll bars meet. It
// paints in the scroll-bar colours and, when the view makes it a grip,
// dragging it asks the window to grow or shrink so that the corner follows
// the pointer.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"

class DocumentView;
class ViewNode;
class ViewWindow;

class ScrollbarCorner : public UiControl {
 public:
  static constexpr int32_t GRIP_CURSOR = 7;

  // STATUS_NO_MEMORY when the widget cannot be made.
  [[nodiscard]] static Status Create(Own<ScrollbarCorner>* out);

  // The colours' use follows the colour preference.
  void SetColors(const WidgetColors& colors) {
    colors_ = colors;
    colors_.use = colorPreference_ != 0;
  }
  const WidgetColors& GetColors() const { return colors_; }
  const WidgetColors* GetScrollbarColors() const override { return &colors_; }
  // The view's browser window, or null.
  void SetWindow(ViewWindow* window) { window_ = window; }
  // The view's node, whose place counts in the wanted window size.
  void SetViewNode(ViewNode* node) { viewNode_ = node; }
  // The view whose bars it joins: its document's host answers the colour
  // preference. Null reads it for the widget view's host.
  void SetOwnerView(DocumentView* view) { owner_ = view; }
  void SetGrip(bool grip) { grip_ = grip; }
  bool IsGrip() const { return grip_; }
  bool IsDragging() const { return dragging_; }
  int32_t GetColorPreference() const { return colorPreference_; }

  void OnPointerMove(WidgetPoint point) override;
  void OnPointerDown(WidgetPoint point, int32_t button, int32_t click_count) override;
  void OnPointerUp(WidgetPoint point, int32_t button, int32_t click_count) override;
  // Reads "Enable Scrollbar Colors" for the host of the shown document.
  void OnUpdate(int32_t a, uint32_t flags) override;
  void PaintContent(ControlPainterSet* painters, const PixelRect& rect) override;
  void OnPointerEnter(WidgetPoint point) override;

 private:
  WidgetColors colors_;
  int32_t colorPreference_ = 0;
  ViewWindow* window_ = nullptr;   // reference
  DocumentView* owner_ = nullptr;  // reference
  ViewNode* viewNode_ = nullptr;
  WidgetPoint press_;
  bool dragging_ = false;
  bool grip_ = false;
};
