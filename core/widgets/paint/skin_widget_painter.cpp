/*
 * Draws widget parts as named elements of the loaded skin, with state flags and a hover amount
 * picking their look. A Draw method returns 1 when the part is dealt with and 0 to decline it, so
 * the checks that lead to 0 come before the first stroke. BeginPaint stores the view, widget and
 * colours that the later calls rely on. Field contents go back through the widget's painter set,
 * so list rows look the same in a closed field as elsewhere.
 */
#include "core/widgets/paint/skin_widget_painter.h"

#include <algorithm>

#include "core/widgets/base/ui_control.h"
#include "core/widgets/base/widget_shared_state.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/input/widget_kinds.h"
#include "core/widgets/list/list_widget_item.h"
#include "core/widgets/paint/button_content.h"
#include "core/widgets/paint/button_paint_source.h"
#include "core/widgets/paint/dropdown_paint_source.h"
#include "core/widgets/paint/widget_image.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/paint/widget_view_skin_canvas.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"
#include "core/widgets/skin/skin_color.h"
#include "core/widgets/skin/skin_element_type.h"
#include "core/widgets/skin/skin_registry.h"
#include "core/widgets/text/text_drawing_view.h"
#include "core/widgets/text/widget_text.h"

// The skin metrics are built on first use. If that allocation fails, classic_ is returned for this
// call and the next one tries again; classic_ can itself be null, so callers test the result.
WidgetMetrics* SkinWidgetPainter::GetMetrics() {
  if (metrics_ == nullptr) metrics_ = MakeOwn<SkinWidgetMetrics>(skin_, ui_, classic_);
  return metrics_ != nullptr ? static_cast<WidgetMetrics*>(metrics_.get()) : classic_;
}

int32_t SkinWidgetPainter::BeginPaint(WidgetView* view, UiControl* widget) {
  view_ = view;
  widget_ = widget;
  WidgetMetrics* metrics = GetMetrics();
  // Without metrics the view and widget are already set, but the colours keep their previous
  // values.
  if (metrics == nullptr) return 0;
  face_ = metrics->GetUiColour(UI_COLOR_BUTTON_FACE);
  light_ = metrics->GetUiColour(UI_COLOR_BUTTON_LIGHT);
  shadow_ = metrics->GetUiColour(UI_COLOR_BUTTON_SHADOW);
  dark_shadow_ = metrics->GetUiColour(UI_COLOR_BUTTON_DARK_SHADOW);
  text_ = metrics->GetUiColour(UI_COLOR_CONTROL_TEXT);
  const bool enabled = widget == nullptr || widget->IsEnabled();
  background_ = metrics->GetUiColour(enabled ? UI_COLOR_WINDOW : UI_COLOR_WINDOW_DISABLED);
  return 0;
}

// Confines the element to its rectangle and restores the clip afterwards. Without a view or skin
// it does nothing, and its callers still report the part as handled.
void SkinWidgetPainter::DrawElementClipped(const char* element, const PixelRect& rect, uint8_t flags,
                                           int32_t amount) {
  if (view_ == nullptr || skin_ == nullptr) return;
  WidgetViewSkinCanvas canvas(view_);
  view_->BeginClipping(rect);
  (void)skin_->DrawElement(&canvas, element, rect, flags, amount, nullptr, 0, 0, true);
  view_->EndClipping();
}

int32_t SkinWidgetPainter::DrawScrollbarArrow(const PixelRect& rect, int32_t direction, bool pressed, bool hover) {
  static const char* const ELEMENTS[] = {"Scrollbar Vertical Up Skin", "Scrollbar Vertical Down Skin",
                                         "Scrollbar Horizontal Left Skin", "Scrollbar Horizontal Right Skin"};
  // The direction indexes the table above, whose order is up, down, left, right for 0 to 3. An
  // out-of-range value draws nothing yet counts as done.
  if (direction < 0 || direction > 3) return 1;
  uint8_t flags = 0;
  if (widget_ != nullptr && widget_->GetKind() == WIDGET_KIND_SCROLLBAR) {
    const ScrollbarWidget* bar = static_cast<ScrollbarWidget*>(widget_);
    // Each arrow is judged by its own direction, so a bar at one end can grey one arrow while the
    // other stays active. The classic painter greys both or neither.
    if (!bar->IsEnabled() || !bar->CanScrollTowards(direction)) flags |= SKIN_STATE_DISABLED;
  }
  if (pressed) flags |= SKIN_STATE_PRESSED;
  if (hover) flags |= SKIN_STATE_HOVER;
  DrawElementClipped(ELEMENTS[direction], rect, flags, hover ? 100 : 0);
  return 1;
}

int32_t SkinWidgetPainter::DrawScrollbarKnob(const PixelRect& rect, bool pressed, bool hover) {
  bool horizontal = false;
  if (widget_ != nullptr && widget_->GetKind() == WIDGET_KIND_SCROLLBAR) {
    const ScrollbarWidget* bar = static_cast<ScrollbarWidget*>(widget_);
    // Returning 1 here leaves the track bare; a 0 would decline the knob instead.
    if (!bar->CanScroll()) return 1;
    horizontal = bar->IsHorizontal();
    // A drag keeps the knob pressed even if the caller passes false.
    pressed = pressed || bar->IsDragging();
  }
  uint8_t flags = 0;
  if (pressed) flags |= SKIN_STATE_PRESSED;
  if (hover) flags |= SKIN_STATE_HOVER;
  DrawElementClipped(horizontal ? "Scrollbar Horizontal Knob Skin" : "Scrollbar Vertical Knob Skin", rect, flags,
                     hover ? 100 : 0);
  return 1;
}

// Shared by check boxes and radio buttons, in two layouts: with label text the mark stands at the
// left and the label follows, otherwise the mark is centred in the rectangle. Other kinds of
// widget can be drawn too, but without a label or focus rectangle.
int32_t SkinWidgetPainter::DrawCheckElement(const char* element, const PixelRect& rect, bool checked) {
  if (skin_ == nullptr || view_ == nullptr) return 0;
  uint8_t flags = checked ? SKIN_STATE_SELECTED : 0;
  int32_t amount = 0;
  ButtonPaintSource* labelled = nullptr;
  if (widget_ != nullptr &&
      (widget_->GetKind() == WIDGET_KIND_CHECK_BOX || widget_->GetKind() == WIDGET_KIND_RADIO_BUTTON)) {
    labelled = dynamic_cast<ButtonPaintSource*>(widget_);
  }
  if (labelled != nullptr) {
    uint32_t state = 0;
    labelled->GetSkinState(&state, &amount);
    // The widget's own state replaces the flags set so far, including the selected bit taken from
    // checked. For widgets without such a source, checked and the enabled flag decide.
    flags = static_cast<uint8_t>(state);
  } else if (widget_ != nullptr && !widget_->IsEnabled()) {
    flags |= SKIN_STATE_DISABLED;
  }
  if (widget_ != nullptr && UiControl::GetFocusedWidget() == widget_) flags |= SKIN_STATE_FOCUSED;
  int32_t ew = 0, eh = 0;
  // A result other than 0 means the size could not be had, and the part is declined before
  // anything is drawn.
  if (skin_->GetElementSize(element, &ew, &eh, flags, 0, 0, true) != 0) return 0;
  // Too small for the element: the classic painter draws it.
  if (rect.width < ew || rect.height < eh) return 0;
  WidgetViewSkinCanvas canvas(view_);
  if (labelled != nullptr && labelled->HasLabelText()) {
    // The mark at the left, the label after it.
    const PixelRect at{rect.x, rect.y + (rect.height - eh) / 2, ew, eh};
    (void)skin_->DrawElement(&canvas, element, at, flags, amount, nullptr, 0, 0, true);
    const int32_t text_height = labelled->GetLabelHeight();
    const int32_t label_x = rect.x + ew + 6;
    // The text and 5 spare pixels are centred as one block, with the text 2 below its top. At a
    // height of 30 and a text height of 15 the block starts at 5 and the text at 7. The focus
    // rectangle below starts at the block's top and 2 pixels left of the text, and is 4 larger
    // than the label each way.
    labelled->PaintLabel(label_x, rect.y + (rect.height - text_height - 5) / 2 + 2, rect.x + rect.width - label_x,
                         text_height);
    if (labelled != nullptr && ShowsFocusRect()) {
      DrawDottedFocusRect(view_, PixelRect{rect.x + ew + 4, rect.y + (rect.height - text_height - 5) / 2,
                                           labelled->GetLabelWidth() + 4, text_height + 4});
    }
    return 1;
  }
  const PixelRect at{rect.x + (rect.width - ew - 4) / 2 + 2, rect.y + (rect.height - eh - 4) / 2 + 2, ew, eh};
  (void)skin_->DrawElement(&canvas, element, at, flags, amount, nullptr, 0, 0, true);
  if (labelled != nullptr && ShowsFocusRect()) DrawDottedFocusRect(view_, rect);
  return 1;
}

// Asks for the skin's own option as well as the keyboard cue and the focus, so a skin can turn the
// dotted rectangle off altogether.
bool SkinWidgetPainter::ShowsFocusRect() const {
  return widget_ != nullptr && skin_ != nullptr && skin_->GetDrawFocusRect() &&
         (widget_->GetFlags() & UiControl::FLAG_KEYBOARD_CUE) != 0 && UiControl::GetFocusedWidget() == widget_;
}

int32_t SkinWidgetPainter::DrawButton(const PixelRect& rect, bool /*pressed*/, bool /*is_default*/) {
  // The button draws its face element itself; only the content is laid out here.
  auto* button = dynamic_cast<ButtonPaintSource*>(widget_);
  if (button == nullptr || view_ == nullptr) return 0;
  const int32_t padding = skin_ != nullptr ? skin_->GetOptionInt("Button Text Padding", 2) : 2;
  PaintButtonContent(view_, widget_, button, rect, padding, ShowsFocusRect());
  return 1;
}

// Draws nothing itself. A widget whose skin image has content already has its frame, so the part
// counts as done; otherwise it is declined.
int32_t SkinWidgetPainter::DrawEditField(const PixelRect& /*rect*/) {
  return widget_ != nullptr && widget_->GetSkinImage()->HasContent() ? 1 : 0;
}

int32_t SkinWidgetPainter::DrawCheckBox(const PixelRect& rect, bool checked) {
  return DrawCheckElement("Checkbox Skin", rect, checked);
}

int32_t SkinWidgetPainter::DrawRadioButton(const PixelRect& rect, bool checked) {
  return DrawCheckElement("Radio Button Skin", rect, checked);
}

// Insets the content and paints the icon at its left, moving the content past it. An icon 16 wide
// takes 2 + 16 + 4 = 22 pixels. It returns false before painting, so the caller can still decline
// the field. widget_ is used without a test and must have been checked by the caller.
bool SkinWidgetPainter::PlaceFieldContent(WidgetMetrics* metrics, SkinCanvas* canvas,
                                          PixelRect* content) {
  metrics->InsetContent(widget_, WIDGET_KIND_DROPDOWN, content);
  if (content->width < 0 || content->height < 0) return false;
  WidgetImage* icon = widget_->GetForegroundImage();
  if (icon->HasContent()) {
    PixelRect at = icon->FitRect(
        PixelRect{content->x + 2, content->y, content->width - 2, content->height}, false, true);
    icon->Paint(canvas, at, nullptr);
    const int32_t room = 2 + at.width + 4;
    content->x += room;
    content->width -= room;
  }
  return true;
}

// Paints the content first and the button last. It declines when the skin has no left-hand button
// for a field that needs one, or when the shown item has a background colour of its own.
int32_t SkinWidgetPainter::DrawDropdownField(const PixelRect& rect) {
  if (widget_ == nullptr || view_ == nullptr || skin_ == nullptr) return 0;
  const bool left = widget_->ScrollbarOnLeft();
  const char* element = left ? "Dropdown Left Button Skin" : "Dropdown Button Skin";
  if (left && skin_->FindElement(element, 0, 0, true) == nullptr) return 0;
  auto* source = dynamic_cast<DropdownPaintSource*>(widget_);
  ListWidgetItem* item = source != nullptr ? source->GetShownItem() : nullptr;
  if (item != nullptr && item->GetBackgroundColour() != ListWidgetItem::NO_COLOUR) return 0;
  WidgetMetrics* metrics = GetMetrics();
  if (metrics == nullptr) return 0;
  PixelRect content = rect;
  WidgetViewSkinCanvas canvas(view_);
  // The metrics leave a frameless field whole.
  if (!PlaceFieldContent(metrics, &canvas, &content)) return 0;
  const int32_t button = metrics->GetDropdownButtonWidth();
  if (left) {
    // The left button has a width of its own in the metrics, and the content is both moved and
    // narrowed by it. On the right, narrowing is enough.
    const int32_t shift = metrics->GetDropdownLeftButtonWidth();
    content.x += shift;
    content.width -= shift;
  } else {
    content.width -= button;
  }
  if (source != nullptr && !source->PaintsFieldItself() && content.width > 0 &&
      content.height > 0) {
    view_->BeginClipping(content);
    if (item != nullptr) {
      // The list item look is the classic painter's, through the widget's set.
      if (auto* set = dynamic_cast<WidgetPainterSet*>(widget_->GetPainterSet())) {
        (void)set->Draw(
            [&](WidgetPainter* p) { return p->DrawListItem(content, item, 0, true, 0); });
      }
    } else if (WidgetText* text = source->GetFieldText()) {
      // The text that stands in for a missing item is drawn in the disabled label colour, which
      // sets it apart from a chosen value.
      const uint32_t colour =
          static_cast<uint32_t>(metrics->GetUiColour(UI_COLOR_BUTTON_LABEL_DISABLED));
      text->Paint(content, TextViewSource::For(view_), colour & 0xFFFFFF, -1, true, false, 0,
                  false);
    }
    view_->EndClipping();
  }
  int32_t ml = 0, mt = 0, mr = 0, mb = 0;
  (void)skin_->GetElementMargins(element, &ml, &mt, &mr, &mb, 0, 0, 0, true);
  // The element's margins place the button inside the frame. With a field 120 wide, a button of 17
  // and a right margin of 1, it starts at 102; on the left it starts at the left margin.
  const int32_t x = left ? rect.x + ml : rect.x + rect.width - button - mr;
  uint8_t flags = 0;
  if (!widget_->IsEnabled()) flags |= SKIN_STATE_DISABLED;
  if ((widget_->GetFlags() & UiControl::FLAG_MINI) != 0) flags |= SKIN_STATE_MINI;
  if (source != nullptr && source->IsPopupShown()) flags |= SKIN_STATE_PRESSED;
  // The hover slot holds the widget under the pointer, so comparing it with widget_ is enough and
  // no flag is kept here.
  const bool hover = *GetHoverSlot() == widget_;
  if (hover) flags |= SKIN_STATE_HOVER;
  (void)skin_->DrawElement(&canvas, element,
                           PixelRect{x, rect.y + mt, button, rect.height - mt - mb}, flags,
                           hover ? 100 : 0, nullptr, 0, 0, true);
  return 1;
}

// Like DrawDropdownField, but the button is always on the right and hover is the one state it
// shows. The option's text is copied into a local row, which must outlive the Draw call that
// captures it by reference.
int32_t SkinWidgetPainter::DrawSelectField(const PixelRect& rect) {
  if (widget_ == nullptr || view_ == nullptr || skin_ == nullptr) return 0;
  WidgetMetrics* metrics = GetMetrics();
  if (metrics == nullptr) return 0;
  PixelRect content = rect;
  WidgetViewSkinCanvas canvas(view_);
  if (!PlaceFieldContent(metrics, &canvas, &content)) return 0;
  const int32_t button = metrics->GetDropdownButtonWidth();
  content.width -= button;
  ListWidgetItem option;
  if (content.width > 0 && content.height > 0 &&
      CopyShownOption(dynamic_cast<DropdownPaintSource*>(widget_), &option)) {
    view_->BeginClipping(content);
    if (auto* set = dynamic_cast<WidgetPainterSet*>(widget_->GetPainterSet())) {
      (void)set->Draw(
          [&](WidgetPainter* p) { return p->DrawListItem(content, &option, 0, true, 0); });
    }
    view_->EndClipping();
  }
  const char* element = "Dropdown Button Skin";
  int32_t ml = 0, mt = 0, mr = 0, mb = 0;
  (void)skin_->GetElementMargins(element, &ml, &mt, &mr, &mb, 0, 0, 0, true);
  const bool hover = *GetHoverSlot() == widget_;
  (void)skin_->DrawElement(
      &canvas, element,
      PixelRect{rect.x + rect.width - button - mr, rect.y + mt, button, rect.height - mt - mb},
      hover ? SKIN_STATE_HOVER : 0, hover ? 100 : 0, nullptr, 0, 0, true);
  return 1;
}
