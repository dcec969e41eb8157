// SpinnerWidget: the pair of small up and down arrow buttons at the right
// end of the number and time fields. It holds no value: it tells its
// listener which arrow was clicked (0 up, 1 down) and the owning field
// steps. Page styling never colours the arrows.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/widgets/base/ui_control.h"

class ButtonWidget;

class SpinnerWidget : public UiControl {
 public:
  static constexpr int32_t CLICK_UP = 0;
  static constexpr int32_t CLICK_DOWN = 1;

  SpinnerWidget();
  ~SpinnerWidget() override;

  // STATUS_NO_MEMORY when the spinner or one of its arrows cannot be made.
  [[nodiscard]] static Status Create(Own<SpinnerWidget>* out);

  // Width max(w, h) and height 2h of the up button's preferred (w, h).
  void GetPreferredSize(int32_t* width, int32_t* height, int32_t columns = 0, int32_t rows = 0) override;
  // The width for a given height, kept in proportion; 0 while the arrows
  // have no height to scale by.
  int32_t WidthForHeight(int32_t height);
  void PaintContent(ControlPainterSet* painters, const PixelRect& rect) override;
  void OnResized(int32_t width, int32_t height) override;

  ButtonWidget* GetUpButton() const { return up_; }
  ButtonWidget* GetDownButton() const { return down_; }

 private:
  class ArrowListener : public UiControlListener {
   public:
    explicit ArrowListener(SpinnerWidget* owner) : owner_(owner) {}
    void OnClick(UiControl* widget, int32_t datum) override;

   private:
    SpinnerWidget* owner_;
  };

  [[nodiscard]] Status MakeArrow(ButtonWidget** out, const char* skin, const uni_char* text);

  ArrowListener arrow_listener_{this};
  ButtonWidget* up_ = nullptr;
  ButtonWidget* down_ = nullptr;
};
