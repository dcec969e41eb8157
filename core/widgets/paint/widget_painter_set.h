// WidgetPainterSet: the painter set every widget holds. It asks one of two
// painters first for each widget: the primary (the skin painter once the
// skins are loaded) unless the widget prefers the classic look (a styled
// border or background, its own background colour, a scrollbar with page
// colours, or everything when classic is forced), and the other painter
// when the first declines a part. The secondary is the classic painter the
// set owns. The knob's minimum length comes from the skin whichever
// painter draws the bar.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/widgets/base/control_painter_set.h"
#include "core/widgets/paint/widget_painter.h"

class SkinRegistry;

class WidgetPainterSet : public ControlPainterSet {
 public:
  // The set owns the secondary painter, and the primary once installed.
  explicit WidgetPainterSet(Own<WidgetPainter> secondary) noexcept;
  ~WidgetPainterSet() override;
  WidgetPainterSet(const WidgetPainterSet&) = delete;
  WidgetPainterSet& operator=(const WidgetPainterSet&) = delete;

  // Null makes the secondary the primary too.
  void SetPrimaryPainter(Own<WidgetPainter> painter) noexcept;
  void SetForceClassic(bool value) noexcept { force_classic_ = value; }
  // Not owned; null when there is no skin.
  void SetSkin(SkinRegistry* skin) noexcept { skin_ = skin; }
  WidgetPainter* GetPrimaryPainter() const noexcept { return primary_; }
  WidgetPainter* GetSecondaryPainter() const noexcept { return secondary_; }

  bool PrefersClassic(UiControl* widget) override;
  void BeginPaint(WidgetView* view, UiControl* widget) override {
    (void)OrderPainters(view, widget);
  }
  int32_t QueryHook(UiControl* /*widget*/) override { return first_ ? first_->QueryHook(0, 0) : 0; }
  int32_t GetScrollbarWidth(UiControl* widget) override;
  int32_t GetScrollbarHeight(UiControl* widget) override;
  int32_t GetScrollbarKnobMinSize(UiControl* widget, bool horizontal) override;
  void DrawScrollbarArrow(UiControl* widget, const PixelRect& rect, int32_t direction, bool pressed,
                          bool hot) override;
  void DrawScrollbarTrack(UiControl* widget, const PixelRect& rect) override;
  void DrawScrollbarKnob(UiControl* widget, const PixelRect& rect, bool pressed, bool hot) override;

  // Begins both painters and orders them for the widget: 0 when the widget
  // does not prefer the classic look, else whether the classic painter
  // came first.
  int32_t OrderPainters(WidgetView* view, UiControl* widget);
  // The metrics of the painter the widget is drawn with first.
  WidgetMetrics* GetMetrics(UiControl* widget);
  WidgetPainter* GetFirstPainter() const noexcept { return first_; }

  // Each part: the first painter, else the second; always 1.
  template <class Part>
  int32_t Draw(Part&& part) {
    if (first_ != nullptr && part(first_) != 0) return 1;
    if (second_ != nullptr) (void)part(second_);
    return 1;
  }

 private:
  SkinRegistry* skin_ = nullptr;
  WidgetPainter* primary_ = nullptr;
  WidgetPainter* secondary_ = nullptr;
  WidgetPainter* first_ = nullptr;
  WidgetPainter* second_ = nullptr;
  bool force_classic_ = false;
};
