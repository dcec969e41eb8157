// MultilineEditWidget: the multi-line text field (a text area, or a
// read-only label). Its text lives in a MultilineTextModel; a vertical and,
// when needed, a horizontal scrollbar are its children; it takes the same
// "Edit Widget" actions as the one-line field. It has no maximum length,
// mask or password mode, keeps line breaks, and reads back with CR LF.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/strings/uni_string.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/multiline/multiline_text_model.h"
#include "core/widgets/multiline/text_model_listener.h"
#include "core/widgets/scrollbar/scrollbar_widget.h"
#include "core/widgets/text/widget_text.h"
#include "core/widgets/text/widget_text_owner_adapter.h"

class ImeComposition;
class PortChildView;
class TextDrawingView;

class MultilineEditWidget : public UiControl, public TextModelListener {
 public:
  static constexpr int32_t BLINK_MS = 500;
  static constexpr int32_t DRAG_SCROLL_MS = 80;
  static constexpr int32_t TEXT_CURSOR = 13;
  static constexpr int32_t SCROLL_LEAD = 50;
  // The bars' breadth while no painter gives one.
  static constexpr int32_t DEFAULT_SCROLLBAR_BREADTH = 16;
  static constexpr intptr_t MENU_FLAGS = 0x8000;
  static constexpr intptr_t MENU_SELECTION = 8;
  static constexpr int32_t COMPOSITION_REPLACES_ALL = 2;

  MultilineEditWidget();
  ~MultilineEditWidget() override;
  [[nodiscard]] static Status Create(Own<MultilineEditWidget>* out);

  // UiControl.
  int32_t GetKind() const override { return WIDGET_KIND_MULTILINE_EDIT; }
  const char* GetShortcutSectionName() const override { return "Edit Widget"; }
  void BeginChanges() override;
  void EndChanges() override;
  void SetReadOnly(bool read_only, int32_t extra = 0) override;
  void ScrollToCaret(int32_t scroll_document) override;
  bool HasSelection() override { return model_ != nullptr && model_->HasSelection(); }
  void ClearSelection() override;
  void SelectAll() override;
  void GetSelection(int32_t* start, int32_t* end) override;
  void SetSelection(int32_t start, int32_t end) override;
  int32_t GetCaretPosition() override { return model_ != nullptr ? model_->CaretOffset() : 0; }
  void SetCaretPosition(int32_t position) override;
  int32_t CanPan(bool vertical) override;
  int32_t OnPan(int32_t delta, bool vertical, int32_t from_action) override;
  void OnPointerMove(WidgetPoint point) override;
  void OnPointerDown(WidgetPoint point, int32_t button, int32_t click_count) override;
  void OnPointerUp(WidgetPoint point, int32_t button, int32_t click_count) override;
  int32_t OnWheel(int32_t lines, int32_t extra) override;
  int32_t OnContextMenu(WidgetPoint point) override;
  void PaintContent(ControlPainterSet* painters, const PixelRect& rect) override;
  void OnTimer() override;
  void OnTeardown() override;
  void OnAlignmentChanged(int32_t, int32_t) override { InvalidateAll(); }
  void OnFontChanged(bool font_changed, bool anything_changed) override;
  void OnDirectionChanged(bool right_to_left) override;
  void OnPointerEnter(WidgetPoint point) override;
  void OnResized(int32_t width, int32_t height) override;
  void OnDocumentPositionChanged() override;
  // The caret (zero wide, a line high) in screen units.
  void GetCaretRectForIme(PixelRect* rect) override;
  Status SetText(const uni_char* text) override;
  Status GetText(UniString* text) override { return GetWrappedText(text, false); }
  bool HandleInputAction(InputCommand* action) override;
  void OnFocusChanged(bool gained, int32_t reason) override;

  // TextModelListener.
  void OnContentSizeChanged() override { LayoutScrollbars(); }
  void OnTextChanging() override { changed_since_focus_ = true; }
  void InvalidateRect(const PixelRect& rect) override;
  void OnSelectionChanged() override { InvalidateAll(); }
  TextLayoutParams* GetLayoutParams() override;
  void SetDirection(int32_t direction) override { SetRightToLeft(direction == 1); }

  int32_t GetTextLength(bool hard_wrap) { return model_ != nullptr ? model_->GetTextLength(hard_wrap) : 0; }
  int32_t CopyText(uni_char* buffer, int32_t count, int32_t skip, bool hard_wrap);
  [[nodiscard]] Status GetWrappedText(UniString* out, bool hard_wrap);
  bool IsEmpty() const;
  // Null does nothing.
  [[nodiscard]] Status InsertText(const uni_char* text, bool record_undo);
  void SelectAllQuiet();
  void SetWrap(bool wrap);
  bool GetWrap() const { return wrap_; }
  void SetScrollbarMode(int32_t mode);
  void SetLineHeight(int32_t pixels);
  int32_t GetLineHeight();
  int32_t GetHeightOverflow();
  void SetScrollbarColors(const WidgetColors& colors);
  void MakeLabel();
  bool IsLabel() const { return label_mode_; }
  void GetContentRect(PixelRect* rect);
  void PaintText(uint32_t text_colour);
  // The content's top-left in widget coordinates; true when the vertical
  // bar is on the left.
  bool GetContentOrigin(int32_t* x, int32_t* y);
  void RequestRelayout(bool full);
  void LayoutScrollbars();

  [[nodiscard]] Status Copy();
  [[nodiscard]] Status CutSelection();
  [[nodiscard]] Status Paste();
  [[nodiscard]] Status ClearText();
  [[nodiscard]] Status Undo();
  [[nodiscard]] Status Redo();
  // origin 0 at the caret, 1 from the start, 2 from the end.
  bool FindText(const uni_char* pattern, int32_t length, bool forward, bool match_case, bool whole_word,
                int32_t origin, bool select);

  // The input method's composition, in text offsets.
  void StartComposition(ImeComposition* composition, int32_t kind);
  void UpdateComposition();
  void CommitComposition();
  void CancelComposition(bool remove);
  bool IsComposing() const { return composing_; }

  MultilineTextModel* Model() const { return model_.get(); }
  ScrollbarWidget* HorizontalScrollbar() const { return horizontal_; }
  ScrollbarWidget* VerticalScrollbar() const { return vertical_; }
  int32_t RememberedX() const { return remembered_x_; }
  bool IsCaretHidden() const { return caret_hidden_; }
  int32_t GetScrollbarMode() const { return scrollbar_mode_; }
  int32_t GetPointerSelectionMode() const { return pointer_mode_; }
  bool IsOverstrike() const { return overstrike_; }
  WidgetText& GhostText() { return ghost_text_; }

 private:
  friend void MultilineMenuCommand(int32_t command);
  class ScrollbarListener : public UiControlListener {
   public:
    explicit ScrollbarListener(MultilineEditWidget* owner) : owner_(owner) {}
    void OnScroll(UiControl* widget, int32_t old_value, int32_t new_value, bool by_user) override;

   private:
    MultilineEditWidget* owner_;
  };

  TextDrawingView* TextView();
  PortChildView* NativeInput();
  void PrepareFont();
  bool HandleEditAction(int32_t id, uni_char typed);
  bool HandleTyping(InputCommand* action);
  bool AnswerStateQuery(InputCommand* queried);
  void ConvertHex();
  void AfterUndoRedo();
  ContentPoint ToContent(WidgetPoint point);
  bool InContentArea(WidgetPoint point);
  void SelectWordsBetween(ContentPoint a, ContentPoint b);
  void TellChange();
  void RestartBlink();
  int32_t ScrollValue(ScrollbarWidget* bar) const { return bar != nullptr ? bar->GetIntValue() : 0; }
  void ReportIfFailed(Status status) {
    if (status == STATUS_NO_MEMORY) ReportNoMemory();
  }

  WidgetTextOwnerAdapter text_owner_{this};
  WidgetText ghost_text_;
  ContentPoint press_point_;
  int32_t remembered_x_ = 0;
  bool caret_hidden_ = false;
  bool label_mode_ = false;
  bool wrap_ = true;
  bool dragged_ = false;
  bool native_input_ = false;
  int32_t pointer_mode_ = 0;
  bool changed_since_focus_ = false;
  Own<MultilineTextModel> model_;
  ScrollbarWidget* horizontal_ = nullptr;
  ScrollbarWidget* vertical_ = nullptr;
  ScrollbarListener scrollbar_listener_{this};
  int64_t code_accumulator_ = 0;
  bool overstrike_ = false;
  int32_t batch_depth_ = 0;
  int32_t pending_relayout_ = 0;
  int32_t scrollbar_mode_ = 0;
  bool composing_ = false;
  int32_t composition_anchor_ = 0;
  ImeComposition* composition_ = nullptr;
  int32_t composition_kind_ = 0;
  bool in_focus_change_ = false;
};

// Runs command 0 (select all), 1 (copy) or 2 (paste) on the field that last
// opened the edit menu; nothing once that field has gone.
void MultilineMenuCommand(int32_t command);
// Takes text and answers it without any CR (text itself is freed); when
// memory runs out text comes back unchanged.
Own<uni_char[]> RemoveCarriageReturns(Own<uni_char[]> text);
// 59, 60, 65, 66, 75 to 78, 81, 82, 91, 92.
bool IsVerticalMoveAction(int32_t action);
