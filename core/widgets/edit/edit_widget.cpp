/*
 * Runs a single-line text field: key actions, pointer presses, clipboard text and input method
 * compositions become edits of one stored text, which is then scrolled and painted. Typed
 * characters go from HandleInputAction through HandleTyping and HandleEditAction to InsertText,
 * while deleting keys end in DeleteCharacters; both write undo records unless a mask is set.
 * Caret, selection and scroll offset are shared state, so code that swaps the text must also bring
 * these into range and call ForgetMeasures, or cached widths describe the old text. InsertText
 * does not tell the listener; its callers do so through TellChange.
 */
#include "core/widgets/edit/edit_widget.h"

#include <algorithm>

#include "core/port/port_child_view.h"
#include "core/port/port_clipboard.h"
#include "core/port/text_input_proxy.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_router.h"
#include "core/widgets/base/widget_binding.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/edit/edit_action_ids.h"
#include "core/widgets/edit/edit_menu.h"
#include "core/widgets/edit/edit_text_rules.h"
#include "core/widgets/host/widget_host_callback.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/list/list_widget.h"
#include "core/widgets/paint/widget_metrics.h"
#include "core/widgets/paint/widget_painter.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/paint/widget_view_skin_canvas.h"
#include "core/widgets/skin/skin_color.h"
#include "core/widgets/text/text_drawing_view.h"
#include "core/widgets/text/widget_text.h"
#include "core/widgets/text/widget_text_owner_adapter.h"

using namespace edit_action;

namespace {
// The field the host's edit menu acts on; cleared when that field goes.
EditWidget* g_menu_target = nullptr;

// Null while no module exists, so callers test the result before use.
PortClipboard* Clipboard() {
  WidgetsModule* module = WidgetsModule::Current();
  return module != nullptr ? module->GetClipboard() : nullptr;
}
}  // namespace

EditWidget::EditWidget() {
  text_.SetOwner(&text_owner_);
  ghost_text_.SetOwner(&text_owner_);
  autocompletion_.Init(this);
  SetFlag(FLAG_FOCUSABLE, true);
  SetTracksDocumentPosition(true);
  SetInsets(1, 0, 1, 0);
  SetImageFlag(true);
  // A constructor cannot return a Status, so a failure here is kept in construction_status_.
  if (GetSkinImage()->SetSkin("Edit Skin", 0, 0, nullptr).IsError())
    construction_status_ = STATUS_NO_MEMORY;
}

// The menu target and the shared composition highlight are globals that may still point at this
// field or its composition; both must be let go before the memory is freed.
EditWidget::~EditWidget() {
  if (g_menu_target == this) g_menu_target = nullptr;
  DetachComposition();
}

Status EditWidget::Create(Own<EditWidget>* out) { return CreateWidget(out); }

// Here the view may still be reachable, so the host's editor can be told that input ended.
// composing_ is cleared as well, so that a later composition update does not undo a record on the
// strength of an old one.
void EditWidget::OnTeardown() {
  if (g_menu_target == this) g_menu_target = nullptr;
  autocompletion_.Close(false);
  DetachComposition();
  composing_ = false;
  EndNativeInput();
}

// A field that becomes read-only while it has the host's editor open gives that editor up at once,
// since no further text will be accepted from it.
void EditWidget::SetReadOnly(bool read_only, int32_t extra) {
  UiControl::SetReadOnly(read_only, extra);
  if (read_only) EndNativeInput();
}

// Walks from the view to its node to the child view. A missing link gives null, which is normal
// for a field that is not attached to a view.
PortChildView* EditWidget::NativeInput() {
  WidgetView* view = GetView();
  WidgetViewNode* node = view != nullptr ? view->GetViewNode() : nullptr;
  return node != nullptr ? node->GetChildView() : nullptr;
}

// Mode 2 (no text input) and teardown end the host's editor with no fields.
void EditWidget::EndNativeInput() {
  if (!native_input_) return;
  // Cleared before the call, so that a nested call to this method returns at the first test and
  // the host is told once.
  native_input_ = false;
  if (PortChildView* child = NativeInput()) child->EndTextInput(nullptr, nullptr);
}

// The host places its editor by screen position, so it has to hear of a move, but there is nothing
// to update unless an input session is open.
void EditWidget::OnDocumentPositionChanged() {
  if (!native_input_) return;
  if (PortChildView* child = NativeInput()) (void)child->UpdateTextInputRect();
}

// Gives the host a copy of the field's state to edit: text, caret, selection, place and limits.
// What the host makes of it comes back through UpdateComposition and CommitComposition, which both
// use TakeHostText.
void EditWidget::StartComposition(CompositionText* text, TextInputDescription* description) {
  *description = TextInputDescription{};
  if (text->SetText(text_.GetText()).IsError()) ReportNoMemory();
  text->SetCaret(caret_);
  int32_t start = 0, end = 0;
  GetSelection(&start, &end);
  // The host takes a start and a length, not two ends. With nothing selected GetSelection gives 0
  // and 0, so the host sees an empty selection at 0 while the caret is passed separately.
  text->SetSelection(start, end - start);
  PixelRect rect;
  GetRect(&rect, true);
  WidgetPoint at;
  GetDocumentPosition(&at);
  PixelRect doc{at.x, at.y, rect.width, rect.height};
  // With a view the rectangle is scaled to screen coordinates; without one the document
  // coordinates are passed on as they are.
  if (GetView() != nullptr) {
    GetView()->ScaleRectToScreen(&description->rect, doc);
  } else {
    description->rect = doc;
  }
  description->mode = password_ ? TextInputDescription::MODE_PASSWORD : 0;
  description->widget = this;
  description->widgetKind = WIDGET_KIND_EDIT;
  description->maxLength = max_length_;
}

// The host's text, cut to the first line and the maximum length.
Status EditWidget::TakeHostText(CompositionText* text) {
  const uni_char* given = text->GetText();
  int32_t count = 0;
  while (given[count] != 0 && given[count] != u'\r' && given[count] != u'\n') ++count;
  // A masked field is not cut here, because ReplaceText accepts nothing but text of exactly the
  // mask's length and checks that itself.
  if (!HasMask()) count = std::min(count, max_length_);
  UniString cut;
  RETURN_IF_ERROR(cut.Set(given, count));
  // Equal text skips ReplaceText, which would throw away the undo history. This way a host update
  // that moves just the caret or the selection keeps the history.
  if (!SameText(cut.CStr())) {
    const bool suppressed = notifications_suppressed_;
    notifications_suppressed_ = true;
    const Status status = ReplaceText(cut.CStr(), true);
    notifications_suppressed_ = suppressed;
    // The old suppression state is put back before this return, so a failure cannot leave the
    // field silent.
    RETURN_IF_ERROR(status);
    changed_since_focus_ = true;
  }
  // Set after ReplaceText, which moves the caret to the end and drops the selection. The host's
  // numbers refer to its uncut text, so they are clamped to what was kept.
  caret_ = std::clamp(text->caret, 0, text_.Length());
  const int32_t start = std::clamp(text->selectionStart, 0, text_.Length());
  // A negative length selects to the end of the text. Otherwise the end is clamped: with 5
  // characters kept, start 2 and length 10 give 12, which becomes 5.
  const int32_t end = text->selectionLength < 0
                          ? text_.Length()
                          : std::clamp(start + text->selectionLength, start, text_.Length());
  selection_start_ = start;
  selection_end_ = end;
  InvalidateAll();
  return STATUS_OK;
}

void EditWidget::UpdateComposition(CompositionText* text) {
  if (IsReadOnly()) return;
  if (TakeHostText(text).IsError()) ReportNoMemory();
}

void EditWidget::CommitComposition(CompositionText* text) {
  if (IsReadOnly()) return;
  // Compared before the text is taken over, because afterwards the two would agree and the change
  // would go untold.
  const bool changed = !SameText(text->GetText());
  if (TakeHostText(text).IsError()) {
    ReportNoMemory();
    return;
  }
  if (changed) TellChange();
}

// ---- the input method's composition ----

void EditWidget::StartComposition(ImeComposition* composition, int32_t kind) {
  if (IsReadOnly() || composition == nullptr) return;
  // A composition still in the text stays there as typed.
  SettleComposition();
  // The anchor is where composed text goes in. UpdateCompositionText removes the previous version
  // and inserts the next at this index.
  composition_anchor_ = caret_;
  // This kind edits the whole field: the input method receives the present text to start from, and
  // its result will stand at index 0.
  if (kind == COMPOSITION_REPLACES_ALL) {
    if (composition->SetText(text_.GetText(), text_.Length()).IsError()) ReportNoMemory();
    composition_anchor_ = 0;
  }
  composition_kind_ = kind;
  composition_ = composition;
  composed_start_ = clause_start_ = composition_anchor_;
  composed_length_ = clause_length_ = 0;
  InvalidateAll();
}

// The flag tells SettleComposition that the Undo and InsertText calls made inside belong to the
// composition; without it they would end the composition they are updating. The outer value is
// restored, not false, because CommitComposition calls this with the flag already set.
void EditWidget::UpdateComposition() {
  if (composition_ == nullptr) return;
  const bool outer = composition_edit_;
  composition_edit_ = true;
  UpdateCompositionText();
  composition_edit_ = outer;
}

// Replaces the previous composed text with the current one by undoing one history record and
// inserting again. This relies on InsertText writing exactly one insertion record for each update,
// which it does even for empty text while composing_ is set.
void EditWidget::UpdateCompositionText() {
  const bool was_composing = composing_;
  if (composing_) {
    if (Undo(true).IsError()) {
      ReportNoMemory();
      return;
    }
  } else {
    composition_anchor_ = caret_;
  }
  // Set before InsertText, which looks at it twice: to write a record even for empty text, and to
  // move the anchor to the start of a selection that the composition replaces.
  composing_ = true;
  changed_since_focus_ = true;
  if (composition_kind_ == COMPOSITION_REPLACES_ALL) {
    // Detached meanwhile, so the input method is not handed the text again.
    ImeComposition* attached = composition_;
    composition_ = nullptr;
    (void)SetText(u"");
    composition_ = attached;
    composition_anchor_ = 0;
  }
  composition_anchor_ = std::clamp(composition_anchor_, 0, text_.Length());
  caret_ = composition_anchor_;
  // Composed text obeys the maximum length too; what does not fit is left out of the field while
  // the input method keeps its full text.
  const int32_t room = std::max(0, max_length_ - text_.Length());
  const int32_t count = std::min(composition_->GetTextLength(), room);
  UniString part;
  Status status = part.Set(composition_->GetText(), count);
  // Recorded without merging, so that the Undo of the next update takes back this insertion and
  // not typing that came before it.
  if (status.IsOk()) status = InsertText(part.CStr(), true);
  if (status.IsError()) {
    // The last composition goes back in; failing that, none is in the text.
    const bool suppressed = notifications_suppressed_;
    // Redo tells the listener of a change, but putting back what was there a moment ago is not
    // one.
    notifications_suppressed_ = true;
    composing_ = was_composing && composition_kind_ != COMPOSITION_REPLACES_ALL && Redo().IsOk();
    notifications_suppressed_ = suppressed;
    if (!composing_) composed_length_ = clause_length_ = 0;
    ReportNoMemory();
    return;
  }
  // A mask may have taken fewer; the highlight and its target clause stay
  // within the text and what was inserted.
  composed_start_ = composition_anchor_;
  // Bounded by what is really in the text. For example, anchor 3 and count 5 in a text of 8 give
  // 5, and a target clause starting at 2 with length 4 is then cut to 3.
  composed_length_ = std::min(count, text_.Length() - composition_anchor_);
  const int32_t clause = std::clamp(composition_->GetTargetClauseStart(), 0, composed_length_);
  clause_start_ = composition_anchor_ + clause;
  clause_length_ = std::clamp(composition_->GetTargetClauseLength(), 0, composed_length_ - clause);
  caret_ = std::clamp(composition_anchor_ + std::clamp(composition_->GetCaret(), 0, count), 0,
                      text_.Length());
  caret_hidden_ = false;
  if (GetTimerPeriod() > 0) (void)StartTimer(BLINK_MS);
  ScrollToCaret(1);
  InvalidateAll();
}

// Inserts the final text by one last update and then makes it ordinary text. The composition
// object stays attached, so the input method can start the next one at the new anchor without
// another StartComposition.
void EditWidget::CommitComposition() {
  if (composition_ == nullptr) return;
  composition_edit_ = true;
  if (composition_kind_ == COMPOSITION_REPLACES_ALL && text_.Length() > 0) {
    // The selection makes DeleteCharacters remove the whole text whatever its direction and count
    // arguments say.
    SetSelection(0, text_.Length());
    (void)DeleteCharacters(1, 1);
  }
  UpdateComposition();
  composition_edit_ = false;
  // The deletion above tells the listener, whose code may have detached the composition, so the
  // pointer is tested again before use.
  if (composition_ == nullptr) return;
  caret_ = std::min(composition_anchor_ + composition_->GetTextLength(),
                    std::min(max_length_, text_.Length()));
  // The next composed text goes in behind the committed one. With composing_ false the next update
  // undoes nothing, so the committed text keeps its own undo record.
  composition_anchor_ = caret_;
  composed_length_ = clause_length_ = 0;
  composing_ = false;
  // Emptied because the object is used again; its old text, caret and clause must not show up in
  // the next composition.
  composition_->FreeText();
  composition_->SetCaret(0);
  composition_->SetTargetClause(0, 0);
  TellChange();
  InvalidateAll();
}

// With remove set, the composed text is undone and the caret returns to the anchor. Otherwise the
// text stays as if typed, and the autocompletion gets an event with an action id of 0. In both
// cases the composition is detached afterwards.
void EditWidget::CancelComposition(bool remove) {
  if (remove && composing_) {
    // Lets Undo pass SettleComposition without clearing composing_ halfway through the removal.
    composition_edit_ = true;
    (void)Undo(true);
    composition_edit_ = false;
    caret_ = std::clamp(composition_anchor_, 0, text_.Length());
  } else if (!remove) {
    InputCommand none(0, 0);
    (void)autocompletion_.OnEditEvent(&none, false);
  }
  composing_ = false;
  DetachComposition();
  InvalidateAll();
}

// The suggestion popup gives way while the input method's own window is shown and comes back when
// that window goes.
void EditWidget::OnImeWindowChanged(bool shown, int32_t /*extra*/) {
  if (FormPopupWindow* popup = autocompletion_.GetPopup()) popup->ShowAt(!shown, nullptr);
}

// Turns composed text into plain text when some other edit arrives. The text-changing methods call
// this first; otherwise the next composition update would undo that edit instead of its own
// insertion. The composition stays attached and goes on at the caret.
void EditWidget::SettleComposition() {
  if (!composing_ || composition_edit_) return;
  composing_ = false;
  composed_length_ = clause_length_ = 0;
}

// The shared highlight is reset just when it refers to this field's composition, because it may by
// now belong to another field.
void EditWidget::DetachComposition() {
  CompositionHighlight* shared = CompositionHighlight::Shared();
  if (composition_ != nullptr && shared->composition == composition_)
    *shared = CompositionHighlight{};
  composition_ = nullptr;
  composed_length_ = clause_length_ = 0;
}

void EditWidget::GetTextArea(PixelRect* area) {
  GetBounds(area);
  // The frame's paddings as the painters draw them, so that hits and the
  // caret land on the text painted.
  auto* set = dynamic_cast<WidgetPainterSet*>(GetPainterSet());
  // The metrics come from the painter set. With another kind of painter set, or none, the area is
  // reduced by the icon and the insets alone.
  if (WidgetMetrics* metrics = set != nullptr ? set->GetMetrics(this) : nullptr) {
    metrics->InsetContent(this, WIDGET_KIND_EDIT, area);
  }
  // icon_width_ is the value left by the last PaintFieldIcon, so hits follow the icon as it was
  // last painted.
  area->x += icon_width_;
  area->width -= icon_width_;
  ShrinkByInsets(area);
}

// Gives the input method the place for its window, in screen coordinates when there is a view: the
// start of the target clause, or the anchor when there is no clause. The rectangle has no width,
// just the height of the text area.
void EditWidget::GetCaretRectForIme(PixelRect* rect) {
  // Brings the field's rectangle up to date first, since GetDocumentPosition below depends on
  // where the field is.
  if (WidgetBinding* binding = GetBinding(true)) binding->UpdateWidgetRect();
  PixelRect area;
  GetTextArea(&area);
  const int32_t at =
      std::clamp(clause_length_ > 0 ? clause_start_ : composition_anchor_, 0, text_.Length());
  WidgetsModule* module = WidgetsModule::Current();
  WidgetTextMeasure* measure = module != nullptr ? module->GetTextMeasure() : nullptr;
  const int32_t caret_x = measure != nullptr ? measure->MeasureText(text_.GetDisplayText(), at) : 0;
  WidgetPoint origin;
  GetDocumentPosition(&origin);
  const PixelRect doc{origin.x + area.x + caret_x - scroll_, origin.y + area.y, 0, area.height};
  if (GetView() != nullptr) {
    GetView()->ScaleRectToScreen(rect, doc);
  } else {
    *rect = doc;
  }
}

// ---- the host's editor ----

void EditWidget::TellChange() {
  if (!notifications_suppressed_ && GetListener() != nullptr) GetListener()->OnChange(this, 0);
}

void EditWidget::HideReveal() {
  if (text_.RevealedIndex() >= 0) {
    InvalidateAll();
    text_.HideRevealedChar();
  }
  reveal_ticks_ = 0;
}

// Copies at most count units and adds a terminating zero, so buffer needs room for count + 1.
// Start is clamped to the text: with 5 characters, start 3 and count 10, two are copied and 2 is
// returned.
int32_t EditWidget::CopyText(uni_char* buffer, int32_t count, int32_t start) const {
  const int32_t from = std::clamp(start, 0, text_.Length());
  const int32_t copied = std::clamp(text_.Length() - from, 0, std::max(count, 0));
  std::char_traits<uni_char>::copy(buffer, text_.GetText() + from, static_cast<size_t>(copied));
  buffer[copied] = 0;
  return copied;
}

// Tells the listener even when the text was the same already, and does not look at
// notifications_suppressed_.
Status EditWidget::SetTextNotify(const uni_char* text) {
  RETURN_IF_ERROR(SetText(text));
  if (GetListener() != nullptr) GetListener()->OnChange(this, 0);
  return STATUS_OK;
}

Status EditWidget::InsertTextAndRepaint(const uni_char* text) {
  if (text == nullptr) return STATUS_OK;
  const Status status = InsertText(text, false);
  InvalidateAll();
  return status;
}

void EditWidget::SetFieldIcon(Own<WidgetImage> icon) {
  field_icon_ = std::move(icon);
  // Without an icon its room is given back at once; a new icon gets its width when it is next
  // painted.
  if (field_icon_ == nullptr) icon_width_ = 0;
  InvalidateAll();
}

void EditWidget::MakeLabel() {
  // Read-only comes first because it also ends an open input session, which a label cannot use.
  SetReadOnly(true);
  SetFlag(FLAG_FOCUSABLE, false);
  label_ = true;
  // A label has no frame.
  (void)GetSkinImage()->SetSkin(nullptr, 0, 0, nullptr);
  InvalidateAll();
}

// ---- selection and caret ----

void EditWidget::ClearSelection() {
  selection_start_ = selection_end_ = 0;
  InvalidateAll();
}

void EditWidget::SelectAll() {
  SetSelection(0, GetTextLength());
  // An empty field has nothing selected, so no selection change is told.
  if (HasSelection() && GetListener() != nullptr) GetListener()->OnSelectionChanged(this);
}

// Gives the ends in ascending order whatever order they are stored in, and 0 and 0 when nothing is
// selected. Callers must therefore use caret_, not start, as the insertion point of an empty
// selection.
void EditWidget::GetSelection(int32_t* start, int32_t* end) {
  if (!HasSelection()) {
    *start = *end = 0;
    return;
  }
  *start = std::min(selection_start_, selection_end_);
  *end = std::max(selection_start_, selection_end_);
}

// Clamps the range to the text; a start beyond the end is pulled back to the end. Selecting does
// not tell the listener, which is left to the caller.
void EditWidget::SetSelection(int32_t start, int32_t end) {
  const int32_t length = GetTextLength();
  const int32_t given_start = start;
  start = std::max(start, 0);
  end = std::min(end, length);
  if (start > end) start = end;
  selection_start_ = start;
  selection_end_ = end;
  // A range that starts at the caret leaves the caret there, which overstrike typing relies on.
  // Any other range moves it to the end, or to 0 when the range is empty, so use SetCaretPosition
  // to place the caret alone.
  if (given_start != caret_) {
    caret_ = start != end ? end : 0;
    InvalidateAll();
  }
}

void EditWidget::SetCaretPosition(int32_t position) {
  caret_ = std::clamp(position, 0, GetTextLength());
}

// ---- changing the text ----

void EditWidget::RestoreMask(UniString* text, int32_t start, int32_t end) const {
  uni_char* data = const_cast<uni_char*>(text->CStr());
  const uni_char* mask = mask_.CStr();
  const int32_t limit = std::min(end, std::min(text->Length(), mask_.Length()));
  for (int32_t i = std::max(start, 0); i < limit; ++i) data[i] = mask[i];
}

// Removes the selection from a working copy and leaves the field itself alone, so the caller can
// still give up. With record set the removal is put in the history first, and the caller must drop
// that record if a later step of its own fails.
Status EditWidget::RemoveSelectionInto(UniString* work, bool record) {
  int32_t start = 0, end = 0;
  GetSelection(&start, &end);
  if (HasMask()) {
    // Editable positions inside the selection become blanks again.
    uni_char* data = const_cast<uni_char*>(work->CStr());
    const uni_char* mask = mask_.CStr();
    for (int32_t i = start; i < end && i < work->Length() && i < mask_.Length(); ++i) {
      // A blank in the mask marks an editable position. Fixed characters are skipped, and neither
      // the length nor the history changes.
      if (mask[i] == u' ') data[i] = u' ';
    }
    return STATUS_OK;
  }
  if (record)
    RETURN_IF_ERROR(history_.RecordReplacement(caret_, start, end, text_.GetText() + start));
  UniString shorter;
  Status status = shorter.Set(work->CStr(), start);
  if (status.IsOk()) status = shorter.Append(work->CStr() + end);
  if (status.IsError()) {
    // Without this the history would hold a removal that did not take place, and Undo would insert
    // the text a second time.
    if (record) history_.DropLast();
    return status;
  }
  *work = std::move(shorter);
  return STATUS_OK;
}

// Replaces the selection, or inserts at the caret, and changes either everything or nothing: work
// that can fail comes before the field's own state is touched, or is reversed. It neither tests
// the read-only state nor tells the listener. A replaced selection leaves two history records, the
// removal and the insertion.
Status EditWidget::InsertText(const uni_char* text, bool no_merge) {
  SettleComposition();
  if (text == nullptr) return STATUS_OK;
  // Plain typing inserts in place, undone if its record fails; a selection
  // or a mask works on a copy.
  const bool in_place = !HasSelection() && !HasMask();
  UniString copy;
  if (!in_place) RETURN_IF_ERROR(copy.Set(text_.GetText()));
  int32_t caret = caret_;
  bool removed = false;
  if (HasSelection()) {
    int32_t start = 0, end = 0;
    GetSelection(&start, &end);
    RETURN_IF_ERROR(RemoveSelectionInto(&copy, true));
    removed = !HasMask();
    caret = start;
    // The composed text will stand where the selection began, so the next update must start from
    // there.
    if (composing_) composition_anchor_ = start;
  }
  // The common way out before the field has changed: the removal record is dropped and the copy is
  // discarded, so text, caret and selection are as they were.
  auto give_up = [&](Status status) {
    if (removed) history_.DropLast();
    if (status.IsError()) ReportNoMemory();
    return status;
  };

  // The first line only, then the allowed characters, then the room left.
  int32_t count = 0;
  while (text[count] != 0 && text[count] != u'\r' && text[count] != u'\n') ++count;
  if (allowed_.Length() > 0) {
    int32_t kept = 0;
    // Stops at the first character that is not allowed instead of skipping it: with the digits
    // allowed, "12a3" inserts "12". Characters from 0x80 up fail the test even if they are in the
    // set.
    while (kept < count && text[kept] < 0x80 &&
           std::char_traits<uni_char>::find(allowed_.CStr(), allowed_.Length(), text[kept]) !=
               nullptr) {
      ++kept;
    }
    count = kept;
  }
  const int32_t length = in_place ? text_.Length() : copy.Length();
  // Measured against the copy when there is one, so the room freed by a replaced selection counts.
  // A mask needs no such limit, as its template already fixes the length.
  if (!HasMask()) count = std::min(count, std::max(0, max_length_ - length));

  int32_t advance = count;
  if (count > 0 && HasMask()) {
    uni_char* data = const_cast<uni_char*>(copy.CStr());
    const uni_char* mask = mask_.CStr();
    int32_t at = caret;
    int32_t filled = 0;
    // Fills blanks of the mask and steps over fixed characters. With two blanks, a dot and two
    // blanks, typing "123" at 0 writes to 0, 1 and 3 and leaves the caret at 4, so the advance is
    // 4, not 3.
    for (; filled < count; ++filled) {
      while (at < copy.Length() && at < mask_.Length() && mask[at] != u' ') ++at;
      if (at >= copy.Length() || at >= mask_.Length()) break;
      data[at++] = text[filled];
    }
    // No room for the whole insertion in the template: nothing changes.
    if (filled < count) return give_up(STATUS_OK);
    advance = at - caret;
  } else if (count > 0) {
    const Status inserted =
        in_place ? text_.InsertText(caret, text, count) : copy.Insert(caret, text, count);
    if (inserted.IsError()) return give_up(inserted);
  }
  // A composition's next update takes back one record, even an empty one.
  const bool records = !HasMask() && (count > 0 || composing_);
  // Nothing to insert means nothing happens at all; even a selection stays, since its removal was
  // made in the copy alone.
  if (count == 0 && !records) return give_up(STATUS_OK);
  // The shown copy is made before the record, so that taking the text
  // cannot fail once the history has changed.
  UniString shown;
  if (!in_place) {
    if (Status status = text_.PrepareText(copy, &shown); status.IsError()) return give_up(status);
  }
  if (records) {
    // The empty record is marked against merging, as it has to remain one step of its own for the
    // next update to undo.
    const Status status = count > 0 ? history_.RecordInsertion(caret, text, no_merge, count)
                                    : history_.RecordInsertion(caret, u"", true, 0);
    if (status.IsError()) {
      // In place the text changed before the record was made, so a failed record means taking the
      // characters out again.
      if (in_place) text_.DeleteText(caret, count);
      return give_up(status);
    }
  }
  // An insertion in place can extend the cached widths by the new characters alone. After a copy
  // was taken over, characters may have gone as well, so the widths are measured anew.
  if (in_place) {
    MeasuredInsertion(caret, text, count);
  } else {
    text_.TakeText(&copy, &shown);
    ForgetMeasures();
  }
  selection_start_ = selection_end_ = 0;
  if (count == 0) {
    caret_ = std::clamp(caret, 0, text_.Length());
    return STATUS_OK;
  }
  caret_ = std::clamp(caret + advance, 0, text_.Length());
  if (password_) {
    // The character at this position is shown for a moment; OnTimer counts reveal_ticks_ down and
    // hides it again.
    text_.RevealChar(caret_);
    reveal_ticks_ = REVEAL_TICKS;
  }
  changed_since_focus_ = true;
  InvalidateAll();
  return STATUS_OK;
}

// Sets the whole text. Equal text returns early and keeps caret, selection and history. The
// read-only state is not looked at, so code can fill a field the user cannot edit.
Status EditWidget::ReplaceText(const uni_char* text, bool quiet) {
  SettleComposition();
  if (text == nullptr) text = u"";
  if (SameText(text)) return STATUS_OK;
  if (HasMask()) {
    // A masked field keeps its template: same length, fixed characters kept.
    if (std::char_traits<uni_char>::length(text) != static_cast<size_t>(mask_.Length()))
      return STATUS_ERROR;
    const uni_char* mask = mask_.CStr();
    for (int32_t i = 0; i < mask_.Length(); ++i) {
      if (mask[i] != u' ' && text[i] != mask[i]) return STATUS_ERROR;
    }
  }
  UniString copy;
  Status status = copy.Set(text);
  if (status.IsOk()) status = text_.TakeText(&copy);
  if (status.IsError()) {
    ReportNoMemory();
    return status;
  }
  // Old records hold positions in the old text, and undoing them in the new one would cut at the
  // wrong places.
  if (!HasMask()) history_.Clear(true, true);
  ForgetMeasures();
  selection_start_ = selection_end_ = 0;
  caret_ = text_.Length();
  scroll_ = 0;
  InvalidateAll();
  // Form fields are not told here, and quiet callers tell the change themselves where it is due.
  if (!IsFormWidget() && !quiet) TellChange();
  return STATUS_OK;
}

// The mask doubles as the first text: its blanks are the places to fill, its other characters are
// fixed. A null or empty mask removes the old one and leaves the field empty.
Status EditWidget::SetMask(const uni_char* mask) {
  SettleComposition();
  if (mask == nullptr) mask = u"";
  if (mask_.Compare(mask) == 0) return STATUS_OK;
  UniString new_mask, new_text;
  RETURN_IF_ERROR(new_mask.Set(mask));
  RETURN_IF_ERROR(new_text.Set(mask));
  // The last step that can fail, so mask_ is replaced after it; text and mask thus change together
  // or not at all.
  RETURN_IF_ERROR(text_.TakeText(&new_text));
  mask_ = std::move(new_mask);
  ForgetMeasures();
  history_.Clear(true, true);
  selection_start_ = selection_end_ = 0;
  caret_ = 0;
  InvalidateAll();
  return STATUS_OK;
}

// An empty or null set switches the filter off. The copy is built first, so a failure keeps the
// old set.
Status EditWidget::SetAllowedCharacters(const char* allowed) {
  UniString copy;
  RETURN_IF_ERROR(copy.SetFrom8(allowed != nullptr ? allowed : ""));
  allowed_ = std::move(copy);
  return STATUS_OK;
}

// Removes the selection if there is one, whatever direction and count are; otherwise at least one
// character after the caret (direction above 0) or before it. With the caret at 3, direction -1
// and count 2, the range is 1 to 3.
Status EditWidget::DeleteCharacters(int32_t direction, int32_t count) {
  SettleComposition();
  if (IsReadOnly()) return STATUS_OK;
  if (direction < 0) HideReveal();
  int32_t start = 0, end = 0;
  if (HasSelection()) {
    GetSelection(&start, &end);
  } else if (direction > 0) {
    start = caret_;
    end = std::min(GetTextLength(), caret_ + std::max(count, 1));
  } else {
    end = caret_;
    start = std::max(0, caret_ - std::max(count, 1));
  }
  // Deleting forward at the end or backward at 0 arrives here with an empty range, and then
  // neither a record nor a notification is made.
  if (start >= end) return STATUS_OK;
  if (HasMask()) {
    UniString work;
    RETURN_IF_ERROR(work.Set(text_.GetText()));
    RestoreMask(&work, start, end);
    RETURN_IF_ERROR(text_.TakeText(&work));
  } else {
    // Recorded before the deletion because the record copies the characters about to go, and
    // because a failure must leave the text whole.
    RETURN_IF_ERROR(history_.RecordReplacement(caret_, start, end, text_.GetText() + start));
    text_.DeleteText(start, end - start);
  }
  ForgetMeasures();
  caret_ = start;
  selection_start_ = selection_end_ = 0;
  changed_since_focus_ = true;
  InvalidateAll();
  TellChange();
  return STATUS_OK;
}

// Takes back one history record. Quiet is for the composition, whose own steps are no user
// changes. Masked fields write no records, so there is nothing to undo in them.
Status EditWidget::Undo(bool quiet) {
  SettleComposition();
  if (IsReadOnly() || HasMask() || !history_.CanUndo()) return STATUS_OK;
  UndoRecord* record = history_.LastUndo();
  UniString work;
  // An insertion is undone by joining what stands before and after it: "abcd" with "bc" recorded
  // at 1 gives "a" and "d". A removal is undone by inserting the recorded text at its lower end.
  if (record->IsInsertion()) {
    RETURN_IF_ERROR(work.Set(text_.GetText(), record->position));
    RETURN_IF_ERROR(work.Append(
        text_.GetText() + std::min(text_.Length(), record->position + record->text.Length())));
  } else {
    const int32_t at = std::min(record->start, record->end);
    RETURN_IF_ERROR(work.Set(text_.GetText()));
    RETURN_IF_ERROR(work.Insert(at, record->text.CStr()));
  }
  UniString shown;
  // All memory is obtained before MoveToRedo, so a failure leaves text and history matching each
  // other.
  RETURN_IF_ERROR(text_.PrepareText(work, &shown));
  history_.MoveToRedo();
  text_.TakeText(&work, &shown);
  ForgetMeasures();
  // The record is still read here, after it has moved to the redo side, so the history must keep
  // the same object alive.
  caret_ = std::clamp(record->position, 0, text_.Length());
  if (record->IsInsertion()) {
    selection_start_ = selection_end_ = 0;
  } else {
    // Text that comes back is selected, as it was removed as a range.
    selection_start_ = std::min(record->start, record->end);
    selection_end_ = std::max(record->start, record->end);
  }
  InvalidateAll();
  if (!quiet) TellChange();
  return STATUS_OK;
}

// The mirror of Undo: insertions are put in again with the caret behind them, removals are cut out
// with the caret at their start. It tells the listener, so internal callers must suppress
// notifications first.
Status EditWidget::Redo() {
  SettleComposition();
  if (IsReadOnly() || HasMask() || !history_.CanRedo()) return STATUS_OK;
  UndoRecord* record = history_.FirstRedo();
  UniString work;
  int32_t caret = 0;
  if (record->IsInsertion()) {
    RETURN_IF_ERROR(work.Set(text_.GetText()));
    RETURN_IF_ERROR(work.Insert(std::min(record->position, text_.Length()), record->text.CStr()));
    caret = record->position + record->text.Length();
  } else {
    const int32_t start = std::min(record->start, record->end);
    const int32_t end = std::min(std::max(record->start, record->end), text_.Length());
    RETURN_IF_ERROR(work.Set(text_.GetText(), start));
    RETURN_IF_ERROR(work.Append(text_.GetText() + end));
    caret = start;
  }
  UniString shown;
  // As in Undo, everything that can fail happens before the history moves.
  RETURN_IF_ERROR(text_.PrepareText(work, &shown));
  history_.MoveToUndo();
  text_.TakeText(&work, &shown);
  ForgetMeasures();
  caret_ = std::clamp(caret, 0, text_.Length());
  selection_start_ = selection_end_ = 0;
  InvalidateAll();
  TellChange();
  return STATUS_OK;
}

// ---- clipboard ----

Status EditWidget::CopySelection() {
  PortClipboard* clipboard = Clipboard();
  // A password is not put on the clipboard. That, an empty selection and a missing clipboard count
  // as success with nothing done.
  if (password_ || !HasSelection() || clipboard == nullptr) return STATUS_OK;
  int32_t start = 0, end = 0;
  GetSelection(&start, &end);
  UniString part;
  RETURN_IF_ERROR(part.Set(text_.GetText() + start, end - start));
  return clipboard->SetText(part.CStr());
}

Status EditWidget::CutSelection() {
  if (password_ || !HasSelection()) return STATUS_OK;
  // Copied before deleting, so that a failing clipboard does not cost the user the text. A
  // read-only field stops after the copy.
  RETURN_IF_ERROR(CopySelection());
  if (IsReadOnly()) return STATUS_OK;
  const bool suppressed = notifications_suppressed_;
  // A cut tells no change of its own.
  notifications_suppressed_ = true;
  // The count of 0 has no effect, since the selection decides what is deleted.
  const Status status = DeleteCharacters(1, 0);
  notifications_suppressed_ = suppressed;
  return status;
}

Status EditWidget::Paste() {
  PortClipboard* clipboard = Clipboard();
  if (IsReadOnly() || clipboard == nullptr || !clipboard->HasText()) return STATUS_OK;
  UniString text;
  RETURN_IF_ERROR(clipboard->GetText(&text));
  uni_char* data = const_cast<uni_char*>(text.CStr());
  // InsertText stops at the first line break, so breaks are turned into spaces to keep later
  // lines. A carriage return with a line feed becomes two spaces, so the length stays the same and
  // the buffer can be changed directly.
  for (int32_t i = 0; i < text.Length(); ++i) {
    if (data[i] == u'\r' || data[i] == u'\n') data[i] = u' ';
  }
  RETURN_IF_ERROR(InsertText(text.CStr(), true));
  ScrollToCaret(1);
  TellChange();
  return STATUS_OK;
}

Status EditWidget::ClearText() {
  SettleComposition();
  if (IsReadOnly()) return STATUS_OK;
  if (!HasMask() && GetTextLength() > 0) {
    // The whole text goes into one record, so a single Undo brings it back; if the record fails,
    // the text is kept.
    RETURN_IF_ERROR(history_.RecordReplacement(caret_, 0, GetTextLength(), text_.GetText()));
  }
  text_.DeleteText(0, text_.Length());
  ForgetMeasures();
  caret_ = 0;
  selection_start_ = selection_end_ = 0;
  InvalidateAll();
  TellChange();
  return STATUS_OK;
}

// Replaces the hexadecimal digits before the caret by the character they name, for instance "20AC"
// by the single unit U+20AC. With a selection, digits are taken from inside it alone.
Status EditWidget::ConvertHexBeforeCaret() {
  if (IsReadOnly()) return STATUS_OK;
  int32_t lower = 0, end = caret_;
  if (HasSelection()) GetSelection(&lower, &end);
  int32_t start = end;
  const uint32_t code = ParseHexBeforeCaret(lower, end, &start, text_.GetText());
  if (code == 0) return STATUS_OK;
  uni_char units[3] = {};
  // Beyond one unit the code already holds a surrogate pair: 1F600 arrives as 0xD83DDE00 and is
  // split into D83D and DE00. The third element stays 0 and ends the string.
  if (code > 0xFFFF) {
    units[0] = static_cast<uni_char>(code >> 16);
    units[1] = static_cast<uni_char>(code & 0xFFFF);
  } else {
    units[0] = static_cast<uni_char>(code);
  }
  const int32_t old_start = selection_start_, old_end = selection_end_, old_caret = caret_;
  // Selecting the digits lets InsertText remove them and insert the character in one call; on an
  // error the caret and selection are put back below.
  selection_start_ = start;
  selection_end_ = end;
  caret_ = end;
  const Status status = InsertText(units, true);
  if (status.IsError()) {
    selection_start_ = old_start;
    selection_end_ = old_end;
    caret_ = old_caret;
  }
  return status;
}

// Origin 1 searches from the start, 2 from the end, any other value from the caret. With select
// set, the caret lands behind the match, so the next forward search goes on from there.
bool EditWidget::FindText(const uni_char* pattern, int32_t length, bool forward, bool match_case,
                          bool whole_word, int32_t origin, bool select) {
  const int32_t text_length = GetTextLength();
  int32_t start = origin == 1 ? 0 : origin == 2 ? text_length : caret_;
  int32_t found = FindInText(text_.GetText(), text_length, pattern, length, start, forward,
                             match_case, whole_word);
  // Backwards, the match found last time ends at the start: look before it.
  if (!forward && found >= 0 && found + length == start && HasSelection()) {
    // In "abab" with the second "ab" selected, the caret is at 4 and the search finds index 2
    // again; looking on from 1 finds 0. A repeated match at 0 has nothing before it and counts as
    // not found.
    found = found > 0 ? FindInText(text_.GetText(), text_length, pattern, length, found - 1, false,
                                   match_case, whole_word)
                      : -1;
  }
  if (found < 0) return false;
  if (select) {
    selection_start_ = found;
    selection_end_ = found + length;
    caret_ = found + length;
  }
  InvalidateAll();
  return true;
}

// ---- focus, blink and the menu ----

void EditWidget::ForgetMeasures() { measured_by_ = nullptr; }

// Adds the new characters' width to the cache instead of measuring the whole text again. With the
// cached caret 4 at x 40, inserting two characters 20 wide at 4 moves it to 6 at x 60, which is
// where the real caret goes too.
void EditWidget::MeasuredInsertion(int32_t at, const uni_char* text, int32_t count) {
  if (measured_by_ == nullptr) return;
  const int32_t width = measured_by_->MeasureText(text, count);
  measured_width_ += width;
  if (measured_caret_ >= at) {
    measured_caret_ += count;
    measured_caret_x_ += width;
  }
}

// Gives the caret's x and the text's width, both before scrolling. It measures all, or the stretch
// the caret crossed, or nothing, depending on the cache. On false the outputs are not written.
bool EditWidget::Measure(int32_t* caret_x, int32_t* text_width) {
  WidgetsModule* module = WidgetsModule::Current();
  WidgetTextMeasure* measure = module != nullptr ? module->GetTextMeasure() : nullptr;
  if (measure == nullptr) {
    ForgetMeasures();
    return false;
  }
  const int32_t caret = std::clamp(caret_, 0, text_.Length());
  // A different measurer or a cached caret beyond the text makes the cache useless, so both widths
  // are taken afresh.
  if (measure != measured_by_ || measured_caret_ > text_.Length()) {
    measured_by_ = measure;
    measured_caret_ = caret;
    measured_caret_x_ = measure->MeasureText(text_.GetDisplayText(), caret);
    measured_width_ = measure->MeasureText(text_.GetDisplayText(), text_.Length());
  } else if (caret != measured_caret_) {
    // Only the characters the caret moved over.
    const int32_t from = std::min(caret, measured_caret_);
    const int32_t span = measure->MeasureText(text_.GetDisplayText() + from,
                                              std::max(caret, measured_caret_) - from);
    // Going from 5 back to 3 measures the two characters from 3 on and subtracts their width.
    measured_caret_x_ += caret > measured_caret_ ? span : -span;
    measured_caret_ = caret;
  }
  *caret_x = measured_caret_x_;
  *text_width = measured_width_;
  return true;
}

// Repaints a strip 3 wide over the full height of the field, so blinking does not repaint all of
// the text. Without a measurer the strip falls at the start of the text.
void EditWidget::InvalidateCaret() {
  int32_t x = 0, width = 0;
  if (!Measure(&x, &width)) x = 0;
  PixelRect area;
  GetTextArea(&area);
  Invalidate(PixelRect{area.x + x - scroll_, 0, 3, GetHeight()});
}

void EditWidget::OnTimer() {
  // The countdown runs on the blink timer and rests at 0, so the character is hidden once and not
  // on every later tick.
  if (reveal_ticks_ > 0 && --reveal_ticks_ == 0) HideReveal();
  caret_hidden_ = !caret_hidden_;
  InvalidateCaret();
}

void EditWidget::OnFocusChanged(bool gained, int32_t reason) {
  HideReveal();
  // Read-only fields can have the focus too, but they get no host editor.
  if (gained && !IsReadOnly()) {
    if (PortChildView* child = NativeInput()) {
      native_input_ = true;
      child->BeginTextInput(PortChildView::TEXT_INPUT_SINGLE_LINE, nullptr);
    }
  } else {
    EndNativeInput();
  }
  if (gained) {
    // Lets the next plain press in a form field select everything; OnPointerDown uses the flag
    // once and clears it.
    if (IsFormWidget() && reason <= INPUT_FOCUS_REASON_REVEAL) select_all_on_press_ = true;
    caret_hidden_ = false;
    (void)StartTimer(BLINK_MS);
    // In a form field a press sets caret and selection itself, so selecting everything here would
    // undo what the pointer just did.
    if (!(reason == INPUT_FOCUS_REASON_PRESS && IsFormWidget())) SelectAll();
    changed_since_focus_ = false;
    return;
  }
  StopTimer();
  caret_hidden_ = true;
  autocompletion_.Close(false);
  select_all_on_press_ = false;
  pointer_mode_ = 0;
  // With this one reason the selection survives the loss of focus.
  if (reason != INPUT_FOCUS_REASON_RELEASE) selection_start_ = selection_end_ = 0;
  // Told once when the focus leaves, and not after each edit; changed_since_focus_ gathers the
  // edits in between.
  if (changed_since_focus_ && GetListener() != nullptr) GetListener()->OnChangeCommitted(this);
  changed_since_focus_ = false;
}

// The listener may show a menu of its own; otherwise the host shows the edit menu. The event
// counts as handled even when there is no host.
int32_t EditWidget::OnContextMenu(WidgetPoint point) {
  if (GetListener() != nullptr && GetListener()->OnContextMenu(this, -1, point.x, point.y))
    return 1;
  WidgetHostCallback* host = EditMenuHost();
  if (host == nullptr) return 1;
  // EditMenuCommand is a plain function without a field argument, so the target must be set before
  // the menu opens.
  g_menu_target = this;
  CallEditMenu(host, this, point,
               MENU_FLAGS | (password_ ? MENU_PASSWORD : 0) | (HasSelection() ? MENU_SELECTION : 0),
               GetTextLength() > 0, &EditMenuCommand);
  return 1;
}

void EditMenuCommand(int32_t command) {
  EditWidget* target = g_menu_target;
  // The field may have been destroyed while the menu was open; its destructor then cleared the
  // target.
  if (target == nullptr) return;
  switch (command) {
    case 0:
      target->SelectAll();
      break;
    case 1:
      (void)target->CopySelection();
      break;
    case 2:
      (void)target->Paste();
      break;
    default:
      break;
  }
}

// ---- input actions ----

bool EditWidget::AnswerStateQuery(InputCommand* queried) {
  const bool read_only = IsReadOnly();
  const bool text = GetTextLength() > 0;
  PortClipboard* clipboard = Clipboard();
  switch (queried->ActionId()) {
    case ACTION_UNDO:
    case ACTION_REDO:
      if (HasMask()) return false;
      queried->SetEnabled(!read_only && (queried->ActionId() == ACTION_UNDO ? history_.CanUndo()
                                                                            : history_.CanRedo()));
      return true;
    case ACTION_SELECT_ALL:
      queried->SetEnabled(text);
      return true;
    case ACTION_CLEAR:
    case ACTION_DELETE:
      queried->SetEnabled(text && !read_only);
      return true;
    case ACTION_INSERT:
      queried->SetEnabled(!read_only);
      return true;
    case ACTION_COPY:
    case ACTION_COPY_TO_NOTE:
      queried->SetEnabled(HasSelection() && !password_);
      return true;
    case ACTION_CUT:
      queried->SetEnabled(HasSelection() && !password_ && !read_only);
      return true;
    case ACTION_PASTE:
      queried->SetEnabled(!read_only && clipboard != nullptr && clipboard->HasText());
      return true;
    default:
      return false;
  }
}

bool EditWidget::HandleInputAction(InputCommand* action) {
  // While a pointer selection is under way, actions are not taken, as an edit would shift the text
  // under press_index_.
  if (pointer_mode_ != 0) return false;
  const int32_t id = action->ActionId();
  switch (id) {
    case ACTION_SELECT_ALL:
      SelectAll();
      return true;
    case ACTION_COPY:
    case ACTION_COPY_TO_NOTE:
      (void)CopySelection();
      return true;
    case ACTION_UNDO:
      // Returning false with nothing to undo leaves the action to others instead of swallowing it.
      if (HasMask() || !history_.CanUndo()) return false;
      (void)Undo(false);
      return true;
    case ACTION_REDO:
      if (HasMask() || !history_.CanRedo()) return false;
      (void)Redo();
      return true;
    case ACTION_CLEAR:
      (void)ClearText();
      return true;
    case ACTION_INSERT:
      if (!IsReadOnly()) (void)InsertText(action->Text(), false);
      InvalidateAll();
      return true;
    case ACTION_TOGGLE_OVERSTRIKE:
      overstrike_ = !overstrike_;
      return true;
    case ACTION_CUT:
      (void)CutSelection();
      (void)autocompletion_.OnEditEvent(action, true);
      return true;
    case ACTION_PASTE:
      (void)Paste();
      (void)autocompletion_.OnEditEvent(action, true);
      return true;
    case list_action::PAGE_UP:
    case list_action::PAGE_DOWN:
      // Page keys belong to the suggestion popup while it is open; otherwise the field leaves them
      // to others.
      if (autocompletion_.GetPopup() == nullptr) return false;
      (void)autocompletion_.OnEditEvent(action, false);
      return true;
    case list_action::NEXT_LINE:
    case list_action::PREVIOUS_LINE: {
      if (autocompletion_.GetPopup() != nullptr) {
        (void)autocompletion_.OnEditEvent(action, false);
        return true;
      }
      // A field the page keeps suggestions off takes the keys and does nothing.
      CompletionElement* element = autocompletion_.GetElement();
      return IsFormWidget() && element != nullptr && element->IsAutocompleteOff();
    }
    case ACTION_GO:
      RunAction();
      return true;
    case ACTION_PASTE_AND_GO:
      (void)Paste();
      RunAction();
      return true;
    case ACTION_KIVA:
    case ACTION_UNFOCUS_FORM:
      // Left to the parent contexts, which the router asks next.
      return false;
    case ACTION_LEFT_ADJUST:
    case ACTION_RIGHT_ADJUST:
      if (!IsFormWidget()) return false;
      SetAlignment(id == ACTION_LEFT_ADJUST ? 0 : 2, true);
      return true;
    case ACTION_DIRECTION_LTR:
    case ACTION_DIRECTION_RTL:
      if (!HasBinding() || IsReadOnly()) return false;
      SetRightToLeft(id == ACTION_DIRECTION_RTL);
      SetAlignment(id == ACTION_DIRECTION_RTL ? 2 : 0, true);
      InvalidateAll();
      return true;
    case ACTION_PASTE_MOUSE_SELECTION: {
      PortClipboard* clipboard = Clipboard();
      if (clipboard == nullptr) return true;
      // The clipboard switches to the mouse selection for this paste and must be switched back on
      // the way out, or later copies and pastes would use the wrong buffer.
      clipboard->SelectBuffer(true);
      if (clipboard->HasText()) {
        if (action->Data() == 1) (void)ClearText();
        (void)Paste();
      }
      clipboard->SelectBuffer(false);
      return true;
    }
    case ACTION_STATE_QUERY:
      return action->CarriedAction() != nullptr && AnswerStateQuery(action->CarriedAction());
    case ACTION_KEY_DOWN:
      // Collects the digits typed with Alt for HandleTyping to use later. False lets the key event
      // go on as usual.
      AccumulateAltDigits(*action, &code_accumulator_);
      return false;
    case ACTION_KEY_PRESSED:
      return HandleTyping(action);
    default:
      break;
  }
  // These tests rely on the numeric order of the action ids; a new id placed inside one of the
  // ranges would end up in HandleEditAction.
  if ((id >= ACTION_CONVERT_HEX && id <= ACTION_BACKSPACE_WORD) || id == ACTION_LINE_START ||
      id == ACTION_LINE_END || (id >= ACTION_NEXT_CHARACTER && id <= ACTION_PREVIOUS_WORD) ||
      id == ACTION_RANGE_LINE_START || id == ACTION_RANGE_LINE_END ||
      (id >= ACTION_RANGE_NEXT_CHARACTER && id <= ACTION_RANGE_PREVIOUS_WORD)) {
    const int32_t old_caret = caret_;
    (void)autocompletion_.OnEditEvent(action, HandleEditAction(id, 0));
    // Line ends that move nothing leave the key to the page.
    if ((id == ACTION_LINE_START || id == ACTION_LINE_END) && !IsFormWidget() &&
        caret_ == old_caret)
      return false;
    return true;
  }
  return false;
}

// Sends the field's action to its parent target with the field's text filled in, except for a
// search action, which keeps its own text. A field without an action tells its listener and
// returns false.
bool EditWidget::RunAction() {
  InputCommand* own = GetAction();
  if (own == nullptr) {
    if (GetListener() != nullptr) GetListener()->OnChange(this, 0);
    return false;
  }
  InputRouter* router = InputRouter::Current();
  if (router == nullptr) return true;
  // A copy is sent because the field's own action must stay as it was set. It belongs to this
  // method, which deletes it after the dispatch.
  InputCommand* copy =
      InputCommand::Create(own->ActionId(), own->Data(),
                           own->ActionId() == ACTION_SEARCH ? own->Text() : text_.GetText(),
                           own->SecondText(), own->Label(), own->LabelId(), own->FourthText());
  if (copy == nullptr) {
    ReportNoMemory();
    return true;
  }
  router->DispatchAction(copy, GetInputTarget()->GetParentTarget());
  delete copy;
  return true;
}

bool EditWidget::HandleTyping(InputCommand* action) {
  const uint32_t key = static_cast<uint32_t>(action->Data());
  if (key == KEY_ENTER && action->Modifiers() == 0) {
    // An open suggestion list gets Enter first; the field's action runs when the list did not take
    // it.
    return autocompletion_.OnEditEvent(action, false) || RunAction();
  }
  if ((action->Modifiers() & (MODIFIER_CTRL | MODIFIER_ALT | MODIFIER_META)) != 0) return false;
  // Codes in this range are keys, not characters, apart from space, which is mapped to its
  // character below.
  if (key >= KEY_FIRST && key <= KEY_LAST && key != KEY_SPACE) return false;
  uni_char typed = key == KEY_SPACE ? u' ' : static_cast<uni_char>(key);
  // The listener can turn a character away before anything changes.
  if (GetListener() != nullptr && !GetListener()->OnCharacter(typed)) return false;
  const int64_t code = code_accumulator_;
  // The collected code is used up by one character, so the next key is typed as itself.
  code_accumulator_ = 0;
  if (code > LAST_CODE) return true;  // names no character: nothing is typed
  if (code > 0xFFFF) {
    // Builds the surrogate pair: 128512 is 0x1F600, less 0x10000 is 0xF600, whose upper part 0x3D
    // gives D83D and lower ten bits 0x200 give DE00.
    const uint32_t above = static_cast<uint32_t>(code - 0x10000);
    const uni_char pair[3] = {static_cast<uni_char>(0xD800 + (above >> 10)),
                              static_cast<uni_char>(0xDC00 + (above & 0x3FF)), 0};
    (void)InsertText(pair, true);
    InvalidateAll();
    TellChange();
    return true;
  }
  // Codes up to 255 leave the character that came with the key.
  if (code > 255) typed = static_cast<uni_char>(code);
  (void)autocompletion_.OnEditEvent(action, HandleEditAction(ACTION_KEY_PRESSED, typed));
  return true;
}

// Computes the new caret without changing the field, and returns false for an id that is no
// movement. With 2 to 5 selected and the caret at 5, a plain step back goes to 2, the edge of the
// selection, while a range step goes to 4.
bool EditWidget::MoveCaretFor(int32_t id, int32_t* caret) {
  const int32_t length = GetTextLength();
  const bool plain = !IsRangeAction(id);
  int32_t start = 0, end = 0;
  GetSelection(&start, &end);
  switch (id) {
    case ACTION_LINE_START:
    case ACTION_RANGE_LINE_START:
      *caret = 0;
      return true;
    case ACTION_LINE_END:
    case ACTION_RANGE_LINE_END:
      *caret = length;
      return true;
    case ACTION_NEXT_CHARACTER:
    case ACTION_RANGE_NEXT_CHARACTER:
      *caret = plain && HasSelection() ? end : std::min(length, caret_ + 1);
      return true;
    case ACTION_PREVIOUS_CHARACTER:
    case ACTION_RANGE_PREVIOUS_CHARACTER:
      *caret = plain && HasSelection() ? start : std::max(0, caret_ - 1);
      return true;
    case ACTION_NEXT_WORD:
    case ACTION_RANGE_NEXT_WORD:
      *caret = caret_ + GetWordDelta(text_.GetText(), length, caret_, 1, password_, WORD_LIMIT);
      return true;
    case ACTION_PREVIOUS_WORD:
    case ACTION_RANGE_PREVIOUS_WORD:
      *caret = caret_ + GetWordDelta(text_.GetText(), length, caret_, -1, password_, WORD_LIMIT);
      return true;
    default:
      return false;
  }
}

// Carries out one editing or moving key and returns whether the text changed, which the
// autocompletion uses. The change is found by comparing with a copy, as the single steps do not
// report it.
bool EditWidget::HandleEditAction(int32_t id, uni_char typed) {
  if (IsReadOnly()) return false;
  UniString before;
  const bool compared = before.Set(text_.GetText()).IsOk();
  const int32_t old_caret = caret_;
  int32_t old_start = 0, old_end = 0;
  GetSelection(&old_start, &old_end);

  const int32_t length = GetTextLength();
  int32_t caret = caret_;
  switch (id) {
    case ACTION_KEY_PRESSED: {
      // Overstrike selects the character after the caret so that InsertText replaces it. At the
      // end, or with a selection, typing works as usual.
      if (overstrike_ && !HasSelection() && caret_ < length) SetSelection(caret_, caret_ + 1);
      const uni_char one[2] = {typed, 0};
      (void)InsertText(one, false);
      break;
    }
    case ACTION_CONVERT_HEX:
      (void)ConvertHexBeforeCaret();
      break;
    case ACTION_DELETE:
      (void)DeleteCharacters(1, 1);
      break;
    case ACTION_DELETE_WORD:
      (void)DeleteCharacters(
          1, GetWordDelta(text_.GetText(), length, caret_, 1, password_, WORD_LIMIT));
      break;
    // At the end of the text the count is 0, which DeleteCharacters raises to 1 and then clips to
    // an empty range, so nothing goes.
    case ACTION_DELETE_TO_END:
      (void)DeleteCharacters(1, length - caret_);
      break;
    case ACTION_BACKSPACE:
      (void)DeleteCharacters(-1, 1);
      break;
    case ACTION_BACKSPACE_WORD:
      (void)DeleteCharacters(
          -1, -GetWordDelta(text_.GetText(), length, caret_, -1, password_, WORD_LIMIT));
      break;
    default:
      if (MoveCaretFor(id, &caret)) {
        if (IsRangeAction(id)) {
          // The end that sat at the old caret follows it.
          const int32_t anchor =
              !HasSelection() ? old_caret : (old_start == old_caret ? old_end : old_start);
          // With 2 to 5 selected and the caret at 5, a range step back keeps 2 as the anchor and
          // leaves 2 to 4 selected. Passing the anchor swaps the ends, hence the minimum and
          // maximum.
          selection_start_ = std::min(anchor, caret);
          selection_end_ = std::max(anchor, caret);
        } else {
          selection_start_ = selection_end_ = 0;
          HideReveal();
        }
        caret_ = std::clamp(caret, 0, length);
      }
      break;
  }
  ScrollToCaret(1);
  // The caret is shown and the blink period starts over, so it stays visible while keys are being
  // pressed.
  caret_hidden_ = false;
  if (GetTimerPeriod() > 0) (void)StartTimer(BLINK_MS);
  InvalidateAll();
  // If the copy could not be made, a change is assumed, so that none goes unnoticed.
  const bool changed = !compared || !SameText(before.CStr());
  // Typing is told here because InsertText stays silent. DeleteCharacters tells its own changes,
  // and telling them here as well would do it twice.
  if (changed && id == ACTION_KEY_PRESSED) {
    TellChange();
    changed_since_focus_ = true;
  }
  int32_t new_start = 0, new_end = 0;
  GetSelection(&new_start, &new_end);
  // A selection that vanished is not told, only a new or altered one that holds something.
  if ((new_start != old_start || new_end != old_end) && new_start != new_end &&
      GetListener() != nullptr) {
    GetListener()->OnSelectionChanged(this);
  }
  return changed;
}

// ---- pointer selection ----

int32_t EditWidget::HitTest(int32_t x) {
  WidgetsModule* module = WidgetsModule::Current();
  WidgetTextMeasure* measure = module != nullptr ? module->GetTextMeasure() : nullptr;
  if (measure == nullptr) return 0;
  PixelRect area;
  GetTextArea(&area);
  const int32_t target = x - area.x + scroll_;
  const int32_t length = GetTextLength();
  int32_t before = 0;
  for (int32_t i = 0; i < length; ++i) {
    const int32_t after = measure->MeasureText(text_.GetDisplayText(), i + 1);
    if (target < before + (after - before) / 2) return i;
    before = after;
  }
  return length;
}

// Sets the selection for the press and the mode the following moves obey: 1 drags by character, 2
// by word, 3 keeps the whole text selected, and 0 means no drag.
void EditWidget::OnPointerDown(WidgetPoint point, int32_t button, int32_t click_count) {
  const int32_t cycle = two_step_clicks_ ? 2 : 3;
  // Further clicks start the cycle again: a fourth click counts as a first when the cycle is 3, as
  // does a third when it is 2.
  const int32_t kind = ((std::max(click_count, 1) - 1) % cycle) + 1;
  if (GetListener() != nullptr) GetListener()->OnMouse(this, -1, point.x, point.y, button, 1, kind);
  HideReveal();
  if ((GetFlags() & FLAG_REFUSES_FOCUS) != 0) return;
  // Read before TakeFocus below can change it; OnPointerUp needs to know whether the field already
  // had the focus.
  focused_before_press_ = GetInputTarget()->IsFocused();
  caret_hidden_ = false;
  if (button == 0) {
    press_index_ = HitTest(point.x);
    PortChildView* child = NativeInput();
    const bool shift = child != nullptr && (child->IsKeyInputMode() & 2) != 0;
    const int32_t length = GetTextLength();
    if (kind == 3 || (kind == 2 && two_step_clicks_)) {
      selection_start_ = 0;
      selection_end_ = length;
      caret_ = length;
      pointer_mode_ = 3;
    } else if (kind == 2) {
      pointer_mode_ = 2;
      selection_start_ = press_index_ + GetWordStartDelta(text_.GetText(), length, press_index_);
      selection_end_ =
          press_index_ + GetWordEndDelta(text_.GetText(), length, press_index_, 1000000);
      caret_ = selection_end_;
    } else if (shift) {
      int32_t start = 0, end = 0;
      GetSelection(&start, &end);
      // Shift extends from the end opposite the caret, or from the caret itself when nothing is
      // selected. The pointer mode is left as it is, so this branch starts no drag.
      const int32_t anchor = !HasSelection() ? caret_ : (start == caret_ ? end : start);
      selection_start_ = std::min(anchor, press_index_);
      selection_end_ = std::max(anchor, press_index_);
      caret_ = press_index_;
    } else if (select_all_on_press_) {
      selection_start_ = 0;
      selection_end_ = length;
      caret_ = length;
      pointer_mode_ = 3;
      select_all_on_press_ = false;
    } else {
      caret_ = press_index_;
      selection_start_ = selection_end_ = 0;
      pointer_mode_ = 1;
    }
    InvalidateAll();
  }
  if (!HasBinding()) GetInputTarget()->TakeFocus(INPUT_FOCUS_REASON_PRESS);
  if (GetTimerPeriod() > 0) (void)StartTimer(BLINK_MS);
}

void EditWidget::OnPointerMove(WidgetPoint point) {
  if (pointer_mode_ != 1 && pointer_mode_ != 2) return;
  const int32_t hit = HitTest(point.x);
  const int32_t length = GetTextLength();
  if (pointer_mode_ == 1) {
    // The pressed index stays as one end and the pointer moves the other; dragging back across it
    // swaps the two.
    caret_ = hit;
    selection_start_ = std::min(press_index_, hit);
    selection_end_ = std::max(press_index_, hit);
  } else {
    // The pressed word stays selected; the moving end steps word by word
    // from the press until it reaches or passes the pointer. A pointer still
    // on the pressed character leaves the press's selection alone.
    if (hit == press_index_) return;
    const bool forward = hit >= press_index_;
    // Going forward the anchor is the start of the pressed word, going back it is its end, so the
    // word stays inside. In "one two three", pressing at 5 and moving to 8 selects 4 to 8.
    const int32_t anchor =
        forward ? press_index_ + GetWordStartDelta(text_.GetText(), length, press_index_)
                : press_index_ + GetWordEndDelta(text_.GetText(), length, press_index_, 1000000);
    int32_t end = press_index_;
    while (forward ? end < hit : end > hit) {
      const int32_t step =
          GetWordDeltaPlain(text_.GetText(), length, end, forward ? 1 : -1, 1000000);
      // At the end of the text there is no further step, and without this the loop would not
      // finish.
      if (step == 0) break;
      end += step;
    }
    selection_start_ = std::min(anchor, end);
    selection_end_ = std::max(anchor, end);
    caret_ = end;
  }
  InvalidateAll();
}

void EditWidget::OnPointerUp(WidgetPoint point, int32_t button, int32_t click_count) {
  if (GetListener() != nullptr)
    GetListener()->OnMouse(this, -1, point.x, point.y, button, 0, click_count);
  if (button == 0) {
    if (pointer_mode_ != 0 && HasSelection() && GetListener() != nullptr)
      GetListener()->OnSelectionChanged(this);
    PortChildView* child = NativeInput();
    const bool shift = child != nullptr && (child->IsKeyInputMode() & 2) != 0;
    // Mode 0 means that the press started no drag, as with shift. In a field that had the focus
    // before, releasing without shift then drops the selection and puts the caret under the
    // pointer.
    if (pointer_mode_ == 0 && HasSelection() && !shift && focused_before_press_) {
      caret_ = HitTest(point.x);
      selection_start_ = selection_end_ = 0;
      InvalidateAll();
    }
  }
  // Reset before OnClick, because HandleInputAction refuses every action while a mode is set and
  // the listener may send one.
  pointer_mode_ = 0;
  // A click counts when the pointer is released inside the field; after dragging out of it, none
  // is told.
  if (PixelRect::ContainsPoint(PixelRect{0, 0, GetWidth(), GetHeight()}, point.x, point.y) &&
      (GetFlags() & FLAG_REFUSES_FOCUS) == 0 && GetListener() != nullptr) {
    GetListener()->OnClick(this, 0);
  }
}

// ---- painting ----

void EditWidget::PaintContent(ControlPainterSet* painters, const PixelRect& /*rect*/) {
  PixelRect bounds;
  GetBounds(&bounds);
  auto* set = dynamic_cast<WidgetPainterSet*>(painters);
  if (set != nullptr && !label_) {
    (void)set->Draw([&](WidgetPainter* p) { return p->DrawEditField(bounds); });
  }
  PixelRect area = bounds;
  uint32_t colour = GetTextColour(DEFAULT_TEXT_COLOUR, 0);
  // The same inset as in GetTextArea; the two must agree, or presses would miss the characters
  // painted.
  if (WidgetMetrics* metrics = set != nullptr ? set->GetMetrics(this) : nullptr) {
    metrics->InsetContent(this, WIDGET_KIND_EDIT, &area);
    colour = metrics->GetFieldTextColour(this);
  }
  // The top byte of the colour is cut off, leaving 24 bits for the text painting.
  PaintText(area.x, area.y, area.width, area.height, colour & 0x00FFFFFF, ShowsGhostText());
}

void EditWidget::PaintFieldIcon(PixelRect* content) {
  // Reset first, so an icon that is missing or has no size takes no room. Otherwise the icon's
  // width and a gap of 4 are taken from the left: a width of 16 turns x 10 and width 100 into x 30
  // and width 80.
  icon_width_ = 0;
  if (field_icon_ == nullptr || !field_icon_->HasContent()) return;
  int32_t image_width = 0, image_height = 0;
  field_icon_->GetSize(&image_width, &image_height);
  int32_t width = 0, height = 0;
  FitImageToBox(image_width, image_height, *content, &width, &height);
  if (width <= 0 || height <= 0) return;
  WidgetView* widget_view = GetView();
  if (widget_view != nullptr && widget_view->GetPainter() != nullptr) {
    WidgetViewSkinCanvas canvas(widget_view);
    const PixelRect at{content->x, content->y + (content->height - height) / 2, width, height};
    field_icon_->Paint(&canvas, at, nullptr);
  }
  // Set even when there was no painter to draw with, so the text keeps its place.
  icon_width_ = width + 4;
  content->x += icon_width_;
  content->width -= icon_width_;
}

Status EditWidget::SetGhostText(const uni_char* text) {
  InvalidateAll();
  return ghost_text_.SetText(text, &text_owner_);
}

void EditWidget::OnPointerEnter(WidgetPoint point) {
  PixelRect area;
  GetTextArea(&area);
  const bool over_text = PixelRect::ContainsPoint(area, point.x, point.y);
  SetCursor(over_text && (GetFlags() & FLAG_REFUSES_FOCUS) == 0 ? TEXT_CURSOR : DEFAULT_CURSOR);
}

// Leaves width and height as the caller set them when the painter set offers no metrics.
void EditWidget::GetPreferredSize(int32_t* width, int32_t* height, int32_t columns, int32_t rows) {
  text_.MarkStale();
  auto* set = dynamic_cast<WidgetPainterSet*>(GetPainterSet());
  if (WidgetMetrics* metrics = set != nullptr ? set->GetMetrics(this) : nullptr) {
    metrics->GetPreferredSize(this, width, height, columns, rows);
  }
}

// A new font changes the layout of both texts and all cached widths, so none of them may be kept.
void EditWidget::OnFontChanged(bool /*font_changed*/, bool /*anything_changed*/) {
  text_.MarkStale();
  ghost_text_.MarkStale();
  ForgetMeasures();
}

// The ghost text stands in for an empty field and disappears on focus, before anything is typed.
bool EditWidget::ShowsGhostText() {
  return text_.Length() == 0 && ghost_text_.Length() > 0 && !GetInputTarget()->IsFocused();
}

void EditWidget::PaintText(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour,
                           bool ghost) {
  TextDrawingView* view = TextViewSource::For(GetView());
  PixelRect area{x, y, width, height};
  // The icon comes before the insets, the same order as in GetTextArea, and before the early
  // return, so that icon_width_ is up to date even if no text is drawn.
  PaintFieldIcon(&area);
  ShrinkByInsets(&area);
  if (view == nullptr || area.IsEmpty()) return;
  // No caret in the blink's off phase, nor while the field cannot be edited.
  const bool caret_shown = !caret_hidden_ && GetInputTarget()->IsFocused() && !IsReadOnly();
  if (ghost) {
    view->BeginClipping(area);
    ghost_text_.Paint(area, view, colour, caret_shown ? 0 : -1, false, false, 0, true);
    view->EndClipping();
    return;
  }
  // With no text and no caret there is nothing to draw. An empty field with a visible caret still
  // goes on, as text_ paints the caret.
  if (text_.Length() == 0 && !caret_shown) return;
  // Selection and composition are handed over as they stand; neither lays
  // the text out again, so a paint with no change measures nothing.
  if (HasSelection()) {
    int32_t start = 0, end = 0;
    GetSelection(&start, &end);
    text_.SetSelection(start, end);
  } else {
    text_.ClearSelection();
  }
  if (composition_ != nullptr && composing_) {
    text_.SetComposition(composition_);
    text_.SetCompositionRange(composed_start_, composed_length_);
    text_.SetTargetClauseRange(clause_start_, clause_length_);
  } else {
    text_.ClearComposition();
  }
  view->BeginClipping(area);
  text_.Paint(area, view, colour, caret_shown ? caret_ : -1, false, false, scroll_, false);
  view->EndClipping();
}

// ---- horizontal scrolling ----

void EditWidget::ScrollToCaret(int32_t scroll_document) {
  if (!IsFormWidget() && IsReadOnly() && !GetInputTarget()->IsFocused()) return;
  WidgetsModule* module = WidgetsModule::Current();
  WidgetTextMeasure* measure = module != nullptr ? module->GetTextMeasure() : nullptr;
  PixelRect area;
  GetTextArea(&area);
  int32_t x = 0, text_width = 0;
  if (measure == nullptr || area.IsEmpty() || !Measure(&x, &text_width)) return;
  auto bring_into_view = [&](int32_t start_x, int32_t end_x) {
    // The right edge is tested last, so when a stretch is wider than the area its end is what
    // shows. With an area of 100 and the caret at 180, an offset of 0 becomes 80.
    if (start_x - scroll_ < 0) scroll_ = start_x;
    if (end_x - scroll_ > area.width) scroll_ = end_x - area.width;
  };
  if (composing_ && composed_length_ > 0) {
    // The composition takes the caret's place, then its target clause.
    const uni_char* text = text_.GetDisplayText();
    bring_into_view(measure->MeasureText(text, composed_start_),
                    measure->MeasureText(text, composed_start_ + composed_length_));
    if (clause_length_ > 0) {
      bring_into_view(measure->MeasureText(text, clause_start_),
                      measure->MeasureText(text, clause_start_ + clause_length_));
    }
  } else {
    bring_into_view(x, x);
  }
  // Text that fits is not scrolled, and longer text not past its end, so no empty space stays on
  // the right after deleting.
  scroll_ = text_width <= area.width ? 0 : std::clamp(scroll_, 0, text_width - area.width);
  // Form fields can also ask the document to scroll, with a strip one wide at the caret's place
  // after the field's own scrolling.
  if (scroll_document != 0 && IsFormWidget()) {
    ScrollIntoView(PixelRect{area.x + x - scroll_, 0, 1, GetHeight()});
  }
}
