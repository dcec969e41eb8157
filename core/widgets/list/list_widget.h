// ListWidget: a list box: the widget of a select with several rows or
// multiple choice, a drop-down's pop-up list and the suggestion list of
// input completion. It holds a ListModel, keeps one current option and the
// selection, scrolls with a vertical scrollbar child, paints its rows
// through the widget painter, scrolls a too-wide current row like a ticker,
// and answers the "List Widget" actions, pointer input and typed
// characters, telling its listener of selection changes and row clicks.
//
// Core thread only. The pointer flags and the typeahead text are shared by
// all lists, so only one list tracks the pointer at a time.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/prefs/pref_group.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/list/list_model.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"
#include "core/widgets/text/widget_text_owner_adapter.h"

class WidgetMetrics;
class WidgetPainterSet;

namespace list_action {
inline constexpr int32_t SELECT_ALL = 19;
inline constexpr int32_t GO_TO_START = 59;
inline constexpr int32_t GO_TO_END = 60;
inline constexpr int32_t PAGE_UP = 65;
inline constexpr int32_t PAGE_DOWN = 66;
inline constexpr int32_t NEXT_ITEM = 69;
inline constexpr int32_t PREVIOUS_ITEM = 70;
inline constexpr int32_t NEXT_LINE = 75;
inline constexpr int32_t PREVIOUS_LINE = 76;
inline constexpr int32_t RANGE_GO_TO_START = 77;
inline constexpr int32_t RANGE_GO_TO_END = 78;
inline constexpr int32_t RANGE_PAGE_UP = 81;
inline constexpr int32_t RANGE_PAGE_DOWN = 82;
inline constexpr int32_t RANGE_NEXT_ITEM = 85;
inline constexpr int32_t RANGE_PREVIOUS_ITEM = 86;
inline constexpr int32_t CHECK_ITEM = 93;
inline constexpr int32_t UNCHECK_ITEM = 94;
inline constexpr int32_t CLOSE_DROPDOWN = 96;
inline constexpr int32_t UNFOCUS_FORM = 128;
inline constexpr int32_t KEY_PRESSED = 154;
// Named keys come as characters of this range and are never typed text.
inline constexpr uni_char FIRST_NAMED_KEY = 0xE001;
inline constexpr uni_char LAST_NAMED_KEY = 0xE040;
}  // namespace list_action

// The typed text shared by lists and drop-downs: a character more than
// 600 ms after the previous one starts it anew.
namespace list_typeahead {
inline constexpr double TIMEOUT_MS = 600;
inline constexpr int32_t MAX_LENGTH = 64;
// Adds the character upper-cased and answers the text so far; characters
// past the limit are dropped.
const uni_char* Add(uni_char character);
const uni_char* Text();
void Reset();
}  // namespace list_typeahead

class ListWidget : public UiControl {
 public:
  static constexpr int32_t TICKER_DELAY_MS = 1000;
  static constexpr int32_t TICKER_STEP = 2;
  static constexpr int32_t MODE_SCROLL_UP = 0;
  static constexpr int32_t MODE_SCROLL_DOWN = 1;
  static constexpr int32_t MODE_TICKER = 2;
  // Pointer modifier bits.
  static constexpr int32_t MODIFIER_CONTROL = 1;
  static constexpr int32_t MODIFIER_SHIFT = 2;
  // The modifiers held with the pointer; the platform's window gives them.
  using PointerModifierQuery = int32_t (*)();
  static void SetPointerModifierQuery(PointerModifierQuery query);

  explicit ListWidget(bool multiple);
  ~ListWidget() override;
  // -2 when out of memory or when the scrollbar could not be made.
  [[nodiscard]] static Status Create(Own<ListWidget>* out, bool multiple);

  // Items. position is an option position, -1 for the end.
  [[nodiscard]] Status AddItem(const uni_char* text, int32_t position = -1, int32_t* out_index = nullptr,
                               int32_t value = 0, bool select = false, const char* image_element = nullptr);
  [[nodiscard]] Status AddItemWithSecondText(const uni_char* text, const uni_char* second_text);
  [[nodiscard]] Status SetItemText(const uni_char* text, int32_t index);
  void RemoveItem(int32_t index);
  // Deselects everything and makes option 0 current.
  void Clear();
  [[nodiscard]] Status BeginGroup(const uni_char* label);
  // -1 when no group is open.
  [[nodiscard]] Status EndGroup();
  void RemoveGroup(int32_t n);
  void ClearAll();
  // Shares the items of another model (a select's, a drop-down's); with
  // take_ownership this list deletes them.
  [[nodiscard]] Status SetItemsFrom(ListModel* other, bool take_ownership, bool copy_current);

  void Select(int32_t index, bool flag);
  void SetEnabled(int32_t index, bool flag);
  using UiControl::SetEnabled;
  int32_t GetSelectedIndex() const { return model_.GetSelectedIndex(); }
  void SetMultiple(bool multiple) { model_.SetMultiple(multiple); }
  void SetItemIndent(int32_t index, int32_t indent);
  [[nodiscard]] Status SetItemSkinImage(int32_t index, const char* element);
  void SetItemTextColour(int32_t index, int32_t colour);
  void SetItemBackgroundColour(int32_t index, int32_t colour);
  int32_t GetItemValue(int32_t index) const;
  bool IsSelected(int32_t index) const;
  bool IsSelectable(int32_t index) const;
  ListWidgetItem* GetItem(int32_t index) const { return model_.GetOption(index); }
  bool IsScrollbarVisible() const override {
    return scrollbar_ != nullptr && scrollbar_->IsVisible();
  }
  // The row's rectangle inside the list item margins, widget-relative.
  void GetItemContentRect(int32_t index, PixelRect* rect);
  void SetScrollbarColours(const WidgetColors& colours);
  const uni_char* GetTypeaheadText() const { return list_typeahead::Text(); }

  ListModel* GetModel() { return &model_; }
  WidgetTextOwner* GetTextOwner() { return &text_owner_; }
  ScrollbarWidget* GetScrollbar() const { return scrollbar_; }
  void SetPopupMode(bool on) { popup_mode_ = on; }
  bool IsPopupMode() const { return popup_mode_; }
  int32_t GetTickerOffset() const { return ticker_offset_; }
  int32_t GetScrollMode() const { return scroll_mode_; }
  int32_t GetScrollValue() const { return scrollbar_ != nullptr ? scrollbar_->GetIntValue() : 0; }
  int32_t GetPressed() const { return pressed_; }
  void ClearPressed() { pressed_ = -1; }

  void MeasureAll();
  void UpdateScrollbar();
  void ScrollToCurrent();
  // The content rectangle less the scrollbar when shown.
  void GetContentRect(PixelRect* rect);

  int32_t GetKind() const override { return WIDGET_KIND_LIST; }
  const char* GetShortcutSectionName() const override { return "List Widget"; }
  bool HandleInputAction(InputCommand* action) override;
  void OnFocusChanged(bool gained, int32_t reason) override;
  int32_t CanPan(bool vertical) override;
  void GetPreferredSize(int32_t* width, int32_t* height, int32_t columns, int32_t rows) override;
  int32_t OnWheel(int32_t lines, int32_t extra) override;
  void OnPointerMove(WidgetPoint point) override;
  void OnPointerDown(WidgetPoint point, int32_t button, int32_t click_count) override;
  void OnPointerUp(WidgetPoint point, int32_t button, int32_t click_count) override;
  void PaintContent(ControlPainterSet* painters, const PixelRect& rect) override;
  void OnTimer() override;
  void OnResized(int32_t width, int32_t height) override;
  void OnFontChanged(bool font_changed, bool anything_changed) override;

 private:
  class ScrollListener : public UiControlListener {
   public:
    explicit ScrollListener(ListWidget* owner) : owner_(owner) {}
    void OnScroll(UiControl* widget, int32_t old_value, int32_t new_value, bool by_user) override;

   private:
    ListWidget* owner_;
  };

  // The side of the scrollbar follows the display preferences.
  class PrefPart : public PrefListener {
   public:
    explicit PrefPart(ListWidget* owner) : owner_(owner) {}
    void PrefIntChanged(int32_t group_id, int32_t index, int32_t value) override;

   private:
    ListWidget* owner_;
  };

  WidgetPainterSet* Painters() const;
  WidgetMetrics* Metrics();
  int32_t OptionAtPoint(WidgetPoint point);
  void InvalidateRow(int32_t index);
  void ResetTicker();
  void TellChange();
  bool HandleMove(int32_t id, bool* changed);
  bool Dispatch(InputCommand* action);

  Status construction_ = STATUS_OK;
  int32_t scroll_mode_ = MODE_TICKER;
  int32_t anchor_ = -1;
  int32_t pressed_ = -1;
  int32_t hover_ = -1;
  ScrollbarWidget* scrollbar_ = nullptr;  // a child, owned by the tree
  ScrollListener scroll_listener_{this};
  PrefPart pref_part_{this};
  bool pref_registered_ = false;
  int32_t ticker_offset_ = 0;
  WidgetTextOwnerAdapter text_owner_{this};
  ListModel model_;
  bool popup_mode_ = false;
  int32_t last_clicked_ = -1;
};
