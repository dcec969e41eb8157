// PageContentWidgets: the widgets the boxes of a page own, made over the
// widget layer: a push button that draws the face of a button element, and
// the scroll bars of a box whose overflow scrolls. They draw through the
// form-control view of the paint in progress, so outside a paint they only
// keep their state.
//
// Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/memory/own.h"
#include "core/layout/content/content_widgets.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/input/ui_control_listener.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"

class WidgetView;

class PageButtonFace final : public ContentButtonFace {
 public:
  explicit PageButtonFace(ButtonWidget* widget) noexcept : widget_(widget) {}
  ~PageButtonFace() override;
  PageButtonFace(const PageButtonFace&) = delete;
  PageButtonFace& operator=(const PageButtonFace&) = delete;

  ButtonWidget* Widget() const noexcept { return widget_; }

  size_t GetBudgetSize() const noexcept override;
  void SetInnerPadding(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept override;
  bool IsPressed() const noexcept override;
  bool IsDisabled() const noexcept override;
  void Place(int32_t x, int32_t y, int32_t width, int32_t height) noexcept override;
  void Paint(const ButtonFaceLook& look) noexcept override;
  bool HandlePointer(int32_t event, int32_t x, int32_t y) noexcept override;

 private:
  // Owned; deleted through the widget layer, which may defer it.
  ButtonWidget* widget_;
};

class PageScrollbar final : public ContentScrollbar, private UiControlListener {
 public:
  explicit PageScrollbar(ScrollbarWidget* widget) noexcept;
  ~PageScrollbar() override;
  PageScrollbar(const PageScrollbar&) = delete;
  PageScrollbar& operator=(const PageScrollbar&) = delete;

  ScrollbarWidget* Widget() const noexcept { return widget_; }

  size_t GetBudgetSize() const noexcept override;
  int32_t GetThickness() const noexcept override;
  void SetListener(ScrollbarListener* listener) noexcept override { listener_ = listener; }
  void SetColors(const int32_t* colors, int32_t count) noexcept override;
  void SetRange(int32_t minimum, int32_t maximum, int32_t page_size, int32_t line_step,
                int32_t page_step) noexcept override;
  int32_t GetValue() const noexcept override { return widget_->GetIntValue(); }
  bool SetValue(int32_t value, bool animated) noexcept override;
  bool CanScroll() const noexcept override { return widget_->CanScroll(); }
  void Place(int32_t x, int32_t y, int32_t width, int32_t height) noexcept override;
  void Paint() noexcept override;
  void RepaintArea() noexcept override;
  void* BindView(void* view) noexcept override;
  bool HandlePointer(int32_t event, int32_t x, int32_t y) noexcept override;

 private:
  // UiControlListener: every change of the value is told to the box.
  void OnScroll(UiControl* widget, int32_t old_value, int32_t new_value, bool by_user) override;

  ScrollbarWidget* widget_;
  ScrollbarListener* listener_ = nullptr;
  WidgetView* bound_ = nullptr;
};

class PageContentWidgets final : public ContentWidgetFactory {
 public:
  ContentButtonFace* MakeButton() noexcept override;
  ContentScrollbar* MakeScrollbar(bool vertical) noexcept override;
  void Delete(ContentButtonFace* widget) noexcept override;
  void Delete(ContentScrollbar* widget) noexcept override;
};
