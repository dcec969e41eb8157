// WidgetMetrics: what widgets ask their painter about sizes: preferred
// sizes, part sizes from the skin, content insets, list item margins and
// UI colours. The classic metrics answer fixed sizes and the platform's;
// SkinWidgetMetrics takes button, drop-down button and inset sizes from
// skin elements where the skin has them.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/port/pixel_rect.h"

class PortUiDefaults;
class SkinRegistry;
class UiControl;

class WidgetMetrics {
 public:
  // Either may be null: no skin, or no platform (then 16 and black).
  WidgetMetrics(SkinRegistry* skin, PortUiDefaults* ui) noexcept : skin_(skin), ui_(ui) {}
  virtual ~WidgetMetrics() = default;

  virtual void GetPreferredSize(UiControl* widget, int32_t* width, int32_t* height, int32_t columns, int32_t rows);
  virtual void GetButtonMinSize(UiControl* widget, int32_t kind, int32_t* width, int32_t* height);
  virtual int32_t GetUiColour(int32_t type);
  // A text field's text colour: the platform's control text unless the
  // page coloured the field, greyed when the field is disabled.
  uint32_t GetFieldTextColour(UiControl* field);
  virtual int32_t GetScrollbarWidth();
  virtual int32_t GetScrollbarHeight();
  virtual void InsetContent(UiControl* widget, int32_t kind, PixelRect* rect);
  virtual void GetListItemMargins(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
  // side: 0 top, 1 left, 2 right, 3 bottom.
  virtual int32_t GetListItemMargin(int32_t side);
  virtual int32_t GetDropdownButtonWidth();
  virtual int32_t GetDropdownLeftButtonWidth();
  // 0: one arrow at each end of a scrollbar.
  virtual int32_t GetScrollbarArrowLayout() { return 0; }
  virtual int32_t Negate(int32_t value) { return -value; }
  // Stores 0 and answers 0: the scrollbar tests its parts itself.
  virtual int32_t HitTestScrollbar(UiControl* scrollbar, int32_t x, int32_t y, int32_t* part);

  SkinRegistry* GetSkin() const noexcept { return skin_; }
  PortUiDefaults* GetUi() const noexcept { return ui_; }

 protected:
  SkinRegistry* skin_;
  PortUiDefaults* ui_;
};

class SkinWidgetMetrics : public WidgetMetrics {
 public:
  SkinWidgetMetrics(SkinRegistry* skin, PortUiDefaults* ui, WidgetMetrics* classic) noexcept
      : WidgetMetrics(skin, ui), classic_(classic) {}

  void GetPreferredSize(UiControl* widget, int32_t* width, int32_t* height, int32_t columns, int32_t rows) override;
  void GetButtonMinSize(UiControl* widget, int32_t kind, int32_t* width, int32_t* height) override;
  // The widget's text names its skin element through this hook; null when
  // it names none (a widget without text, or before text is built).
  using TextElementLookup = const char* (*)(UiControl* widget);
  void SetTextElementLookup(TextElementLookup lookup) noexcept { text_element_ = lookup; }
  void InsetContent(UiControl* widget, int32_t kind, PixelRect* rect) override;
  int32_t GetDropdownButtonWidth() override;
  int32_t GetDropdownLeftButtonWidth() override;

 private:
  WidgetMetrics* classic_;
  TextElementLookup text_element_ = nullptr;
};

// The delay before a held arrow or button repeats, in milliseconds.
[[nodiscard]] int32_t ScrollRepeatDelay(bool first, bool second) noexcept;
// The room the arrows take at each end of a scrollbar, in scrollbar widths.
[[nodiscard]] int32_t ScrollbarArrowSpaceStart(WidgetMetrics* metrics);
[[nodiscard]] int32_t ScrollbarArrowSpaceEnd(WidgetMetrics* metrics);
