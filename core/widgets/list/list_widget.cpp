/*
 * Keeps a scrolling list of rows in step with its model, its scrollbar child and the input it
 * gets. Calls that change the rows go to the model first, then ask for a repaint and in most cases
 * refit the scrollbar, which also brings the current row into view. Keyboard actions and pointer
 * events change the selection in the model directly and tell the listener afterwards. One timer
 * serves two jobs, told apart by the scroll mode: moving an overlong current row, and scrolling
 * while the pointer is dragged above or below the list. Pointer tracking and typed text live in
 * globals shared by all lists, so the tracking list must clear its entry when it is destroyed.
 */
#include "core/widgets/list/list_widget.h"

#include <algorithm>

#include "core/base/status/raise.h"
#include "core/base/time/current_time.h"
#include "core/base/unicode/uni_case.h"
#include "core/prefs/input/input_action_names.h"
#include "core/prefs/input/input_command.h"
#include "core/prefs/input/input_router.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/widgets/base/widget_prefs.h"
#include "core/widgets/base/widget_binding.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/paint/widget_metrics.h"
#include "core/widgets/paint/widget_painter.h"
#include "core/widgets/paint/widget_painter_set.h"

namespace {

// What the one list that tracks the pointer keeps between its calls.
struct ListPointerState {
  // Set by a press of button 0 and cleared on its release or when the tracking list is destroyed.
  // While set, Select() does nothing in single-choice lists.
  bool down = false;
  bool dragged = false;
  // True when some option was selected before the press, not necessarily the one under the
  // pointer.
  bool pressed_on_selected = false;
  // Not owned. The destructor compares it with itself to know whether the shared state must be
  // reset.
  const ListWidget* list = nullptr;
};
ListPointerState g_pointer;

struct TypeaheadState {
  // Far enough in the past that the first character ever typed counts as timed out and starts a
  // new text.
  double last_ms = -1e300;
  int32_t length = 0;
  // One place more than the limit, so the terminating zero fits even when the text is full.
  uni_char text[list_typeahead::MAX_LENGTH + 1] = {};
};
TypeaheadState g_typeahead;

// Null until the platform sets it; the pointer code then sees no modifiers.
ListWidget::PointerModifierQuery g_modifier_query = nullptr;

constexpr int32_t KEY_MODIFIER_SHIFT = 2;
// Shift is left out on purpose of this mask, since shifted characters are still typed text.
constexpr int32_t KEY_MODIFIERS_NOT_TYPING = 1 | 4 | 8;  // control, alt, meta
// Invalidated rows reach past any text the ticker moves.
constexpr int32_t ROW_INVALIDATE_WIDTH = 10000;

int32_t PointerModifiers() { return g_modifier_query != nullptr ? g_modifier_query() : 0; }

// The range actions are not among these, so extending a selection past the last enabled option
// does not scroll the list.
bool IsStepAction(int32_t id) {
  using namespace list_action;
  return id == NEXT_ITEM || id == PREVIOUS_ITEM || id == NEXT_LINE || id == PREVIOUS_LINE;
}

}  // namespace

namespace list_typeahead {

// The pause is measured from the previous character, not from the first. Characters at 0, 400 and
// 900 ms make one text of three, as the gaps are 400 and 500 ms; a fourth at 1600 ms comes after
// 700 ms and starts anew. A character dropped at the limit still renews the time. The returned
// pointer is the shared buffer, whose content changes with the next call.
const uni_char* Add(uni_char character) {
  const double now = GetCurrentTimeMs();
  if (now - g_typeahead.last_ms > TIMEOUT_MS) g_typeahead.length = 0;
  g_typeahead.last_ms = now;
  if (g_typeahead.length < MAX_LENGTH) g_typeahead.text[g_typeahead.length++] = UniToUpper(character);
  g_typeahead.text[g_typeahead.length] = 0;
  return g_typeahead.text;
}

// Does not look at the clock: text that has timed out is still returned until the next Add() or
// Reset().
const uni_char* Text() { return g_typeahead.text; }

void Reset() { g_typeahead = TypeaheadState{}; }

}  // namespace list_typeahead

void ListWidget::SetPointerModifierQuery(PointerModifierQuery query) { g_modifier_query = query; }

// A constructor can't return a status, so failures are left in construction_status_ and the rest
// of the setup is skipped. scrollbar_ may then still be null, which is why the other methods test
// it.
ListWidget::ListWidget(bool multiple) : model_(multiple) {
  // text_owner_ is declared before model_ and so is destroyed after it; the pointer stays valid
  // for the whole life of the model.
  model_.SetTextOwner(&text_owner_);
  SetFlag(FLAG_FOCUSABLE, true);
  Own<ScrollbarWidget> bar;
  construction_ = ScrollbarWidget::Create(&bar, false);
  if (construction_.IsError()) {
    construction_status_ = STATUS_NO_MEMORY;
    return;
  }
  // Hidden until UpdateScrollbar() finds the rows taller than the content area.
  bar->SetVisible(false);
  bar->SetListener(&scroll_listener_, true);
  // Own lets go of the scrollbar here, and the widget tree takes it over as a child; scrollbar_ is
  // a plain pointer from now on.
  scrollbar_ = bar.release();
  AddChild(scrollbar_, true);
  SetImageFlag(true);
  if (GetSkinImage()->SetSkin("Listbox Skin", 0, 0, nullptr).IsError()) {
    construction_status_ = STATUS_NO_MEMORY;
    return;
  }
  // Without the listener the scrollbar only keeps its side until the next layout.
  (void)RecoveryFrame::Run([this] {
    PrefGroup* group = CurrentPrefGroup(PREF_GROUP_DISPLAY);
    // The flag is set only when registration succeeded, so the destructor removes just a listener
    // that was really added.
    if (group != nullptr && group->AddListener(&pref_part_).IsOk()) pref_registered_ = true;
  });
}

ListWidget::~ListWidget() {
  if (pref_registered_) {
    if (PrefGroup* group = CurrentPrefGroup(PREF_GROUP_DISPLAY)) group->RemoveListener(&pref_part_);
  }
  // Otherwise the shared state would keep a dangling pointer, and a press cut short by the
  // destruction would leave the down flag set and block Select() in other single-choice lists.
  if (g_pointer.list == this) g_pointer = ListPointerState{};
  model_.Clear();
}

Status ListWidget::Create(Own<ListWidget>* out, bool multiple) { return CreateWidget(out, multiple); }

// Null when the painter set is of another type. Metrics() then gives null too, and callers go on
// without margins or with a default scrollbar width.
WidgetPainterSet* ListWidget::Painters() const { return dynamic_cast<WidgetPainterSet*>(GetPainterSet()); }

WidgetMetrics* ListWidget::Metrics() {
  WidgetPainterSet* set = Painters();
  return set != nullptr ? set->GetMetrics(this) : nullptr;
}

// The row is added first and its image set after. The index is written to out_index only on
// success, and selecting goes through Select(), so it has no effect in a single-choice list while
// the pointer is down.
Status ListWidget::AddItem(const uni_char* text, int32_t position, int32_t* out_index, int32_t value, bool select,
                           const char* image_element) {
  ListWidgetItem* item = nullptr;
  int32_t index = -1;
  RETURN_IF_ERROR(model_.AddItem(text, nullptr, position, &index, &item, Metrics()));
  item->SetValue(value);
  if (image_element != nullptr) {
    if (Status status = item->GetImage()->SetSkin(image_element, 0, 0, nullptr); status.IsError()) {
      // Takes the new row out again, so a call that fails on the image leaves no half-made option
      // behind.
      model_.RemoveItem(index);
      return status;
    }
    // The model measured the row before it had an image, so it is measured again.
    model_.MeasureItem(item, Metrics());
  }
  if (select) Select(index, true);
  if (out_index != nullptr) *out_index = index;
  InvalidateAll();
  UpdateScrollbar();
  return STATUS_OK;
}

Status ListWidget::AddItemWithSecondText(const uni_char* text, const uni_char* second_text) {
  RETURN_IF_ERROR(model_.AddItem(text, second_text, -1, nullptr, nullptr, Metrics()));
  InvalidateAll();
  UpdateScrollbar();
  return STATUS_OK;
}

Status ListWidget::SetItemText(const uni_char* text, int32_t index) {
  ListWidgetItem* item = model_.GetOption(index);
  if (item == nullptr) return STATUS_ERROR;
  RETURN_IF_ERROR(item->GetText()->SetText(text, &text_owner_));
  model_.MeasureItem(item, Metrics());
  InvalidateAll();
  UpdateScrollbar();
  return STATUS_OK;
}

void ListWidget::RemoveItem(int32_t index) {
  model_.RemoveItem(index);
  InvalidateAll();
  UpdateScrollbar();
}

// The options stay in the list, so the scrollbar needs no refit; ClearAll() is the one that
// removes them.
void ListWidget::Clear() {
  model_.SelectAll(false);
  model_.SetCurrent(0);
  InvalidateAll();
}

Status ListWidget::BeginGroup(const uni_char* label) {
  RETURN_IF_ERROR(model_.AddGroupEntry(true, label, Metrics()));
  InvalidateAll();
  UpdateScrollbar();
  return STATUS_OK;
}

Status ListWidget::EndGroup() {
  // An end entry without an open group would upset the nesting that painting relies on for its
  // indent.
  if (model_.GetGroupDepth() <= 0) return STATUS_ERROR;
  RETURN_IF_ERROR(model_.AddGroupEntry(false, nullptr, Metrics()));
  InvalidateAll();
  UpdateScrollbar();
  return STATUS_OK;
}

// When the model finds nothing to remove, neither measuring nor repainting takes place.
void ListWidget::RemoveGroup(int32_t n) {
  if (!model_.RemoveGroup(n)) return;
  model_.MeasureAll(Metrics());
  InvalidateAll();
  UpdateScrollbar();
}

void ListWidget::ClearAll() {
  model_.Clear();
  InvalidateAll();
  UpdateScrollbar();
}

Status ListWidget::SetItemsFrom(ListModel* other, bool take_ownership, bool copy_current) {
  RETURN_IF_ERROR(model_.CopyFrom(other, take_ownership, copy_current));
  InvalidateAll();
  UpdateScrollbar();
  return STATUS_OK;
}

// For callers other than the pointer code, which goes to the model directly. An index of -1
// ignores the flag, makes option 0 current and deselects it.
void ListWidget::Select(int32_t index, bool flag) {
  // A selection set from outside during a press would compete with the row the pointer is
  // choosing. The down flag is shared, so a press in another list holds this back as well.
  if (g_pointer.down && !model_.IsMultiple()) return;
  if (index == -1) {
    model_.SetCurrent(0);
    if (ListWidgetItem* first = model_.GetOption(0)) first->SetSelected(false);
  } else {
    model_.Select(index, flag);
    if (!model_.IsMultiple()) ScrollToCurrent();
  }
  InvalidateAll();
}

void ListWidget::SetEnabled(int32_t index, bool flag) {
  if (ListWidgetItem* item = model_.GetOption(index)) {
    item->SetEnabled(flag);
    InvalidateRow(index);
  }
}

void ListWidget::SetItemIndent(int32_t index, int32_t indent) {
  ListWidgetItem* item = model_.GetOption(index);
  if (item == nullptr) return;
  item->SetIndent(indent);
  model_.MeasureItem(item, Metrics());
  InvalidateAll();
}

Status ListWidget::SetItemSkinImage(int32_t index, const char* element) {
  ListWidgetItem* item = model_.GetOption(index);
  if (item == nullptr) return STATUS_ERROR;
  RETURN_IF_ERROR(item->GetImage()->SetSkin(element, 0, 0, nullptr));
  model_.MeasureItem(item, Metrics());
  InvalidateAll();
  UpdateScrollbar();
  return STATUS_OK;
}

void ListWidget::SetItemTextColour(int32_t index, int32_t colour) {
  if (ListWidgetItem* item = model_.GetOption(index)) item->SetTextColour(colour);
  // Needs no check of its own, because InvalidateRow() ignores an index out of range.
  InvalidateRow(index);
}

void ListWidget::SetItemBackgroundColour(int32_t index, int32_t colour) {
  if (ListWidgetItem* item = model_.GetOption(index)) item->SetBackgroundColour(colour);
  InvalidateRow(index);
}

// A missing option gives 0, which can't be told from an option whose value is 0.
int32_t ListWidget::GetItemValue(int32_t index) const {
  ListWidgetItem* item = model_.GetOption(index);
  return item != nullptr ? item->GetValue() : 0;
}

bool ListWidget::IsSelected(int32_t index) const {
  ListWidgetItem* item = model_.GetOption(index);
  return item != nullptr && item->IsSelected();
}

bool ListWidget::IsSelectable(int32_t index) const {
  ListWidgetItem* item = model_.GetOption(index);
  return item != nullptr && item->IsEnabled();
}

// The side of the scrollbar matters only for x. With content at x 2, 100 wide, and a bar of 16,
// the rows get a width of 84 and start at 2, or at 18 when the bar is on the left.
void ListWidget::GetContentRect(PixelRect* rect) {
  GetBounds(rect);
  if (WidgetMetrics* metrics = Metrics()) metrics->InsetContent(this, WIDGET_KIND_LIST, rect);
  if (!IsScrollbarVisible()) return;
  const int32_t bar = scrollbar_->GetWidth();
  rect->width = std::max(0, rect->width - bar);
  if (ScrollbarOnLeft()) rect->x += bar;
}

void ListWidget::GetItemContentRect(int32_t index, PixelRect* rect) {
  PixelRect content;
  GetContentRect(&content);
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  if (WidgetMetrics* metrics = Metrics()) metrics->GetListItemMargins(&left, &top, &right, &bottom);
  int32_t inset_left = 0, inset_top = 0, inset_right = 0, inset_bottom = 0;
  GetInsets(&inset_left, &inset_top, &inset_right, &inset_bottom);
  // The left margin is the larger of the two, not their sum. The other three insets are fetched
  // along with it but not used.
  left = std::max(left, inset_left);
  // Row offsets count from the top of the whole list, so the scroll value is taken off. Content at
  // y 2, an offset of 60 and a scroll value of 40 put the row at y 22.
  const int32_t y = content.y + model_.RowOffset(index) - GetScrollValue();
  *rect = PixelRect{content.x + left, y + top, std::max(0, content.width - left - right),
                    std::max(0, model_.GetItemHeight() - top - bottom)};
}

void ListWidget::SetScrollbarColours(const WidgetColors& colours) {
  if (scrollbar_ != nullptr) scrollbar_->SetColors(colours);
}

void ListWidget::MeasureAll() { model_.MeasureAll(Metrics()); }

// Must run after anything that changes the row height, the number of rows or the size of the
// widget. Does nothing until the widget has a size; OnResized() calls it again then.
void ListWidget::UpdateScrollbar() {
  if (scrollbar_ == nullptr || GetWidth() <= 0 || GetHeight() <= 0) return;
  PixelRect content;
  // Starts from the bounds and not from GetContentRect(), which would already have taken off the
  // width of a visible scrollbar and so shift it inwards at each call.
  GetBounds(&content);
  WidgetMetrics* metrics = Metrics();
  if (metrics != nullptr) metrics->InsetContent(this, WIDGET_KIND_LIST, &content);
  const int32_t row = model_.GetItemHeight();
  const int32_t total = model_.TotalHeight();
  // A page step is one row short of the content height, so one row stays in sight as a landmark:
  // with rows of 20 in 100 pixels it is 80.
  scrollbar_->SetSteps(row, content.height - row);
  // Ten rows of 20 in a content height of 100 give a range of 0 to 100. With no rows the old range
  // is left alone and the scrollbar is just hidden.
  if (total > 0) scrollbar_->SetRange(0, total - content.height, content.height);
  scrollbar_->SetVisible(total > content.height);
  const int32_t width = metrics != nullptr ? metrics->GetScrollbarWidth() : 16;
  const int32_t x = ScrollbarOnLeft() ? content.x : content.x + content.width - width;
  scrollbar_->SetRect(PixelRect{x, content.y, width, std::max(0, content.height)}, true);
  ScrollToCurrent();
}

void ListWidget::ResetTicker() {
  ticker_offset_ = 0;
  // In the drag modes the timer belongs to scrolling, so it is left running.
  if (scroll_mode_ == MODE_TICKER) StopTimer();
}

// Scrolls by the least amount that shows the whole current row, then starts its ticker afresh.
void ListWidget::ScrollToCurrent() {
  const int32_t row = model_.GetItemHeight();
  if (scrollbar_ != nullptr && model_.OptionCount() > 0) {
    PixelRect content;
    GetContentRect(&content);
    const int32_t value = GetScrollValue();
    // Distance from the visible top to the top of the current row; negative when the row starts
    // above it.
    const int32_t d = model_.RowOffset(model_.GetCurrent()) - value;
    if (d < 0) {
      scrollbar_->SetValue(d + value, false, true, false);
    } else if (d + row > content.height) {
      // Lines up the row's bottom with the content's bottom. A row of 20 at offset 200, in a
      // height of 100 scrolled to 0, gives 0 + 20 + 200 - 100 = 120, and 120 + 100 is just the
      // row's end at 220.
      scrollbar_->SetValue(value + row + d - content.height, false, true, false);
    }
  }
  ResetTicker();
  ListWidgetItem* current = model_.GetOption(model_.GetCurrent());
  if (current == nullptr) return;
  // A pop-up list may run its ticker without having the focus.
  const bool focused = GetInputTarget()->IsFocused() || popup_mode_;
  if (focused && current->GetText()->GetWidth() > GetWidth()) {
    scroll_mode_ = MODE_TICKER;
    (void)StartTimer(TICKER_DELAY_MS);
  }
}

// The scroll mode decides what a tick means. The ticker branch starts the timer again itself, with
// the repeat delay in place of the longer first wait.
void ListWidget::OnTimer() {
  if (scroll_mode_ == MODE_SCROLL_UP || scroll_mode_ == MODE_SCROLL_DOWN) {
    if (scrollbar_ != nullptr) {
      const int32_t step = scrollbar_->GetLineStep();
      (void)scrollbar_->ScrollBy(scroll_mode_ == MODE_SCROLL_UP ? -step : step);
    }
    return;
  }
  ListWidgetItem* current = model_.GetOption(model_.GetCurrent());
  if (current == nullptr) {
    StopTimer();
    return;
  }
  ticker_offset_ += TICKER_STEP;
  // The text runs 30 pixels past its end before it starts over. Text of 300 in a widget of 200
  // goes up to an offset of 130; the next step to 132 exceeds that and returns to 0.
  if (ticker_offset_ > current->GetText()->GetWidth() - GetWidth() + 30) ticker_offset_ = 0;
  InvalidateRow(model_.GetCurrent());
  (void)StartTimer(ScrollRepeatDelay(true, false));
}

void ListWidget::InvalidateRow(int32_t index) {
  // Callers pass -1 freely, for instance when there was no hovered row before.
  if (index < 0 || index >= model_.OptionCount()) return;
  PixelRect content;
  GetContentRect(&content);
  const int32_t y = content.y + model_.RowOffset(index) - GetScrollValue();
  Invalidate(PixelRect{0, y, ROW_INVALIDATE_WIDTH, model_.GetItemHeight() + 2}, true);
}

void ListWidget::TellChange() {
  if (GetListener() != nullptr) GetListener()->OnChange(this, 0);
}

bool ListWidget::Dispatch(InputCommand* action) {
  InputRouter* router = InputRouter::Current();
  if (router == nullptr) return false;
  // Starts at the parent of the list's own input target, so the action goes outwards instead of
  // coming back here.
  return router->DispatchAction(action, GetInputTarget()->GetParentTarget());
}

// Returns false, with nothing changed, when there is no enabled option in that direction. The
// caller then tries to scroll instead.
bool ListWidget::HandleMove(int32_t id, bool* changed) {
  using namespace list_action;
  const bool forward = id == NEXT_ITEM || id == NEXT_LINE || id == RANGE_NEXT_ITEM;
  const int32_t current = model_.GetCurrent();
  const int32_t target = model_.NextEnabled(current, forward);
  if (target < 0) return false;
  ListWidgetItem* item = model_.GetOption(current);
  const int32_t before = model_.GetSelectedIndex();
  if (model_.IsMultiple() || (item != nullptr && item->IsSelected())) {
    model_.MoveTo(anchor_, target);
  } else {
    // In single choice with the current option not selected, the first step selects it in place
    // and does not move. With option 0 current and nothing selected, Down selects 0 and the next
    // Down goes to 1.
    model_.Select(current, true);
  }
  *changed = !model_.IsMultiple() && model_.GetSelectedIndex() != before;
  PixelRect row;
  GetItemContentRect(model_.GetCurrent(), &row);
  ScrollIntoView(row);
  return true;
}

bool ListWidget::HandleInputAction(InputCommand* action) {
  using namespace list_action;
  const int32_t id = action->ActionId();
  if (id == INPUT_ACTION_PAN_DOCUMENT || id == INPUT_ACTION_PAN_DOCUMENT_VERTICAL) {
    return UiControl::HandleInputAction(action);
  }
  const int32_t options = model_.OptionCount();
  const int32_t old_current = model_.GetCurrent();
  const int32_t old_selected = model_.GetSelectedIndex();
  // The fixed end of a range. It is taken from the current option when none is set and kept while
  // Shift is held: Shift+Down twice from option 3 passes 3 to the model both times.
  if (anchor_ < 0) anchor_ = old_current;
  const int32_t row = model_.GetItemHeight();
  // Whole rows in the widget's height: 100 pixels with rows of 20 give 5. A row height of 0 gives
  // a page of 0, which avoids the division and leaves the target at the current option.
  const int32_t page = row > 0 ? GetHeight() / row : 0;
  bool changed = false;
  bool moved = false;
  switch (id) {
    case SELECT_ALL:
      // In single choice the action does nothing but still counts as handled.
      if (model_.IsMultiple()) {
        model_.SelectAll(true);
        changed = true;
      }
      break;
    case GO_TO_START:
    case RANGE_GO_TO_START:
      if (options > 0) model_.MoveTo(anchor_, 0);
      moved = true;
      break;
    case GO_TO_END:
    case RANGE_GO_TO_END:
      if (options > 0) model_.MoveTo(anchor_, options - 1);
      moved = true;
      break;
    case PAGE_UP:
    case RANGE_PAGE_UP:
      if (options > 0) model_.MoveTo(anchor_, std::max(0, old_current - page));
      moved = true;
      break;
    case PAGE_DOWN:
    case RANGE_PAGE_DOWN:
      // Clamped to the last option: from 7 of 10 options with a page of 5 the target is 9, not 12.
      if (options > 0) model_.MoveTo(anchor_, std::min(options - 1, old_current + page));
      moved = true;
      break;
    case NEXT_ITEM:
    case PREVIOUS_ITEM:
    case NEXT_LINE:
    case PREVIOUS_LINE:
    case RANGE_NEXT_ITEM:
    case RANGE_PREVIOUS_ITEM:
      if (!HandleMove(id, &changed)) {
        // At either end the list itself scrolls a step, when it can.
        if (!IsStepAction(id) || scrollbar_ == nullptr) return false;
        const bool down = id == NEXT_ITEM || id == NEXT_LINE;
        return scrollbar_->ScrollBy(down ? scrollbar_->GetLineStep() : -scrollbar_->GetLineStep());
      }
      break;
    case CHECK_ITEM:
    case UNCHECK_ITEM: {
      // An empty list has nothing to check, so the action is offered to the parent.
      if (options == 0) return Dispatch(action);
      ListWidgetItem* item = model_.GetOption(old_current);
      if (!model_.IsMultiple() || item == nullptr) break;
      const bool want = id == CHECK_ITEM;
      // An option already in the wanted state leaves the action unhandled.
      if (item->IsSelected() == want) return false;
      item->SetSelected(want);
      changed = true;
      break;
    }
    case UNFOCUS_FORM:
      return Dispatch(action);
    case KEY_PRESSED: {
      const uni_char c = static_cast<uni_char>(action->Data());
      if ((action->Modifiers() & KEY_MODIFIERS_NOT_TYPING) != 0) return false;
      if (c == 0 || (c >= FIRST_NAMED_KEY && c <= LAST_NAMED_KEY)) return false;
      // A character without a match is still taken as handled, and it stays in the typed text.
      const int32_t match = model_.FindTypeahead(list_typeahead::Add(c));
      if (match >= 0) {
        // In single choice only the current option is ever selected, and
        // selecting another deselects it; multiple choice clears them all.
        if (model_.IsMultiple()) model_.SelectAll(false);
        model_.Select(match, true);
        changed = match != old_selected;
      }
      break;
    }
    default:
      return false;
  }
  // The MoveTo() cases are judged here by comparing selections, so going to the start when already
  // there tells the listener nothing.
  if (moved) changed = !model_.IsMultiple() && model_.GetSelectedIndex() != old_selected;
  const int32_t new_current = model_.GetCurrent();
  ScrollToCurrent();
  if (changed) TellChange();
  // In multiple choice rows anywhere may have changed. When a single choice moves, just the row it
  // left and the row it reached need painting.
  if (model_.IsMultiple() || new_current == old_current) {
    InvalidateAll();
  } else {
    InvalidateRow(old_current);
    InvalidateRow(new_current);
  }
  // The next action without a range starts from wherever the current option is then.
  if ((action->Modifiers() & KEY_MODIFIER_SHIFT) == 0) anchor_ = -1;
  return true;
}

// Gaining the focus goes through ScrollToCurrent(), which starts the ticker if the text is too
// wide; losing it puts the text back to its start.
void ListWidget::OnFocusChanged(bool gained, int32_t /*reason*/) {
  if (gained) {
    ScrollToCurrent();
  } else {
    ticker_offset_ = 0;
    StopTimer();
  }
  InvalidateAll();
}

int32_t ListWidget::CanPan(bool vertical) {
  return vertical && scrollbar_ != nullptr && scrollbar_->IsVisible() && scrollbar_->CanScroll() ? 1 : 0;
}

// Without metrics width and height keep the values the caller gave them.
void ListWidget::GetPreferredSize(int32_t* width, int32_t* height, int32_t columns, int32_t rows) {
  if (WidgetMetrics* metrics = Metrics()) metrics->GetPreferredSize(this, width, height, columns, rows);
}

int32_t ListWidget::OnWheel(int32_t lines, int32_t extra) {
  return scrollbar_ != nullptr && scrollbar_->IsVisible() ? scrollbar_->OnWheel(lines, extra) : 0;
}

// Turns a widget position into one in the whole list: y 30 with a scroll value of 40 and content
// at y 2 asks the model about 68. Below the last option the answer is -1.
int32_t ListWidget::OptionAtPoint(WidgetPoint point) {
  PixelRect content;
  GetContentRect(&content);
  const int32_t option = model_.OptionAt(point.y + GetScrollValue() - content.y);
  return option < model_.OptionCount() ? option : -1;
}

// Selects at once on the press, but leaves telling of the change to OnPointerUp(). The tracking
// state is set even when no row is hit, so the matching release is still recognised.
void ListWidget::OnPointerDown(WidgetPoint point, int32_t button, int32_t click_count) {
  if (button != 0) return;
  g_pointer.down = true;
  g_pointer.dragged = false;
  g_pointer.list = this;
  if (model_.OptionCount() == 0) return;
  g_pointer.pressed_on_selected = model_.GetSelectedIndex() >= 0;
  const int32_t option = OptionAtPoint(point);
  if (option < 0) return;
  // Forgets the hovered row, or OnPointerMove() would return early when pressed on the row it saw
  // last.
  hover_ = -1;
  anchor_ = -1;
  ListWidgetItem* item = model_.GetOption(option);
  const int32_t modifiers = PointerModifiers();
  if ((modifiers & MODIFIER_CONTROL) != 0) {
    last_clicked_ = option;
    // Control toggles the option in multiple choice; in single choice it can select but not
    // deselect. A disabled option is left as it is.
    if (item->IsEnabled()) model_.Select(option, model_.IsMultiple() ? !item->IsSelected() : true);
  } else if (!model_.IsMultiple()) {
    // The current option before the press, kept so the release can tell whether the choice really
    // moved.
    pressed_ = model_.GetCurrent();
    last_clicked_ = option;
    // Single choice shares its selecting code with dragging.
    OnPointerMove(point);
  } else if ((modifiers & MODIFIER_SHIFT) != 0) {
    // With 2 clicked last, Shift on 5 selects 2 to 5 and deselects the other enabled options.
    // Without an earlier click the -1 is raised to 0, so the range starts at the first option.
    // last_clicked_ is not moved, so another Shift click pivots on the same option.
    const int32_t from = std::max(0, std::min(last_clicked_, option));
    const int32_t to = std::min(model_.OptionCount() - 1, std::max(last_clicked_, option));
    for (int32_t i = 0; i < model_.OptionCount(); ++i) {
      ListWidgetItem* each = model_.GetOption(i);
      if (each->IsEnabled()) each->SetSelected(i >= from && i <= to);
    }
    model_.SetCurrent(option);
  } else {
    last_clicked_ = option;
    model_.SetCurrent(option);
    // A plain click in multiple choice toggles this option and leaves the others alone.
    if (item->IsEnabled()) item->SetSelected(!item->IsSelected());
  }
  InvalidateAll();
  if (GetListener() != nullptr) GetListener()->OnMouse(this, option, point.x, point.y, 0, 1, click_count);
}

// Without a press only a pop-up list reacts, where the selection follows the pointer.
void ListWidget::OnPointerMove(WidgetPoint point) {
  if (!g_pointer.down && !popup_mode_) return;
  if (g_pointer.down) {
    // Dragging outside the top or bottom edge lets the timer scroll; coming back inside stops it
    // and returns to ticker mode.
    if (point.y < 0) {
      scroll_mode_ = MODE_SCROLL_UP;
      (void)StartTimer(ScrollRepeatDelay(true, false));
    } else if (point.y >= GetHeight()) {
      scroll_mode_ = MODE_SCROLL_DOWN;
      (void)StartTimer(ScrollRepeatDelay(true, false));
    } else if (scroll_mode_ != MODE_TICKER) {
      scroll_mode_ = MODE_TICKER;
      StopTimer();
    }
  }
  const int32_t option = OptionAtPoint(point);
  // Moves within the same row end here, so the selection and repaint work is done once per row
  // entered.
  if (option < 0 || option == hover_) return;
  const int32_t old_hover = hover_;
  hover_ = option;
  g_pointer.dragged = true;
  ListWidgetItem* item = model_.GetOption(option);
  if (model_.IsMultiple() && g_pointer.down && pressed_ >= 0 && option != pressed_) {
    const int32_t from = std::min(pressed_, option), to = std::max(pressed_, option);
    for (int32_t i = 0; i < model_.OptionCount(); ++i) {
      ListWidgetItem* each = model_.GetOption(i);
      if (each->IsEnabled()) each->SetSelected(i >= from && i <= to);
    }
    model_.SetCurrent(option);
  } else if (item->IsEnabled()) {
    if (model_.IsMultiple()) model_.SelectAll(false);
    model_.Select(option, true);
  }
  if (model_.IsMultiple() && old_hover >= 0 && (option - old_hover > 1 || old_hover - option > 1)) {
    InvalidateAll();
  } else {
    InvalidateRow(old_hover);
    InvalidateRow(option);
    InvalidateRow(model_.GetCurrent());
  }
}

// Ends the tracking before any listener is called, so a listener may use Select() on a
// single-choice list again. The values still needed are copied first.
void ListWidget::OnPointerUp(WidgetPoint point, int32_t button, int32_t click_count) {
  if (button != 0 || !g_pointer.down) return;
  const int32_t pressed = pressed_;
  const bool pressed_on_selected = g_pointer.pressed_on_selected;
  g_pointer = ListPointerState{};
  pressed_ = -1;
  hover_ = -1;
  if (scroll_mode_ != MODE_TICKER) scroll_mode_ = MODE_TICKER;
  StopTimer();
  if (model_.OptionCount() == 0) return;
  // A release outside the widget asks for the drop-down to close and reports neither a click nor a
  // change.
  if (point.x < 0 || point.y < 0 || point.x >= GetWidth() || point.y >= GetHeight()) {
    if (InputRouter* router = InputRouter::Current()) {
      (void)router->InvokeAction(list_action::CLOSE_DROPDOWN, 0, nullptr, GetInputTarget());
    }
    return;
  }
  // A pop-up list reports its current option, even when the pointer is released over a disabled
  // row or below the last one.
  const int32_t option = popup_mode_ ? model_.GetCurrent() : OptionAtPoint(point);
  if (GetListener() != nullptr) GetListener()->OnMouse(this, option, point.x, point.y, 0, 0, click_count);
  // A release under no row changed nothing.
  if (option < 0) return;
  // Releasing on the option that was current before, with a selection already there, is no change.
  // If nothing was selected before the press, the same click does count as one.
  if (!model_.IsMultiple() && option == pressed && pressed_on_selected) return;
  TellChange();
}

void ListWidget::PaintContent(ControlPainterSet* painters, const PixelRect& /*rect*/) {
  auto* set = dynamic_cast<WidgetPainterSet*>(painters);
  if (set == nullptr) return;
  PixelRect bounds;
  GetBounds(&bounds);
  (void)set->Draw([&](WidgetPainter* p) { return p->DrawFieldFrame(bounds); });
  const int32_t row = model_.GetItemHeight();
  if (model_.ItemCount() == 0 || row <= 0) return;
  PixelRect content;
  GetContentRect(&content);
  BeginClipping(content);
  const int32_t scroll = GetScrollValue();
  // Painting starts at the first visible row; the rows above are skipped
  // by the group entries alone.
  const int32_t first_row = std::max(0, scroll / row);
  int32_t open_groups = 0;
  const int32_t first = model_.ItemAtRow(first_row, &open_groups);
  // The first row may be cut off at the top: a scroll value of 50 with rows of 20 skips 2 rows and
  // starts at content.y - 50 + 40, 10 pixels above the content.
  int32_t y = content.y - scroll + first_row * row;
  const int32_t indent_step = IsRightToLeft() ? -ListModel::GROUP_INDENT : ListModel::GROUP_INDENT;
  ListWidgetItem* current = model_.GetOption(model_.GetCurrent());
  // Groups opened above the first painted row still indent it, so their number comes from
  // ItemAtRow().
  int32_t indent = open_groups * indent_step;
  for (int32_t i = first; i < model_.ItemCount(); ++i) {
    ListWidgetItem* item = model_.GetItem(i);
    // A group's end takes no height; it only undoes the indent its header added.
    if (item->IsGroupEnd()) {
      indent -= indent_step;
      continue;
    }
    // What is added to x is taken off the width, so the right edge stays put at any depth.
    const PixelRect row_rect{content.x + indent, y, content.width - indent, row};
    if (y >= content.y - row) {
      (void)set->Draw([&](WidgetPainter* p) { return p->DrawListItem(row_rect, item, 1, item == current, indent); });
    }
    y += row;
    if (item->IsGroupHeader()) indent += indent_step;
    if (y > content.y + content.height + row) break;
  }
  // Pairs with BeginClipping() above; a return added between the two would leave the clip in
  // force.
  EndClipping();
}

void ListWidget::OnResized(int32_t /*width*/, int32_t /*height*/) { UpdateScrollbar(); }

void ListWidget::OnFontChanged(bool /*font_changed*/, bool /*anything_changed*/) {
  // Measuring comes first, because the scrollbar's range and steps are worked out from the new row
  // height.
  MeasureAll();
  UpdateScrollbar();
}

// Both preferences can move the scrollbar to the other side, which shifts the rows too, hence the
// full repaint.
void ListWidget::PrefPart::PrefIntChanged(int32_t group_id, int32_t index, int32_t /*value*/) {
  if (group_id != PREF_GROUP_DISPLAY) return;
  if (index != DISPLAY_PREF_LEFT_HANDED_UI && index != DISPLAY_PREF_RTL_FLIPS_UI) return;
  owner_->UpdateScrollbar();
  owner_->InvalidateAll();
}

void ListWidget::ScrollListener::OnScroll(UiControl* /*widget*/, int32_t /*old_value*/, int32_t /*new_value*/,
                                          bool /*by_user*/) {
  // A form list's place may have moved with its page since it last painted.
  if (WidgetBinding* binding = owner_->GetBinding(false)) binding->UpdateWidgetRect();
  owner_->InvalidateAll();
}
