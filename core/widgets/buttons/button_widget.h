// ButtonWidget: every clickable button of the core in one class. The style
// picks the skin element, whether a press takes keyboard focus and whether
// the button acts as a check box or a radio button; the action chain picks
// whether it opens a popup menu. CheckboxWidget and RadiobuttonWidget only
// fix the style.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/host/push_button_look.h"
#include "core/widgets/paint/button_paint_source.h"
#include "core/widgets/paint/widget_image.h"
#include "core/widgets/text/widget_text.h"
#include "core/widgets/text/widget_text_owner_adapter.h"

enum ButtonStyle : int32_t {
  BUTTON_STYLE_PUSH = 0,
  BUTTON_STYLE_PUSH_DEFAULT = 1,
  BUTTON_STYLE_TOOLBAR = 2,
  BUTTON_STYLE_SELECTOR = 3,
  BUTTON_STYLE_LINK = 4,
  BUTTON_STYLE_TAB = 5,
  BUTTON_STYLE_PAGEBAR = 6,
  BUTTON_STYLE_HEADER = 7,
  BUTTON_STYLE_MENU = 8,
  BUTTON_STYLE_START = 9,
  BUTTON_STYLE_RADIO = 10,
  BUTTON_STYLE_CHECKBOX = 11,
};

enum ButtonMenuMode : int32_t {
  BUTTON_MENU_NONE = 0,
  BUTTON_MENU_PRIMARY = 1,
  BUTTON_MENU_SECONDARY = 2,
  BUTTON_MENU_SECONDARY_MENU = 3,
  BUTTON_MENU_SECONDARY_HIDDEN_MENU = 4,
};

namespace button_action {
inline constexpr int32_t ACTION_CLICK_BUTTON = 31;
inline constexpr int32_t ACTION_OPEN_LINK = 45;
inline constexpr int32_t ACTION_OPEN_LINK_IN_NEW_PAGE = 46;
inline constexpr int32_t ACTION_CHECK_ITEM = 93;
inline constexpr int32_t ACTION_UNCHECK_ITEM = 94;
inline constexpr int32_t ACTION_SHOW_POPUP_MENU = 104;
inline constexpr int32_t ACTION_SHOW_HIDDEN_POPUP_MENU = 105;
}  // namespace button_action

// One row of the style table.
struct ButtonStyleInfo {
  const char* skin;           // null: no skin element
  const char* fallback;       // null: none
  bool focus_on_press;
  bool forces_text_only;
};
// The row for a style; values outside the table get the row of value 12.
const ButtonStyleInfo& GetButtonStyleInfo(int32_t style);
// The menu mode an action chain gives a button.
int32_t ComputeButtonMenuMode(const InputCommand* chain);
// The insets a label of label_width × line_height keeps inside a width ×
// height box: overflow is taken from both sides, never below 0.
void FitButtonLabelInsets(int32_t label_width, int32_t line_height, int32_t width, int32_t height, int32_t* left,
                          int32_t* top, int32_t* right, int32_t* bottom);

class ButtonWidget : public UiControl, public PushButtonLook, public ButtonPaintSource {
 public:
  static constexpr uint32_t BUTTON_DEFAULT = 0x001;
  static constexpr uint32_t BUTTON_HIGHLIGHTED = 0x002;
  static constexpr uint32_t BUTTON_PRESSED = 0x004;
  static constexpr uint32_t BUTTON_POINTER_OUTSIDE = 0x008;
  static constexpr uint32_t BUTTON_SELECTED = 0x010;
  static constexpr uint32_t BUTTON_KEY_PRESS_SHOWN = 0x080;

  static constexpr double LONG_PRESS_MS = 500;
  static constexpr int32_t HOVER_PERIOD_MS = 10;
  static constexpr int32_t KEY_PRESS_PERIOD_MS = 100;

  ButtonWidget(int32_t style, int32_t appearance);
  ~ButtonWidget() override;

  [[nodiscard]] static Status Create(Own<ButtonWidget>* out, int32_t style, int32_t appearance);

  [[nodiscard]] Status SetStyle(int32_t style, int32_t appearance, bool keep_appearance);
  int32_t GetStyle() const { return style_; }
  int32_t GetAppearance() const { return appearance_; }
  void SetDefault(bool is_default);
  bool IsDefault() const { return (button_flags_ & BUTTON_DEFAULT) != 0; }
  void SetHighlighted(bool on);
  virtual bool HasMenu();
  int32_t GetMenuMode() const { return menu_mode_; }
  void Toggle();
  void Click(bool alternate);
  uint32_t GetButtonFlags() const { return button_flags_; }
  int32_t GetHoverLevel() const { return hover_level_; }
  WidgetImage* GetIndicatorImage() { return &indicator_; }
  WidgetText* GetLabel() { return &label_; }
  // The pressed look the painters are asked for.
  bool ShowsPressed() const;
  // Draws the label inside the content box the painter computed.
  void PaintLabel(int32_t x, int32_t y, int32_t width, int32_t height) override;
  int32_t GetDisplayMode() override { return GetForegroundImage() != nullptr ? appearance_ : 1; }
  // The widget's own foreground image; an image-only button (a spinner's
  // or calendar's arrow) shows its indicator instead. A menu button's
  // "Dropdown" indicator is not the image its label is laid out beside.
  WidgetImage* GetForegroundImage() override {
    if (UiControl::GetForegroundImage()->HasContent()) return UiControl::GetForegroundImage();
    return appearance_ == 0 && indicator_.HasContent() ? &indicator_ : nullptr;
  }
  WidgetImage* GetSecondImage() override {
    return indicator_.HasContent() && GetForegroundImage() != &indicator_ ? &indicator_ : nullptr;
  }
  bool HasLabelText() override { return label_.Length() > 0; }
  int32_t GetLabelHeight() override { return label_.GetLineHeight(); }
  int32_t GetLabelWidth() override { return label_.GetWidth(); }
  void GetSkinState(uint32_t* state, int32_t* amount) override {
    *state = skin_state_;
    *amount = hover_level_;
  }

  // UiControl
  void SetSkinRegistry(SkinRegistry* registry) override;
  void SetAction(InputCommand* action) override;
  InputCommand* GetAction() override;
  bool SetEnabled(bool enabled) override;
  void UpdateSkinState() override;
  void OnPointerMove(WidgetPoint point) override;
  void OnPointerLeave() override;
  void OnPointerDown(WidgetPoint point, int32_t button, int32_t click_count) override;
  void OnPointerUp(WidgetPoint point, int32_t button, int32_t click_count) override;
  void PaintContent(ControlPainterSet* painters, const PixelRect& rect) override;
  void OnTimer() override;
  void OnFontChanged(bool font_changed, bool anything_changed) override;
  void GetPreferredSize(int32_t* width, int32_t* height, int32_t columns, int32_t rows) override;
  void GetMinimumSize(int32_t* width, int32_t* height) override;
  Status SetText(const uni_char* text) override;
  Status GetText(UniString* text) override;
  void SetIntValue(int32_t value) override;
  int32_t GetIntValue() override { return (button_flags_ & BUTTON_SELECTED) != 0 ? 1 : 0; }
  int32_t GetKind() const override;
  const char* GetShortcutSectionName() const override;
  void OnFocusChanged(bool gained, int32_t reason) override;
  bool HandleInputAction(InputCommand* action) override;

  // PushButtonLook
  int32_t GetButtonStyle() override { return style_; }
  void SetButtonStyle(int32_t style, bool keep_appearance) override;
  bool IsDefaultButton() override { return IsDefault(); }

 private:
  bool RefusesFocus() const { return (GetFlags() & FLAG_REFUSES_FOCUS) != 0; }
  bool PointerInside() const { return (button_flags_ & BUTTON_POINTER_OUTSIDE) == 0; }
  // Runs an action at once with the selected look shown meanwhile.
  void RunNow(bool alternate);
  void StartTimerQuietly(int32_t period);

  uint32_t button_flags_ = BUTTON_POINTER_OUTSIDE;
  int32_t style_ = 0;
  WidgetImage indicator_{true};
  int32_t appearance_ = 0;
  int32_t menu_mode_ = BUTTON_MENU_NONE;
  int32_t hover_level_ = 0;
  uint32_t skin_state_ = 0;
  double hover_time_ = 0;
  double press_time_ = 0;
  InputCommand* action_head_ = nullptr;
  WidgetTextOwnerAdapter label_owner_{this};
  WidgetText label_;
};

class CheckboxWidget : public ButtonWidget {
 public:
  CheckboxWidget() : ButtonWidget(BUTTON_STYLE_CHECKBOX, 3) {}
  [[nodiscard]] static Status Create(Own<CheckboxWidget>* out) { return CreateWidget(out); }
};

class RadiobuttonWidget : public ButtonWidget {
 public:
  RadiobuttonWidget() : ButtonWidget(BUTTON_STYLE_RADIO, 3) {}
  [[nodiscard]] static Status Create(Own<RadiobuttonWidget>* out) { return CreateWidget(out); }
};
