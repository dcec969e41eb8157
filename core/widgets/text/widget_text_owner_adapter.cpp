/*
 * Answers a widget text's questions from the widget itself at call time, keeping only the pointer,
 * so a changed font, direction or focus shows at the next question and the widget must outlive the
 * adapter's use.
 */
#include "core/widgets/text/widget_text_owner_adapter.h"

#include "core/widgets/base/ui_control.h"
#include "core/widgets/paint/widget_metrics.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/text/text_drawing_view.h"

namespace {
// Interface colours 13 and 14 (selection backgrounds), 6 and 7 (selected
// text), while no painter metrics answer them.
constexpr uint32_t SELECTION_FOCUSED = 0x00C06020;
constexpr uint32_t SELECTION_UNFOCUSED = 0x00C0C0C0;
constexpr uint32_t SELECTED_TEXT_FOCUSED = 0x00FFFFFF;
constexpr uint32_t SELECTED_TEXT_UNFOCUSED = 0x00000000;
}  // namespace

TextDrawingView* WidgetTextOwnerAdapter::GetTextView() {
  return TextViewSource::For(widget_->GetView());
}

// Every field is filled even when the answer is false; a size of 0 is what counts as having no
// font.
bool WidgetTextOwnerAdapter::GetTextFont(WidgetTextFont* font) {
  font->font_number = widget_->GetFontNumber();
  font->size = widget_->GetFontSize();
  font->weight = widget_->GetFontWeight();
  font->italic = widget_->IsItalic();
  font->word_spacing = 0;
  return font->size != 0;
}

int32_t WidgetTextOwnerAdapter::GetTextAlignment() { return widget_->GetAlignment(); }
bool WidgetTextOwnerAdapter::IsTextRightToLeft() { return widget_->IsRightToLeft(); }
int32_t WidgetTextOwnerAdapter::GetTextTransform() { return widget_->GetTextTransform(); }
int32_t WidgetTextOwnerAdapter::GetTextIndent() { return widget_->GetTextIndent(); }
bool WidgetTextOwnerAdapter::HasTextFocus() { return widget_->GetInputTarget()->IsFocused(); }

uint32_t WidgetTextOwnerAdapter::GetUiColour(int32_t index) {
  // The cast gives null for a missing set as well as for one of another type, so both end at the
  // fixed colours below.
  auto* set = dynamic_cast<WidgetPainterSet*>(widget_->GetPainterSet());
  if (WidgetMetrics* metrics = set != nullptr ? set->GetMetrics(widget_) : nullptr) {
    // Clearing the top byte leaves the 0x00BBGGRR form.
    return static_cast<uint32_t>(metrics->GetUiColour(index)) & 0x00FFFFFF;
  }
  switch (index) {
    case 13:
      return SELECTION_FOCUSED;
    case 14:
      return SELECTION_UNFOCUSED;
    case 6:
      return SELECTED_TEXT_FOCUSED;
    // Index 7 lands here, and so does any index not listed.
    default:
      return SELECTED_TEXT_UNFOCUSED;
  }
}

bool WidgetTextOwnerAdapter::ClipsText() {
  return widget_->IsFormWidget() && widget_->GetKind() != WIDGET_KIND_PUSH_BUTTON;
}
