/*
 * Shares each widget's drawing between two painters and answers scrollbar sizes from the metrics
 * of the one it prefers. OrderPainters begins both painters and stores their order in first_ and
 * second_; the drawing methods then follow that stored order and ignore their widget argument, so
 * it has to run for a widget before its parts are drawn. The size methods judge the widget afresh
 * and do not depend on that order.
 */
#include "core/widgets/paint/widget_painter_set.h"

#include "core/widgets/base/ui_control.h"
#include "core/widgets/input/widget_kinds.h"
#include "core/widgets/paint/widget_metrics.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"
#include "core/widgets/skin/skin_registry.h"

// Both pointers name the same painter until a primary is installed. primary_ is declared before
// secondary_, so get() runs before release() empties the holder.
WidgetPainterSet::WidgetPainterSet(Own<WidgetPainter> secondary) noexcept
    : primary_(secondary.get()), secondary_(secondary.release()) {
  first_ = primary_;
  second_ = secondary_;
}

WidgetPainterSet::~WidgetPainterSet() {
  // With no separate primary the two pointers are equal, and deleting both would free one painter
  // twice.
  if (primary_ != secondary_) delete primary_;
  delete secondary_;
}

void WidgetPainterSet::SetPrimaryPainter(Own<WidgetPainter> painter) noexcept {
  if (primary_ != secondary_) delete primary_;
  primary_ = painter != nullptr ? painter.release() : secondary_;
  // Resetting the order here keeps first_ and second_ from naming the painter just deleted.
  first_ = primary_;
  second_ = secondary_;
}

bool WidgetPainterSet::PrefersClassic(UiControl* widget) {
  if (force_classic_) return true;
  if (widget == nullptr) return false;
  if (widget->GetFlags() & (UiControl::FLAG_STYLED_BORDER | UiControl::FLAG_STYLED_BACKGROUND))
    return true;
  if (widget->HasOwnBackground()) return true;
  if (widget->GetKind() == WIDGET_KIND_SCROLLBAR) {
    const WidgetColors& colors = static_cast<ScrollbarWidget*>(widget)->GetColors();
    if (colors.any_set && colors.use) return true;
  }
  return false;
}

int32_t WidgetPainterSet::OrderPainters(WidgetView* view, UiControl* widget) {
  if (primary_ != nullptr) (void)primary_->BeginPaint(view, widget);
  // The second painter is begun too, because Draw may turn to it for any part the first declines.
  if (secondary_ != nullptr && secondary_ != primary_) (void)secondary_->BeginPaint(view, widget);
  first_ = primary_;
  second_ = secondary_;
  if (!PrefersClassic(widget)) return 0;
  int32_t answer = primary_ ? primary_->IsClassic() : 0;
  // A skin primary answering 0 and a secondary answering 1 swap places; a primary that answers
  // nonzero stays first.
  if (answer == 0 && secondary_ != nullptr) {
    answer = secondary_->IsClassic();
    if (answer == 1) {
      first_ = secondary_;
      second_ = primary_;
    }
  }
  return answer;
}

WidgetMetrics* WidgetPainterSet::GetMetrics(UiControl* widget) {
  WidgetPainter* painter = PrefersClassic(widget) ? secondary_ : primary_;
  return painter ? painter->GetMetrics() : nullptr;
}

int32_t WidgetPainterSet::GetScrollbarWidth(UiControl* widget) {
  WidgetMetrics* metrics = GetMetrics(widget);
  return metrics ? metrics->GetScrollbarWidth() : 0;
}

int32_t WidgetPainterSet::GetScrollbarHeight(UiControl* widget) {
  WidgetMetrics* metrics = GetMetrics(widget);
  return metrics ? metrics->GetScrollbarHeight() : 0;
}

int32_t WidgetPainterSet::GetScrollbarKnobMinSize(UiControl* /*widget*/, bool horizontal) {
  if (skin_ == nullptr) return 0;
  SkinPart* part = skin_->FindElement(horizontal ? "Scrollbar Horizontal Knob Skin"
                                                 : "Scrollbar Vertical Knob Skin");
  int32_t width = 0, height = 0;
  // A nonzero answer from GetMinSize counts as failure, so the caller gets 0, as it does without a
  // skin.
  if (part == nullptr || part->GetMinSize(&width, &height, 0) != 0) return 0;
  return horizontal ? width : height;
}

void WidgetPainterSet::DrawScrollbarArrow(UiControl* /*widget*/, const PixelRect& rect,
                                          int32_t direction, bool pressed, bool hot) {
  (void)Draw(
      [&](WidgetPainter* p) { return p->DrawScrollbarArrow(rect, direction, pressed, hot); });
}

void WidgetPainterSet::DrawScrollbarTrack(UiControl* /*widget*/, const PixelRect& rect) {
  (void)Draw([&](WidgetPainter* p) { return p->DrawScrollbarTrack(rect); });
}

void WidgetPainterSet::DrawScrollbarKnob(UiControl* /*widget*/, const PixelRect& rect, bool pressed,
                                         bool hot) {
  (void)Draw([&](WidgetPainter* p) { return p->DrawScrollbarKnob(rect, pressed, hot); });
}
