// WidgetTextOwnerAdapter: a widget as the owner of its widget text: its
// font, view, alignment, direction, text transform and indent, and focus.
// Selection colours are the painter metrics' once those exist; until then
// fixed ones.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/widgets/text/widget_text.h"

class UiControl;

class WidgetTextOwnerAdapter : public WidgetTextOwner {
 public:
  explicit WidgetTextOwnerAdapter(UiControl* widget) : widget_(widget) {}

  TextDrawingView* GetTextView() override;
  bool GetTextFont(WidgetTextFont* font) override;
  int32_t GetTextAlignment() override;
  bool IsTextRightToLeft() override;
  int32_t GetTextTransform() override;
  int32_t GetTextIndent() override;
  bool HasTextFocus() override;
  uint32_t GetUiColour(int32_t index) override;
  bool ClipsText() override;
  int32_t GetFontFallbackHint() override { return 0; }

 private:
  UiControl* widget_;
};
