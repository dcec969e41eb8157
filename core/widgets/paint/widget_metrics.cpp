/*
 * Answers how big widget parts are, how far content sits inside its frame and which UI colours
 * apply. The base class asks the skin first where it has a matching element, then the platform's
 * UI defaults, then fixed numbers. The skin variant overrides some answers with more skin elements
 * and hands preferred sizes to the classic metrics when it has them. Skin size, margin and padding
 * queries return 0 on success, so a non-zero result leads to the fallback.
 */
#include "core/widgets/paint/widget_metrics.h"

#include "core/port/port_ui_defaults.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/buttons/button_widget.h"
#include "core/widgets/input/widget_kinds.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"
#include "core/widgets/skin/skin_color.h"
#include "core/widgets/skin/skin_registry.h"
#include "core/widgets/text/text_drawing_view.h"

namespace {

constexpr int32_t FALLBACK_SCROLLBAR_SIZE = 16;
constexpr int32_t CLASSIC_FRAME_INSET = 2;

// A push button is its label with room around it: three average characters
// across, a third of a line down. Without a view to measure in it is 0 x 0.
void GetPushButtonSize(UiControl* widget, int32_t* width, int32_t* height) {
  // A widget that reports the push button kind but isn't a ButtonWidget leaves the caller's size
  // as it was. For a label of 60 x 15 and an average character width of 7 the result is 81 x 20.
  auto* button = dynamic_cast<ButtonWidget*>(widget);
  if (button == nullptr) return;
  WidgetText* label = button->GetLabel();
  const int32_t label_width = label->GetWidth();
  const int32_t label_height = label->GetLineHeight();
  int32_t average = 0;
  if (TextDrawingView* view = TextViewSource::For(widget->GetView()); view != nullptr) {
    // The font has to be set before the metrics are read, or the average width would belong to
    // whatever font the view had.
    view->SetFont(widget->GetFontNumber(), widget->GetFontSize(), widget->GetFontWeight(), widget->IsItalic() ? 2 : 1);
    average = view->GetFontMetrics().average_width;
  }
  *width = label_width + 3 * average;
  *height = label_height + label_height / 3;
}

}  // namespace

// Width and height are written only where there is an answer: both for a push button, one for a
// scrollbar, none for a null widget or another kind. Callers must set them beforehand.
void WidgetMetrics::GetPreferredSize(UiControl* widget, int32_t* width, int32_t* height, int32_t /*columns*/,
                                     int32_t /*rows*/) {
  if (widget == nullptr) return;
  if (widget->GetKind() == WIDGET_KIND_PUSH_BUTTON) {
    GetPushButtonSize(widget, width, height);
    return;
  }
  if (widget->GetKind() != WIDGET_KIND_SCROLLBAR) return;
  // A scrollbar is as thick as the skin or platform says; its length is the caller's.
  if (!static_cast<ScrollbarWidget*>(widget)->IsHorizontal()) {
    *width = GetScrollbarWidth();
  } else {
    *height = GetScrollbarHeight();
  }
}

void WidgetMetrics::GetButtonMinSize(UiControl* /*widget*/, int32_t /*kind*/, int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
}

// The skin, when present, answers alone. A platform colour is cut to its low 24 bits, so
// 0xFF336699 becomes 0x336699; with neither source the answer is 0.
int32_t WidgetMetrics::GetUiColour(int32_t type) {
  if (skin_ != nullptr) return skin_->GetUiColour(type);
  return ui_ != nullptr ? static_cast<int32_t>(ui_->GetUiColor(type) & 0xFFFFFF) : 0;
}

// A disabled field gets the disabled colour whatever text colour it has of its own. The field must
// not be null.
uint32_t WidgetMetrics::GetFieldTextColour(UiControl* field) {
  if (!field->IsEnabled()) return static_cast<uint32_t>(GetUiColour(UI_COLOR_DISABLED_TEXT));
  return field->GetTextColour(static_cast<uint32_t>(GetUiColour(UI_COLOR_CONTROL_TEXT)), 0);
}

int32_t WidgetMetrics::GetScrollbarWidth() {
  int32_t w = 0, h = 0;
  // The lookup must succeed and also give a width above zero; an element of width 0 is passed over
  // for the platform's value.
  if (skin_ != nullptr && skin_->GetElementSize("Scrollbar Vertical Skin", &w, &h) == 0 && w > 0) return w;
  return ui_ != nullptr ? ui_->GetScrollbarWidth() : FALLBACK_SCROLLBAR_SIZE;
}

int32_t WidgetMetrics::GetScrollbarHeight() {
  int32_t w = 0, h = 0;
  if (skin_ != nullptr && skin_->GetElementSize("Scrollbar Horizontal Skin", &w, &h) == 0 && h > 0) return h;
  return ui_ != nullptr ? ui_->GetScrollbarHeight() : FALLBACK_SCROLLBAR_SIZE;
}

// A widget with the styled border flag keeps its rectangle, while a null widget gets the inset. A
// 100 x 20 rectangle shrinks to 96 x 16, moved by 2 each way; one narrower than 4 ends with a
// negative width.
void WidgetMetrics::InsetContent(UiControl* widget, int32_t /*kind*/, PixelRect* rect) {
  if (widget != nullptr && (widget->GetFlags() & UiControl::FLAG_STYLED_BORDER)) return;
  *rect = PixelRect{rect->x + CLASSIC_FRAME_INSET, rect->y + CLASSIC_FRAME_INSET,
                    rect->width - 2 * CLASSIC_FRAME_INSET, rect->height - 2 * CLASSIC_FRAME_INSET};
}

void WidgetMetrics::GetListItemMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  if (skin_ != nullptr && skin_->GetElementMargins("Listitem Skin", left, top, right, bottom) == 0) return;
  *left = 2;
  *top = 1;
  *right = 2;
  *bottom = 1;
}

// The side numbers run top, left, right, bottom, which isn't the argument order of
// GetListItemMargins. With the default margins side 0 gives 1 and side 1 gives 2; a number outside
// 0 to 2 means bottom.
int32_t WidgetMetrics::GetListItemMargin(int32_t side) {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  GetListItemMargins(&left, &top, &right, &bottom);
  switch (side) {
    case 0: return top;
    case 1: return left;
    case 2: return right;
    default: return bottom;
  }
}

int32_t WidgetMetrics::GetDropdownButtonWidth() { return GetScrollbarWidth(); }
int32_t WidgetMetrics::GetDropdownLeftButtonWidth() { return GetScrollbarWidth(); }

int32_t WidgetMetrics::HitTestScrollbar(UiControl* /*scrollbar*/, int32_t /*x*/, int32_t /*y*/, int32_t* part) {
  *part = 0;
  return 0;
}

void SkinWidgetMetrics::GetPreferredSize(UiControl* widget, int32_t* width, int32_t* height, int32_t columns,
                                         int32_t rows) {
  if (classic_ != nullptr) {
    classic_->GetPreferredSize(widget, width, height, columns, rows);
  } else {
    // The class name matters: an unqualified call would come back to this override and recurse
    // without end.
    WidgetMetrics::GetPreferredSize(widget, width, height, columns, rows);
  }
}

// The zeros written first are the answer for other kinds, a missing skin or element and a failed
// query, which is why the element is measured into locals.
void SkinWidgetMetrics::GetButtonMinSize(UiControl* widget, int32_t kind, int32_t* width, int32_t* height) {
  *width = 0;
  *height = 0;
  if (kind != WIDGET_KIND_PUSH_BUTTON || skin_ == nullptr) return;
  if (SkinPart* part = skin_->FindElement("Push Button Skin")) {
    int32_t w = 0, h = 0;
    if (part->GetMinSize(&w, &h, 0) == 0) {
      *width = w;
      *height = h;
    }
  }
  (void)widget;
}

void SkinWidgetMetrics::InsetContent(UiControl* widget, int32_t kind, PixelRect* rect) {
  if (widget != nullptr && (widget->GetFlags() & UiControl::FLAG_STYLED_BORDER)) return;
  // Until widget text can name its element, widgets keep the classic inset.
  if (text_element_ == nullptr || widget == nullptr || skin_ == nullptr) {
    WidgetMetrics::InsetContent(widget, kind, rect);
    return;
  }
  const char* element = text_element_(widget);
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  // Once elements can be named, a widget without one, or whose element gives no padding, keeps its
  // full rectangle; the classic inset isn't used here. Paddings of 4 at the sides and 3 above and
  // below turn 100 x 20 into 92 x 14.
  if (element == nullptr || skin_->GetElementPadding(element, &left, &top, &right, &bottom) != 0) return;
  *rect = PixelRect{rect->x + left, rect->y + top, rect->width - left - right, rect->height - top - bottom};
}

// Success alone is enough here, so a width of 0 is accepted, unlike in GetScrollbarWidth. The left
// button follows the same rule.
int32_t SkinWidgetMetrics::GetDropdownButtonWidth() {
  int32_t w = 0, h = 0;
  if (skin_ != nullptr && skin_->GetElementSize("Dropdown Button Skin", &w, &h) == 0) return w;
  return GetScrollbarWidth();
}

int32_t SkinWidgetMetrics::GetDropdownLeftButtonWidth() {
  int32_t w = 0, h = 0;
  if (skin_ != nullptr && skin_->GetElementSize("Dropdown Left Button Skin", &w, &h) == 0) return w;
  return GetScrollbarWidth();
}

// The second flag is tested first, so it gives 350 even when both are set.
int32_t ScrollRepeatDelay(bool first, bool second) noexcept {
  if (second) return 350;
  return first ? 160 : 80;
}

// Must stay in step with ScrollbarArrowSpaceEnd. The two add up to 2 for each layout but 4, which
// has 2 at both ends; an unlisted layout gets 1 and 1.
int32_t ScrollbarArrowSpaceStart(WidgetMetrics* metrics) {
  switch (metrics->GetScrollbarArrowLayout()) {
    case 1: return 2;
    case 2: return 0;
    case 4: return 2;
    default: return 1;
  }
}

int32_t ScrollbarArrowSpaceEnd(WidgetMetrics* metrics) {
  switch (metrics->GetScrollbarArrowLayout()) {
    case 1: return 0;
    case 2: return 2;
    case 4: return 2;
    default: return 1;
  }
}
