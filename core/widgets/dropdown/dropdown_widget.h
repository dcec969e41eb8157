// DropdownWidget: the closed one-line selector of a select element: the
// shown item and a button in one field, a pop-up list that opens below or
// above it and shares its items, keyboard moves and typeahead while closed,
// and optionally an edit field for typing a value. Choosing a row in the
// pop-up selects it here and closes the pop-up; a close asked from inside
// the pop-up's own handling waits for core message 6.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/messages/message_listener.h"
#include "core/base/status/status.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/list/list_model.h"
#include "core/widgets/paint/dropdown_paint_source.h"
#include "core/widgets/popup/form_popup_window.h"
#include "core/widgets/text/widget_text.h"
#include "core/widgets/text/widget_text_owner_adapter.h"

class DropdownEditWidget;
class DropdownPopup;
class WidgetMetrics;

namespace dropdown_action {
inline constexpr int32_t SEARCH = 17;
inline constexpr int32_t GO = 28;
inline constexpr int32_t CLEAR = 34;
inline constexpr int32_t SHOW_DROPDOWN = 95;
inline constexpr int32_t KEY_DOWN = 152;
inline constexpr int32_t KEY_UP = 153;
inline constexpr int32_t PRE_DISPATCH = 157;
inline constexpr uni_char KEY_ENTER = 0xE029;
}  // namespace dropdown_action

// The host messages of a drop-down: its pop-up's screen rectangle when it
// opens, and the loss of keyboard focus.
inline constexpr int32_t HOST_MESSAGE_DROPDOWN_POPUP_RECT = 67;
inline constexpr int32_t HOST_MESSAGE_DROPDOWN_BLUR = 68;

class DropdownWidget : public UiControl, public FormPopupOwner, public DropdownPaintSource {
 public:
  explicit DropdownWidget();
  ~DropdownWidget() override;
  // -2 when out of memory, when subscribing failed or when the edit could
  // not be made.
  [[nodiscard]] static Status Create(Own<DropdownWidget>* out, bool editable = false);
  [[nodiscard]] Status MakeEditable(bool copy_selection);

  // Items, in option positions (-1 for the end).
  [[nodiscard]] Status AddItem(const uni_char* text, int32_t position = -1, int32_t* out_index = nullptr,
                               int32_t value = 0);
  void RemoveItem(int32_t index);
  [[nodiscard]] Status SetItemText(const uni_char* text, int32_t index);
  [[nodiscard]] Status BeginGroup(const uni_char* label);
  // -1 when no group is open.
  [[nodiscard]] Status EndGroup();
  void RemoveGroup(int32_t n);
  void ClearAll();
  void SetItemEnabled(int32_t index, bool flag);
  // Takes over the items of another model (a select's options); the other
  // stops owning them.
  [[nodiscard]] Status SetItemsFrom(ListModel* other);

  int32_t GetSelectedIndex() const { return model_.GetSelectedIndex(); }
  ListWidgetItem* GetShownItem() override;
  // The form code's selection: no listener call.
  void SetSelection(int32_t index, bool flag);
  // The user's: the listener hears of a change (always with alwaysNotify).
  void SelectItem(int32_t index, bool flag);
  void NotifyChange();
  void SetAlwaysNotify(bool on) { always_notify_ = on; }

  // Opens, or closes an open pop-up.
  void Open();
  // Whether a pop-up was open.
  bool Close(bool immediate);
  DropdownPopup* GetPopup() const { return popup_; }
  int32_t GetIndexAtOpen() const { return index_at_open_; }
  bool IsButtonHot() const { return button_hot_; }
  DropdownEditWidget* GetEdit() const { return edit_; }
  ListModel* GetModel() { return &model_; }
  WidgetText* GetOwnText() { return &text_; }
  bool IsPopupShown() const override { return popup_ != nullptr; }
  bool PaintsFieldItself() const override { return edit_ != nullptr; }
  WidgetText* GetFieldText() override { return &text_; }
  UiControlListener* GetPopupListener() { return &popup_listener_; }

  int32_t GetKind() const override { return WIDGET_KIND_DROPDOWN; }
  const char* GetShortcutSectionName() const override { return "Dropdown Widget"; }
  bool HandleInputAction(InputCommand* action) override;
  void OnFocusChanged(bool gained, int32_t reason) override;
  void SetMini(bool on) override;
  void SetAction(InputCommand* action) override;
  int32_t CanPan(bool vertical) override;
  void GetPreferredSize(int32_t* width, int32_t* height, int32_t columns, int32_t rows) override;
  void OnPointerMove(WidgetPoint point) override;
  void OnPointerLeave() override;
  void OnPointerDown(WidgetPoint point, int32_t button, int32_t click_count) override;
  void OnPointerUp(WidgetPoint point, int32_t button, int32_t click_count) override;
  int32_t OnWheel(int32_t lines, int32_t extra) override;
  void PaintContent(ControlPainterSet* painters, const PixelRect& rect) override;
  void OnAttached() override;
  void OnTeardown() override;
  void OnDocumentPositionChanged() override;
  void OnResized(int32_t width, int32_t height) override;
  void OnFontChanged(bool font_changed, bool anything_changed) override;
  Status SetText(const uni_char* text) override;
  Status GetText(UniString* text) override;
  void SetIntValue(int32_t value) override { SelectItem(value, true); }
  int32_t GetIntValue() override { return GetSelectedIndex(); }
  // Gives the listener to the edit too.
  void SetListenerDeep(UiControlListener* listener);

  void OnPopupDeleting(FormPopupWindow* popup) override;

 private:
  class PopupListener : public UiControlListener {
   public:
    explicit PopupListener(DropdownWidget* owner) : owner_(owner) {}
    void OnMouse(UiControl* widget, int32_t index, int32_t x, int32_t y, int32_t button, int32_t pressed,
                 int32_t value) override;

   private:
    DropdownWidget* owner_;
  };
  class CloseMessagePart : public MessageListener {
   public:
    explicit CloseMessagePart(DropdownWidget* owner) : owner_(owner) {}
    void HandleMessage(MessageId id, MessageParam first, MessageParam second) override;

   private:
    DropdownWidget* owner_;
  };

  WidgetMetrics* Metrics();
  void GetButtonlessContent(PixelRect* rect);
  // The pop-up's list and model forget the items and the pop-up is gone.
  void ForgetPopup();
  void SendHostMessage(int32_t message, const intptr_t* words, int32_t count);
  void LayoutEdit();
  void UpdatePopup();

  PopupListener popup_listener_{this};
  CloseMessagePart close_part_{this};
  WidgetTextOwnerAdapter text_owner_{this};
  WidgetText text_;
  bool always_notify_ = false;
  ListModel model_;
  bool button_hot_ = false;
  bool copy_selection_to_edit_ = false;
  DropdownEditWidget* edit_ = nullptr;  // a child, owned by the tree
  DropdownPopup* popup_ = nullptr;
  int32_t index_at_open_ = -1;
  int32_t press_x_ = 0;
  int32_t press_y_ = 0;
  bool subscribed_ = false;
};
