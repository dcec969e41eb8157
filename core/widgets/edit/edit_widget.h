// EditWidget: the single-line text field. It keeps one line of text with a
// caret and a selection, a maximum length, an optional set of allowed
// characters and an input mask, password mode with a short reveal of the
// last typed character, undo and redo, the clipboard, find, the caret blink,
// an input method's composition, a ghost text shown while the field is
// empty and the edit context menu of the host. Every change works on a copy, so
// running out of memory leaves text, caret, selection and undo as they were.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_string.h"
#include "core/widgets/base/ui_control.h"
#include "core/widgets/completion/input_completion.h"
#include "core/widgets/edit/undo_history.h"
#include "core/widgets/host/widget_host_callback.h"
#include "core/widgets/paint/widget_image.h"
#include "core/widgets/text/widget_text.h"
#include "core/widgets/text/widget_text_owner_adapter.h"

class ImeComposition;
class PortChildView;

class EditWidget : public UiControl {
 public:
  static constexpr int32_t DEFAULT_MAX_LENGTH = 65530;
  static constexpr int32_t BLINK_MS = 500;
  static constexpr int32_t REVEAL_TICKS = 2;
  static constexpr int32_t TEXT_CURSOR = 13;
  static constexpr int32_t COMPOSITION_REPLACES_ALL = 2;
  // Context-menu flag words.
  static constexpr intptr_t MENU_FLAGS = 0x8000;
  static constexpr intptr_t MENU_PASSWORD = 0x40;
  static constexpr intptr_t MENU_SELECTION = 8;
  static constexpr int32_t MENU_WORDS = 18;

  EditWidget();
  ~EditWidget() override;
  [[nodiscard]] static Status Create(Own<EditWidget>* out);

  int32_t GetKind() const override { return WIDGET_KIND_EDIT; }
  const char* GetShortcutSectionName() const override { return "Edit Widget"; }
  void SetReadOnly(bool read_only, int32_t extra = 0) override;
  bool HasSelection() override { return selection_start_ != selection_end_; }
  void ClearSelection() override;
  void SelectAll() override;
  void GetSelection(int32_t* start, int32_t* end) override;
  void SetSelection(int32_t start, int32_t end) override;
  int32_t GetCaretPosition() override { return caret_; }
  void SetCaretPosition(int32_t position) override;
  int32_t OnContextMenu(WidgetPoint point) override;
  void OnPointerDown(WidgetPoint point, int32_t button, int32_t click_count) override;
  void OnPointerMove(WidgetPoint point) override;
  void OnPointerUp(WidgetPoint point, int32_t button, int32_t click_count) override;
  void OnTimer() override;
  void OnFontChanged(bool font_changed, bool anything_changed) override;
  // The text cursor over the text area of a field that takes focus.
  void OnPointerEnter(WidgetPoint point) override;
  // The part metrics' size for a field; the text is measured again.
  void GetPreferredSize(int32_t* width, int32_t* height, int32_t columns, int32_t rows) override;
  void OnTeardown() override;
  void OnFocusChanged(bool gained, int32_t reason) override;
  // The field's input actions; a state query (150) answers for the action
  // it carries.
  bool HandleInputAction(InputCommand* action) override;
  // The host's own editor: it is given the field's text and description,
  // and hands back changes and the final text.
  void StartComposition(CompositionText* text, TextInputDescription* description) override;
  void UpdateComposition(CompositionText* text) override;
  void CommitComposition(CompositionText* text) override;
  // The input method's own composition, kept in the text between a start
  // and a commit or cancel; kind 2 composes the whole text. The composition
  // stays the input method's.
  void StartComposition(ImeComposition* composition, int32_t kind);
  void UpdateComposition();
  void CommitComposition();
  // remove: a composition in the text is taken out again.
  void CancelComposition(bool remove);
  bool IsComposing() const { return composing_; }
  // While the input method's window shows, the suggestions hide.
  void OnImeWindowChanged(bool shown, int32_t extra) override;
  int32_t GetCompositionAnchor() const { return composition_anchor_; }
  // The start of the composition (of its target clause when it has one), of
  // the text area's height and no width, on the screen.
  void GetCaretRectForIme(PixelRect* rect) override;
  void OnDocumentPositionChanged() override;
  // Keeps the caret inside the text area by scrolling the text sideways.
  void ScrollToCaret(int32_t scroll_document) override;
  void OnResized(int32_t /*width*/, int32_t /*height*/) override { ScrollToCaret(0); }
  // The field's frame from the painters, then its text (masked in
  // password mode) scrolled sideways and centred in the height.
  void PaintContent(ControlPainterSet* painters, const PixelRect& rect) override;
  // The text in the content rectangle (widget coordinates) with the
  // selection and, while focused and editable in its blink phase, the caret;
  // with ghost, the hint text in its place.
  void PaintText(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour,
                 bool ghost = false);
  // The hint shown while the field is empty and unfocused.
  [[nodiscard]] Status SetGhostText(const uni_char* text);
  const uni_char* GetGhostText() const { return ghost_text_.GetText(); }
  // Whether painting now shows the ghost text.
  bool ShowsGhostText();
  int32_t GetHorizontalScroll() const { return scroll_; }
  Status SetText(const uni_char* text) override { return ReplaceText(text, false); }
  Status GetText(UniString* text) override { return text->Set(text_.GetText()); }

  int32_t GetTextLength() const { return text_.Length(); }
  const uni_char* Text() const { return text_.GetText(); }
  // At most count characters from start (fewer where the text ends), then a
  // terminator: buffer holds count + 1. Answers the characters copied.
  int32_t CopyText(uni_char* buffer, int32_t count, int32_t start) const;
  // SetText, then the listener hears of the change when it took.
  [[nodiscard]] Status SetTextNotify(const uni_char* text);
  // As typed text is inserted (over the selection); null does nothing.
  [[nodiscard]] Status InsertTextAndRepaint(const uni_char* text);
  // The whole text selected without telling the listener.
  void SelectAllQuiet() { SetSelection(0, GetTextLength()); }
  // Read-only, out of the focus order and drawn without a frame.
  void MakeLabel();
  bool IsLabel() const { return label_; }
  void ResetScroll() { scroll_ = 0; }
  // Drawn at the start of the field, fitted to its height and half its
  // width; the text starts 4 pixels after it.
  void SetFieldIcon(Own<WidgetImage> icon);
  WidgetImage* GetFieldIcon() const { return field_icon_.get(); }
  // -1 for a masked field and a text of another length or with other
  // characters where the mask's are fixed.
  [[nodiscard]] Status ReplaceText(const uni_char* text, bool quiet);
  // Typing, pasting and conversions: replaces the selection, then inserts
  // the first line of text cut to the maximum length and allowed set.
  [[nodiscard]] Status InsertText(const uni_char* text, bool no_merge);
  // Delete (+1) or Backspace (-1) of a selection or count characters.
  [[nodiscard]] Status DeleteCharacters(int32_t direction, int32_t count);
  [[nodiscard]] Status Undo(bool quiet);
  [[nodiscard]] Status Redo();
  [[nodiscard]] Status CopySelection();
  [[nodiscard]] Status CutSelection();
  [[nodiscard]] Status Paste();
  [[nodiscard]] Status ClearText();
  // Replaces the hexadecimal digits before the caret by their character.
  [[nodiscard]] Status ConvertHexBeforeCaret();
  // Runs the field's own action from its parent with the text as its data
  // (not for "Search"); without one the listener hears of a change. True
  // when there was an action.
  virtual bool RunAction();
  bool FindText(const uni_char* pattern, int32_t length, bool forward, bool match_case,
                bool whole_word, int32_t origin, bool select);

  void SetMaxLength(int32_t length) { max_length_ = length < 0 ? 0 : length; }
  int32_t GetMaxLength() const { return max_length_; }
  void SetPasswordMode(bool on) {
    password_ = on;
    text_.SetMasked(on);
    if (on) two_step_clicks_ = true;
  }
  // The character index under x (widget coordinates).
  int32_t HitTest(int32_t x);
  int32_t GetPointerSelectionMode() const { return pointer_mode_; }
  bool IsPasswordMode() const { return password_; }
  [[nodiscard]] Status SetMask(const uni_char* mask);
  const uni_char* GetMask() const { return mask_.CStr(); }
  [[nodiscard]] Status SetAllowedCharacters(const char* allowed);
  // The character before the caret shows in clear for a while after typing.
  int32_t RevealedIndex() const { return text_.RevealedIndex(); }
  bool IsCaretHidden() const { return caret_hidden_; }
  bool ChangedSinceFocus() const { return changed_since_focus_; }
  UndoHistory& History() { return history_; }
  // The suggestions offered while typing; the owner sets their mode.
  InputCompletion* GetAutocompletion() { return &autocompletion_; }

 private:
  friend void EditMenuCommand(int32_t command);

  bool HasMask() const { return mask_.Length() > 0; }
  bool SameText(const uni_char* text) const {
    return std::u16string_view(text_.GetText()) == std::u16string_view(text);
  }
  bool AnswerStateQuery(InputCommand* queried);
  bool HandleTyping(InputCommand* action);
  // The editing and caret actions, then the common after-steps.
  bool HandleEditAction(int32_t id, uni_char typed);
  bool MoveCaretFor(int32_t id, int32_t* caret);
  PortChildView* NativeInput();
  void EndNativeInput();
  [[nodiscard]] Status TakeHostText(CompositionText* text);
  void HideReveal();
  void TellChange();
  // Puts the mask's own characters back over [start, end) of text.
  void RestoreMask(UniString* text, int32_t start, int32_t end) const;
  [[nodiscard]] Status RemoveSelectionInto(UniString* work, bool record);
  void InvalidateCaret();
  // The caret's x and the text's width, moved by what changed since they
  // were last measured; false without a measure.
  bool Measure(int32_t* caret_x, int32_t* text_width);
  void MeasuredInsertion(int32_t at, const uni_char* text, int32_t count);
  void ForgetMeasures();
  void UpdateCompositionText();
  // An edit other than the composition's own leaves what it composed as
  // typed text, so that no later update takes that edit back.
  void SettleComposition();
  // Drops the composition's highlight and lets go of the composition.
  void DetachComposition();
  // The text area in widget coordinates.
  void GetTextArea(PixelRect* area);
  // Draws the icon at the start of content and takes its room from it.
  void PaintFieldIcon(PixelRect* content);

  UndoHistory history_;
  // Both texts measure with this widget's font and view.
  WidgetTextOwnerAdapter text_owner_{this};
  WidgetText text_;
  WidgetText ghost_text_;
  InputCompletion autocompletion_;
  Own<WidgetImage> field_icon_;
  // The icon's width and the gap after it, as last painted.
  int32_t icon_width_ = 0;
  ImeComposition* composition_ = nullptr;
  int32_t composition_kind_ = 0;
  // Where the composition starts; follows the caret while none runs.
  int32_t composition_anchor_ = 0;
  // The composition's highlight and target clause in text indexes.
  int32_t composed_start_ = 0;
  int32_t composed_length_ = 0;
  int32_t clause_start_ = 0;
  int32_t clause_length_ = 0;
  bool composing_ = false;
  bool label_ = false;
  // Set while the composition changes the text itself.
  bool composition_edit_ = false;
  UniString mask_;
  UniString allowed_;
  int32_t caret_ = 0;
  int32_t selection_start_ = 0;
  int32_t selection_end_ = 0;
  int32_t max_length_ = DEFAULT_MAX_LENGTH;
  int32_t reveal_ticks_ = 0;
  int32_t scroll_ = 0;
  // Null when the text changed other than by an insertion in place.
  WidgetTextMeasure* measured_by_ = nullptr;
  int32_t measured_caret_ = 0;
  int32_t measured_caret_x_ = 0;
  int32_t measured_width_ = 0;
  bool password_ = false;
  bool caret_hidden_ = false;
  bool changed_since_focus_ = false;
  bool notifications_suppressed_ = false;
  bool overstrike_ = false;
  bool native_input_ = false;
  bool two_step_clicks_ = false;
  bool select_all_on_press_ = false;
  bool focused_before_press_ = false;
  // 0 none, 1 dragging by characters, 2 by words, 3 all selected by the press.
  int32_t pointer_mode_ = 0;
  int32_t press_index_ = 0;
  // Decimal code typed as Alt plus digits; saturates past the last code.
  int64_t code_accumulator_ = 0;
};

// Runs command 0 (select all), 1 (copy) or 2 (paste) on the field that last
// opened the edit menu; nothing once that field has gone.
void EditMenuCommand(int32_t command);
