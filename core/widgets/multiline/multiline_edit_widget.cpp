/*
 * Runs a text field of many lines on top of a text model: it turns keys, pointer, wheel, menu and
 * composition events into model calls and keeps scrollbars, caret and listener in step. Edit and
 * move actions meet in HandleEditAction, which changes the model, then scrolls and repaints.
 * Layout goes through RequestRelayout, which BeginChanges and EndChanges can hold back.
 * PrepareFont has to run before the model measures text. Undo and Redo replay records without
 * writing new ones, and a composition uses Undo to swap its provisional text. OnTeardown drops the
 * model, so methods test model_ before using it.
 */
#include "core/widgets/multiline/multiline_edit_widget.h"

#include <algorithm>
#include <cstdlib>

#include "core/port/port_child_view.h"
#include "core/port/port_clipboard.h"
#include "core/prefs/input/input_command.h"
#include "core/widgets/base/control_painter_set.h"
#include "core/widgets/base/widgets_module.h"
#include "core/widgets/edit/edit_action_ids.h"
#include "core/widgets/edit/edit_menu.h"
#include "core/widgets/edit/edit_text_rules.h"
#include "core/widgets/host/widget_host_callback.h"
#include "core/widgets/host/widget_view.h"
#include "core/widgets/paint/widget_metrics.h"
#include "core/widgets/paint/widget_painter.h"
#include "core/widgets/paint/widget_painter_set.h"
#include "core/widgets/skin/skin_color.h"
#include "core/widgets/text/ime_composition.h"
#include "core/widgets/text/text_drawing_view.h"

using namespace edit_action;

namespace {

constexpr int32_t ACTION_PAN_X = 1;
constexpr int32_t ACTION_PAN_Y = 2;
constexpr int32_t ACTION_GO_TO_START = 59;
constexpr int32_t ACTION_GO_TO_END = 60;
constexpr int32_t ACTION_PAGE_UP = 65;
constexpr int32_t ACTION_PAGE_DOWN = 66;
constexpr int32_t ACTION_NEXT_LINE = 75;
constexpr int32_t ACTION_PREVIOUS_LINE = 76;
constexpr int32_t ACTION_RANGE_GO_TO_START = 77;
constexpr int32_t ACTION_RANGE_GO_TO_END = 78;
constexpr int32_t ACTION_RANGE_PAGE_UP = 81;
constexpr int32_t ACTION_RANGE_PAGE_DOWN = 82;
constexpr int32_t ACTION_RANGE_NEXT_LINE = 91;
constexpr int32_t ACTION_RANGE_PREVIOUS_LINE = 92;
constexpr int32_t ACTION_COPY_LABEL_TEXT = 109;

// Shared by all multi-line fields; valid until the next request.
TextLayoutParams g_layout_params;
// The field the host's edit menu acts on; cleared when that field goes.
MultilineEditWidget* g_menu_target = nullptr;

// Null when there is no current module, so callers must test the result; Copy and Paste then
// return STATUS_OK without doing anything.
PortClipboard* Clipboard() {
  WidgetsModule* module = WidgetsModule::Current();
  return module != nullptr ? module->GetClipboard() : nullptr;
}

// One closed range from 59 to 92 takes in plain and range-selecting moves alike: 66 passes, 109
// does not. HandleEditAction treats an id outside it as an edit, which a read-only field refuses.
bool IsMovement(int32_t id) { return id >= ACTION_GO_TO_START && id <= ACTION_RANGE_PREVIOUS_LINE; }

// Gate for HandleInputAction, which answers false for an id outside these ranges instead of
// passing it on. A new edit or move id has to fall within one of them and also get a case in
// HandleEditAction's switch.
bool IsEditOrMove(int32_t id) {
  return (id >= ACTION_CONVERT_HEX && id <= ACTION_BACKSPACE_WORD) || id == ACTION_GO_TO_START ||
         id == ACTION_GO_TO_END || (id >= ACTION_LINE_START && id <= ACTION_PAGE_DOWN) ||
         (id >= ACTION_NEXT_CHARACTER && id <= ACTION_RANGE_PAGE_DOWN) ||
         (id >= ACTION_RANGE_NEXT_CHARACTER && id <= ACTION_RANGE_PREVIOUS_LINE);
}

}  // namespace

// The bare numbers are the values of the constants above from ACTION_GO_TO_START to
// ACTION_RANGE_PREVIOUS_LINE, so renumbering one means changing both places. HandleEditAction uses
// the answer to decide whether remembered_x_ survives the action.
bool IsVerticalMoveAction(int32_t action) {
  switch (action) {
    case 59: case 60: case 65: case 66: case 75: case 76: case 77: case 78: case 81: case 82: case 91: case 92:
      return true;
    default:
      return false;
  }
}

// Takes ownership of a zero-terminated text and hands back one without u'\r': "a\r\nb" becomes
// "a\nb". Null stays null. When the copy can't be allocated the original comes back with its
// carriage returns still in it, so the caller gets usable text either way.
Own<uni_char[]> RemoveCarriageReturns(Own<uni_char[]> text) {
  if (text == nullptr) return text;
  size_t length = 0;
  while (text[length] != 0) ++length;
  // Sized for a text with no carriage return at all, plus the terminator, so the loop below can't
  // run past the end.
  Own<uni_char[]> copy = MakeOwnArray<uni_char>(length + 1);
  if (copy == nullptr) return text;
  size_t out = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] != u'\r') copy[out++] = text[i];
  }
  copy[out] = 0;
  return copy;
}

// A constructor can't return a Status, so a failure is left in construction_status_ and the rest
// of the setup is skipped. The model and the bars may then be null, which is why later methods
// test them.
MultilineEditWidget::MultilineEditWidget() {
  SetFlag(FLAG_FOCUSABLE, true);
  ghost_text_.SetOwner(&text_owner_);
  model_ = MakeOwn<MultilineTextModel>(this);
  Own<ScrollbarWidget> horizontal, vertical;
  if (model_ == nullptr || ScrollbarWidget::Create(&horizontal, true).IsError() ||
      ScrollbarWidget::Create(&vertical, false).IsError()) {
    construction_status_ = STATUS_NO_MEMORY;
    return;
  }
  // Both bars exist by now. Ownership leaves the local holders here, and the bars go into the
  // widget tree through AddChild below; the members are plain pointers.
  horizontal_ = horizontal.release();
  vertical_ = vertical.release();
  for (ScrollbarWidget* bar : {horizontal_, vertical_}) {
    // The bars start hidden; LayoutScrollbars decides which of them show once there is a size to
    // work with.
    bar->SetVisible(false);
    bar->SetListener(&scrollbar_listener_, true);
    AddChild(bar, true);
  }
  SetImageFlag(true);
  if (GetSkinImage()->SetSkin("MultilineEdit Skin", 0, 0, nullptr).IsError()) {
    construction_status_ = STATUS_NO_MEMORY;
    return;
  }
  SetTracksDocumentPosition(true);
  SetInsets(1, 1, 1, 1);
}

MultilineEditWidget::~MultilineEditWidget() {
  // The menu can still deliver a command after the field has gone. With the target cleared,
  // MultilineMenuCommand finds null and does nothing.
  if (g_menu_target == this) g_menu_target = nullptr;
}

Status MultilineEditWidget::Create(Own<MultilineEditWidget>* out) { return CreateWidget(out); }

void MultilineEditWidget::OnTeardown() {
  if (g_menu_target == this) g_menu_target = nullptr;
  if (native_input_) {
    // The flag drops before the call, so anything EndTextInput sets off already sees native input
    // as ended.
    native_input_ = false;
    if (PortChildView* child = NativeInput()) child->EndTextInput(nullptr, nullptr);
  }
  // The composition is only pointed to, not owned, so it is let go rather than destroyed.
  composition_ = nullptr;
  composing_ = false;
  model_.reset();
}

// Walks from the view to its node to the child view, and gives null if a link is missing. The
// result is looked up afresh on each call and never stored, so callers test it each time.
PortChildView* MultilineEditWidget::NativeInput() {
  WidgetView* view = GetView();
  WidgetViewNode* node = view != nullptr ? view->GetViewNode() : nullptr;
  return node != nullptr ? node->GetChildView() : nullptr;
}

TextDrawingView* MultilineEditWidget::TextView() { return TextViewSource::For(GetView()); }

// Sets the same font on the widget view and on the drawing view, since both take part in measuring
// or painting. Call it before the model lays out, hit-tests or paints.
void MultilineEditWidget::PrepareFont() {
  const int32_t style = IsItalic() ? 2 : 1;
  if (GetView() != nullptr) GetView()->SetFont(GetFontNumber(), GetFontSize(), GetFontWeight(), style);
  if (TextDrawingView* view = TextView()) view->SetFont(GetFontNumber(), GetFontSize(), GetFontWeight(), style);
  // A line height of 0 means not yet chosen. It becomes 1.2 times the font size, in whole pixels
  // and without regard to sign: -16 gives 16 * 12 / 10 = 19. A height set earlier is kept.
  if (model_ != nullptr && model_->GetLineHeight() == 0) model_->SetLineHeight(std::abs(GetFontSize()) * 12 / 10);
}

// Fills the one shared g_layout_params and returns its address, so a second call, even from
// another field, overwrites the first answer. Read what you need before anything else can ask.
TextLayoutParams* MultilineEditWidget::GetLayoutParams() {
  PrepareFont();
  TextLayoutParams& p = g_layout_params;
  TextDrawingView* view = TextView();
  p.model = model_.get();
  p.view = view;
  p.wrap = wrap_;
  p.right_to_left = IsRightToLeft();
  p.read_only = IsReadOnly();
  p.overstrike = overstrike_;
  // A label shows its selection only while focused; other fields show it all the time.
  p.selection_visible = !label_mode_ || GetInputTarget()->IsFocused();
  // While a composition is attached it decides about the caret, overriding both the blink state
  // and read-only.
  p.caret_visible = composition_ != nullptr ? composition_->show_caret : (!caret_hidden_ && !IsReadOnly());
  if (view != nullptr) {
    const TextFontMetrics metrics = view->GetFontMetrics();
    p.font_height = metrics.ascent + metrics.descent;
  } else {
    p.font_height = 0;
  }
  p.composition_anchor = composition_anchor_;
  // An attached composition is passed on only once its text has been put in the model, which is
  // what composing_ records.
  p.composition = composing_ ? composition_ : nullptr;
  p.alignment = GetAlignment();
  p.font_number = GetFontNumber();
  p.font_size = GetFontSize();
  p.font_weight = GetFontWeight();
  p.italic = IsItalic();
  p.fallback_hint = 0;
  return &p;
}

// Gives the place of content point 0,0 in widget coordinates and returns whether a visible
// vertical bar stands on the left. With a left inset of 1, a scroll of 30 and a bar 16 wide on the
// left, x is 1 - 30 + 16 = -13.
bool MultilineEditWidget::GetContentOrigin(int32_t* x, int32_t* y) {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  GetInsets(&left, &top, &right, &bottom);
  const bool bar_left = vertical_ != nullptr && vertical_->IsVisible() && ScrollbarOnLeft();
  *x = left - ScrollValue(horizontal_) + (bar_left ? vertical_->GetWidth() : 0);
  *y = top - ScrollValue(vertical_);
  return bar_left;
}

// The widget's bounds less the visible bars. The insets are still included, so GetHeightOverflow
// has to add them itself.
void MultilineEditWidget::GetContentRect(PixelRect* rect) {
  GetBounds(rect);
  if (vertical_ != nullptr && vertical_->IsVisible()) {
    if (ScrollbarOnLeft()) rect->x += vertical_->GetWidth();
    rect->width -= vertical_->GetWidth();
  }
  if (horizontal_ != nullptr && horizontal_->IsVisible()) rect->height -= horizontal_->GetHeight();
}

// Undoes the content origin: with an origin of -13, widget x 10 is content x 23. The result
// depends on the current scroll values, so convert again after scrolling.
ContentPoint MultilineEditWidget::ToContent(WidgetPoint point) {
  int32_t x = 0, y = 0;
  GetContentOrigin(&x, &y);
  return ContentPoint{point.x - x, point.y - y};
}

bool MultilineEditWidget::InContentArea(WidgetPoint point) {
  PixelRect area;
  GetContentRect(&area);
  return PixelRect::ContainsPoint(area, point.x, point.y);
}

// Sizes the view and both bars from the bounds, insets and content. The order matters: width
// first, then wrapping at that width, then the horizontal bar, then the height that bar leaves. It
// can be called repeatedly; with an unchanged view width it doesn't lay the text out again.
void MultilineEditWidget::LayoutScrollbars() {
  if (model_ == nullptr || vertical_ == nullptr) return;
  PixelRect bounds;
  GetBounds(&bounds);
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  GetInsets(&left, &top, &right, &bottom);
  const int32_t available_width = bounds.width - left - right;
  const int32_t available_height = bounds.height - top - bottom;
  ControlPainterSet* painters = GetPainterSet();
  const int32_t bar_width = painters != nullptr ? painters->GetScrollbarWidth(this) : DEFAULT_SCROLLBAR_BREADTH;
  const int32_t bar_height = painters != nullptr ? painters->GetScrollbarHeight(this) : DEFAULT_SCROLLBAR_BREADTH;
  // Mode 2 hides both bars; in the other modes the vertical bar is shown even if there is nothing
  // to scroll.
  const bool show_vertical = scrollbar_mode_ != 2;
  // The words are wrapped at the width the vertical bar leaves before the
  // horizontal bar is chosen by how wide they came out.
  const int32_t view_width = std::max(0, available_width - (show_vertical ? bar_width : 0));
  if (view_width != model_->ViewWidth()) {
    // The new width has to reach the model before Relayout, which wraps at it. Inside a batch the
    // layout is left alone here.
    model_->SetViewSize(view_width, model_->ViewHeight());
    if (wrap_ && batch_depth_ == 0) ReportIfFailed(model_->Relayout(false));
  }
  bool show_horizontal = false;
  if (show_vertical) {
    // Unwrapped text and mode 1 always get the bar. Otherwise the content must be wider than the
    // view and there must be room for the bar and one line. With 200 available and a bar of 16,
    // content 185 wide qualifies and 184 does not.
    show_horizontal = !wrap_ || scrollbar_mode_ == 1 ||
                      (model_->ContentWidth() > available_width - bar_width &&
                       available_height >= bar_height + model_->GetLineHeight());
  }
  const bool bar_left = ScrollbarOnLeft();
  if (show_vertical) {
    // The vertical bar stops above a visible horizontal one, and the horizontal bar starts beside
    // the vertical one, so they don't overlap in the corner.
    vertical_->SetRect(PixelRect{bar_left ? 0 : bounds.width - bar_width, 0, bar_width,
                                 show_horizontal ? bounds.height - bar_height : bounds.height},
                       false);
  }
  if (show_horizontal) {
    horizontal_->SetRect(PixelRect{bar_left ? bar_width : 0, bounds.height - bar_height, bounds.width - bar_width,
                                   bar_height},
                         false);
  }
  vertical_->SetVisible(show_vertical);
  horizontal_->SetVisible(show_horizontal);
  const int32_t view_height = std::max(0, available_height - (show_horizontal ? bar_height : 0));
  // Only now is the height known, because it depends on whether the horizontal bar is shown.
  model_->SetViewSize(view_width, view_height);
  for (ScrollbarWidget* bar : {vertical_, horizontal_}) bar->SetEnabled(IsEnabled());
  const int32_t line = model_->GetLineHeight();
  vertical_->SetSteps(line, view_height);
  horizontal_->SetSteps(line, view_width);
  // The largest scroll value is the content that doesn't fit: 500 high in a view of 120 gives 380.
  // Content that fits gives 0 rather than a negative range.
  vertical_->SetRange(0, std::max(0, model_->ContentHeight() - view_height), view_height);
  horizontal_->SetRange(0, std::max(0, model_->ContentWidth() - view_width), view_width);
}

// Shifts the pixels already on screen where it can and repaints the whole field otherwise.
// Shifting needs a child view and, in a form widget, a scroll made by the user; a scroll from code
// there takes the repaint.
void MultilineEditWidget::ScrollbarListener::OnScroll(UiControl* widget, int32_t old_value, int32_t new_value,
                                                      bool by_user) {
  MultilineEditWidget* owner = owner_;
  PixelRect area;
  owner->GetContentRect(&area);
  PortChildView* child = owner->NativeInput();
  const bool move = child != nullptr && (!owner->IsFormWidget() || by_user);
  if (!move) {
    owner->InvalidateAll();
    return;
  }
  PixelRect root;
  owner->GetRect(&root, true);
  // GetContentRect answers in widget coordinates, while ScrollRect is given the area offset by the
  // widget's root position.
  area.x += root.x;
  area.y += root.y;
  // Content moves against the scroll value: going from 0 to 30 gives -30, which shifts the text up
  // or left.
  const int32_t delta = old_value - new_value;
  const bool horizontal = widget == owner->horizontal_;
  child->ScrollRect(area, horizontal ? delta : 0, horizontal ? 0 : delta);
}

// Takes a rectangle in content coordinates, as the model uses them, and shifts it to widget
// coordinates.
void MultilineEditWidget::InvalidateRect(const PixelRect& rect) {
  int32_t x = 0, y = 0;
  GetContentOrigin(&x, &y);
  Invalidate(PixelRect{rect.x + x, rect.y + y, rect.width, rect.height});
}

// Opens a batch in which layout requests are only noted. Calls nest, and just the outermost one
// clears the notes. Each call needs its own EndChanges.
void MultilineEditWidget::BeginChanges() {
  if (batch_depth_++ == 0) pending_relayout_ = 0;
}

// Closing the outermost batch runs at most one layout for all the requests noted in it. A call
// without an open batch does nothing.
void MultilineEditWidget::EndChanges() {
  if (batch_depth_ == 0 || --batch_depth_ > 0) return;
  // The depth is already 0 here, so this request is carried out instead of being noted again.
  if (pending_relayout_ != 0) RequestRelayout((pending_relayout_ & 2) != 0);
  pending_relayout_ = 0;
}

// Lays the text out and then refits the bars to the new content size, or only takes note while a
// batch is open.
void MultilineEditWidget::RequestRelayout(bool full) {
  if (model_ == nullptr) return;
  if (batch_depth_ > 0) {
    // Bit 1 says a layout is wanted, bit 2 that it must be a full one. Since the bits are only
    // added, one full request among several partial ones makes the final layout full: 1 | 3 is 3.
    pending_relayout_ |= 1 | (full ? 2 : 0);
    return;
  }
  PrepareFont();
  ReportIfFailed(model_->Relayout(full));
  LayoutScrollbars();
}

void MultilineEditWidget::SetReadOnly(bool read_only, int32_t extra) {
  UiControl::SetReadOnly(read_only, extra);
  // A read-only field can't be focused through this flag; making it editable again restores it.
  SetFlag(FLAG_FOCUSABLE, !read_only);
  // A read-only text takes nothing from the host's editor.
  if (read_only && native_input_) {
    native_input_ = false;
    if (PortChildView* child = NativeInput()) child->EndTextInput(nullptr, nullptr);
  }
}

void MultilineEditWidget::OnFontChanged(bool, bool) {
  if (model_ == nullptr || GetView() == nullptr || GetWidth() <= 0) return;
  // Back to 0 so that PrepareFont derives a height from the new font. This also drops a height
  // given through SetLineHeight.
  model_->SetLineHeight(0);
  RequestRelayout(true);
}

void MultilineEditWidget::OnDirectionChanged(bool) {
  LayoutScrollbars();
  InvalidateAll();
}

void MultilineEditWidget::OnPointerEnter(WidgetPoint point) {
  SetCursor(InContentArea(point) ? TEXT_CURSOR : DEFAULT_CURSOR);
}

// The first pass gives the model its new width, wrapped text is then laid out at it, and the
// second pass fits the bars to the content size that came out.
void MultilineEditWidget::OnResized(int32_t, int32_t) {
  LayoutScrollbars();
  if (wrap_ && model_ != nullptr) {
    PrepareFont();
    ReportIfFailed(model_->Relayout(false));
  }
  LayoutScrollbars();
}

// The host needs a new input rectangle only while it is editing natively or a composition is
// attached.
void MultilineEditWidget::OnDocumentPositionChanged() {
  if (!native_input_ && composition_ == nullptr) return;
  if (PortChildView* child = NativeInput()) (void)child->UpdateTextInputRect();
}

// Adds the widget's root position, the content origin and the caret's content position. The
// rectangle has no width, just a line's height, and is scaled to the screen only when there is a
// view. Without a model it is empty.
void MultilineEditWidget::GetCaretRectForIme(PixelRect* rect) {
  *rect = PixelRect{};
  if (model_ == nullptr) return;
  int32_t x = 0, y = 0;
  GetContentOrigin(&x, &y);
  PixelRect root;
  GetRect(&root, true);
  const PixelRect caret{root.x + x + model_->CaretX(), root.y + y + model_->CaretY(), 0, model_->GetLineHeight()};
  if (GetView() == nullptr) {
    *rect = caret;
    return;
  }
  GetView()->ScaleRectToScreen(rect, caret);
}

// Replaces the whole text; null counts as empty.
Status MultilineEditWidget::SetText(const uni_char* text) {
  if (model_ == nullptr) return STATUS_ERROR;
  PrepareFont();
  // Ends a drag in progress, whose press point refers to the old text.
  pointer_mode_ = 0;
  int32_t count = 0;
  while (text != nullptr && text[count] != 0) ++count;
  return model_->SetText(text, count);
}

int32_t MultilineEditWidget::CopyText(uni_char* buffer, int32_t count, int32_t skip, bool hard_wrap) {
  return model_ != nullptr ? model_->CopyText(buffer, count, skip, hard_wrap) : 0;
}

// The same hard_wrap goes to the length and to the copy, since the two must agree for the buffer
// to fit.
Status MultilineEditWidget::GetWrappedText(UniString* out, bool hard_wrap) {
  const int32_t length = GetTextLength(hard_wrap);
  // One unit more than the length, for the terminator written at the end of what was really
  // copied.
  uni_char* buffer = out->ReserveBuffer(length + 1);
  if (buffer == nullptr) return STATUS_NO_MEMORY;
  const int32_t copied = CopyText(buffer, length, 0, hard_wrap);
  buffer[copied] = 0;
  return STATUS_OK;
}

// Empty means no block, or a single block of length 0. Two empty blocks are a line break and count
// as text.
bool MultilineEditWidget::IsEmpty() const {
  if (model_ == nullptr) return true;
  TextBlock* first = model_->FirstBlock();
  return first == nullptr || (first == model_->LastBlock() && first->Length() == 0);
}

// Inserts at the model's caret without testing read-only or telling the listener. Both are left to
// the caller, as Paste and HandleTyping show. Null text is accepted and changes nothing.
Status MultilineEditWidget::InsertText(const uni_char* text, bool record_undo) {
  if (text == nullptr || model_ == nullptr) return STATUS_OK;
  int32_t count = 0;
  while (text[count] != 0) ++count;
  PrepareFont();
  const Status status = model_->InsertText(text, count, record_undo, false);
  ReportIfFailed(status);
  return status;
}

// Same selection as SelectAll, but the listener doesn't hear of it.
void MultilineEditWidget::SelectAllQuiet() {
  if (model_ != nullptr) model_->SelectAll();
}

void MultilineEditWidget::SelectAll() {
  if (model_ == nullptr) return;
  model_->SelectAll();
  if (GetListener() != nullptr) GetListener()->OnSelectionChanged(this);
}

void MultilineEditWidget::ClearSelection() {
  if (model_ == nullptr) return;
  model_->BeginSizeCheck();
  model_->ClearSelection(true);
  model_->EndSizeCheck();
}

void MultilineEditWidget::GetSelection(int32_t* start, int32_t* end) {
  *start = *end = 0;
  if (model_ != nullptr) model_->GetSelectionOffsets(start, end);
}

// The caret lands on the end of the selection. A reversed pair collapses to its start, so 8 and 3
// select nothing at 8.
void MultilineEditWidget::SetSelection(int32_t start, int32_t end) {
  if (model_ == nullptr) return;
  if (end < start) end = start;
  model_->SetSelection(start, end, true);
  model_->SetCaretOffset(end);
  // The next line-up or line-down move aims for this column.
  remembered_x_ = model_->CaretX();
}

void MultilineEditWidget::SetCaretPosition(int32_t position) {
  if (model_ != nullptr) model_->SetCaretOffset(position);
}

void MultilineEditWidget::SetWrap(bool wrap) {
  wrap_ = wrap;
  RequestRelayout(false);
}

void MultilineEditWidget::SetScrollbarMode(int32_t mode) {
  if (mode == scrollbar_mode_) return;
  scrollbar_mode_ = mode;
  LayoutScrollbars();
}

void MultilineEditWidget::SetLineHeight(int32_t pixels) {
  if (model_ == nullptr || pixels == model_->GetLineHeight()) return;
  // The first height, set while the model still has 0, starts no layout; only changing an existing
  // one does.
  const bool replaced = model_->GetLineHeight() != 0;
  model_->SetLineHeight(pixels);
  if (replaced && GetView() != nullptr) RequestRelayout(false);
}

// The call refreshes the shared parameters, read right after it. The taller of the font and the
// model's line height wins, so a tight line height can't cut the caret or the scroll distance
// short.
int32_t MultilineEditWidget::GetLineHeight() {
  GetLayoutParams();
  return std::max(g_layout_params.font_height, model_ != nullptr ? model_->GetLineHeight() : 0);
}

// Positive when text and insets need more height than the bars leave: 300 + 1 + 1 in an area of
// 200 gives 102. Zero or less means everything fits.
int32_t MultilineEditWidget::GetHeightOverflow() {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  GetInsets(&left, &top, &right, &bottom);
  PixelRect area;
  GetContentRect(&area);
  return (model_ != nullptr ? model_->ContentHeight() : 0) + top + bottom - area.height;
}

void MultilineEditWidget::SetScrollbarColors(const WidgetColors& colors) {
  if (horizontal_ != nullptr) horizontal_->SetColors(colors);
  if (vertical_ != nullptr) vertical_->SetColors(colors);
}

// Turns the field into plain shown text: read-only, without bars, and with its selection visible
// only while focused.
void MultilineEditWidget::MakeLabel() {
  SetStyledBorder(true);
  SetReadOnly(true);
  label_mode_ = true;
  scrollbar_mode_ = 2;
  LayoutScrollbars();
}

// Answers 1 only for a bar that is visible and has somewhere to go.
int32_t MultilineEditWidget::CanPan(bool vertical) {
  ScrollbarWidget* bar = vertical ? vertical_ : horizontal_;
  return bar != nullptr && bar->IsVisible() && bar->CanScroll() ? 1 : 0;
}

int32_t MultilineEditWidget::OnPan(int32_t delta, bool vertical, int32_t) {
  ScrollbarWidget* bar = vertical ? vertical_ : horizontal_;
  return bar != nullptr && bar->ScrollBy(delta) ? 1 : 0;
}

// A nonzero extra turns the horizontal bar instead of the vertical one.
int32_t MultilineEditWidget::OnWheel(int32_t lines, int32_t extra) {
  ScrollbarWidget* bar = extra != 0 ? horizontal_ : vertical_;
  return bar != nullptr ? bar->OnWheel(lines, extra) : 0;
}

// ---- painting ----

void MultilineEditWidget::PaintContent(ControlPainterSet* painters, const PixelRect&) {
  // The field's own colour stands unless the painter set has metrics, whose colour then replaces
  // it.
  uint32_t colour = GetTextColour(DEFAULT_TEXT_COLOUR, 0);
  // The frame first: the painters draw the area's face under the text.
  if (auto* set = dynamic_cast<WidgetPainterSet*>(painters)) {
    PixelRect bounds;
    GetBounds(&bounds);
    (void)set->Draw([&](WidgetPainter* p) { return p->DrawTextArea(bounds); });
    if (WidgetMetrics* metrics = set->GetMetrics(this)) colour = metrics->GetFieldTextColour(this);
  }
  // Drops the top eight bits, so 0xFF102030 is passed on as 0x102030.
  PaintText(colour & 0x00FFFFFF);
}

void MultilineEditWidget::PaintText(uint32_t text_colour) {
  TextDrawingView* view = TextView();
  if (model_ == nullptr || view == nullptr) return;
  PrepareFont();
  const bool focused = GetInputTarget()->IsFocused();
  int32_t x = 0, y = 0;
  GetContentOrigin(&x, &y);
  // The model paints in content coordinates.
  view->Translate(x, y);
  // Focus selects which pair of interface colours the model gets. The rectangle is the visible
  // part of the content, starting at the scroll values.
  model_->Paint(text_colour, text_owner_.GetUiColour(focused ? 6 : 7), text_owner_.GetUiColour(focused ? 13 : 14),
                PixelRect{ScrollValue(horizontal_), ScrollValue(vertical_), model_->ViewWidth(), model_->ViewHeight()});
  // The drawing view is shared with whatever paints next, so the shift has to be taken back by
  // exactly the same amounts.
  view->Translate(-x, -y);
}

// ---- caret into view ----

void MultilineEditWidget::ScrollToCaret(int32_t scroll_document) {
  if (model_ == nullptr || !model_->Caret().IsSet()) return;
  // An unfocused read-only field outside a form keeps the reader's scroll position.
  if (!IsFormWidget() && IsReadOnly() && !GetInputTarget()->IsFocused()) return;
  const int32_t caret_x = model_->CaretX();
  const int32_t caret_y = model_->CaretY();
  const int32_t view_width = model_->ViewWidth();
  const int32_t view_height = model_->ViewHeight();
  if (horizontal_ != nullptr) {
    const int32_t value = horizontal_->GetIntValue();
    // Content that fits goes back to 0, so no leftover scroll hides its start.
    if (model_->ContentWidth() <= view_width) {
      horizontal_->SetValue(0, false, true, false);
    } else if (caret_x >= value + view_width) {
      // Past the right edge the view moves SCROLL_LEAD further than needed, so that typing on
      // doesn't scroll at each character.
      horizontal_->SetValue(caret_x - view_width + SCROLL_LEAD, false, true, false);
    } else if (caret_x < value) {
      horizontal_->SetValue(caret_x, false, true, false);
    }
  }
  const int32_t h = GetLineHeight();
  if (vertical_ != nullptr) {
    const int32_t value = vertical_->GetIntValue();
    // The whole caret line has to fit: with the caret at 190, a line of 20 and a view of 100, the
    // value becomes 110.
    if (caret_y + h > value + view_height) {
      vertical_->SetValue(caret_y + h - view_height, false, true, false);
    } else if (caret_y < value) {
      vertical_->SetValue(caret_y, false, true, false);
    }
  }
  if (scroll_document != 0 && IsFormWidget()) {
    int32_t x = 0, y = 0;
    // Read after the bars have moved, because the origin contains their values; an earlier reading
    // would send the document to the wrong place.
    GetContentOrigin(&x, &y);
    ScrollIntoView(PixelRect{x + caret_x, y + caret_y, 1, h});
  }
}

// ---- input actions ----

void MultilineEditWidget::TellChange() {
  if (GetListener() != nullptr) GetListener()->OnChange(this, 0);
}

// Shows the caret at once and starts a fresh blink period, so it stays visible during typing.
// Without focus no timer is started.
void MultilineEditWidget::RestartBlink() {
  caret_hidden_ = false;
  if (GetInputTarget()->IsFocused()) (void)StartTimer(BLINK_MS);
}

// Sets whether the queried action is available now and returns true if it is one this field knows.
// False leaves the queried action untouched for someone else to answer.
bool MultilineEditWidget::AnswerStateQuery(InputCommand* queried) {
  const bool read_only = IsReadOnly();
  const bool text = !IsEmpty();
  PortClipboard* clipboard = Clipboard();
  switch (queried->ActionId()) {
    case ACTION_COPY:
    case ACTION_COPY_TO_NOTE:
      queried->SetEnabled(HasSelection());
      return true;
    case ACTION_UNDO:
    case ACTION_REDO:
      queried->SetEnabled(!read_only && model_ != nullptr &&
                          (queried->ActionId() == ACTION_UNDO ? model_->History().CanUndo()
                                                              : model_->History().CanRedo()));
      return true;
    case ACTION_CLEAR:
    case ACTION_DELETE:
      queried->SetEnabled(!read_only && text);
      return true;
    case ACTION_SELECT_ALL:
      queried->SetEnabled(text);
      return true;
    case ACTION_INSERT:
      queried->SetEnabled(!read_only);
      return true;
    case ACTION_CUT:
      queried->SetEnabled(!read_only && HasSelection());
      return true;
    case ACTION_COPY_LABEL_TEXT:
      queried->SetEnabled(false);
      return true;
    case ACTION_PASTE:
    case ACTION_PASTE_AND_GO:
      queried->SetEnabled(!read_only && clipboard != nullptr && clipboard->HasText());
      return true;
    default:
      return false;
  }
}

// True means the action is used up here; false lets it go on to others. Actions with a case of
// their own come first, and the remaining edits and moves go to HandleEditAction.
bool MultilineEditWidget::HandleInputAction(InputCommand* action) {
  if (model_ == nullptr) return false;
  const int32_t id = action->ActionId();
  switch (id) {
    case ACTION_PAN_X:
    case ACTION_PAN_Y:
      return UiControl::HandleInputAction(action);
    case ACTION_SELECT_ALL:
      SelectAll();
      return true;
    case ACTION_COPY:
    case ACTION_COPY_TO_NOTE:
      ReportIfFailed(Copy());
      return true;
    case ACTION_UNDO:
      // With nothing to undo the action is passed on rather than swallowed; redo does the same.
      if (!model_->History().CanUndo()) return false;
      (void)Undo();
      return true;
    case ACTION_REDO:
      if (!model_->History().CanRedo()) return false;
      (void)Redo();
      return true;
    case ACTION_CLEAR:
      (void)ClearText();
      return true;
    case ACTION_INSERT:
      if (!IsReadOnly()) (void)InsertText(action->Text(), true);
      return true;
    case ACTION_TOGGLE_OVERSTRIKE:
      overstrike_ = !overstrike_;
      return true;
    case ACTION_LEFT_ADJUST:
    case ACTION_RIGHT_ADJUST:
      if (!IsFormWidget()) return false;
      SetAlignment(id == ACTION_LEFT_ADJUST ? 0 : 2, true);
      return true;
    case ACTION_PASTE_MOUSE_SELECTION: {
      PortClipboard* clipboard = Clipboard();
      if (clipboard == nullptr) return true;
      // Paste reads from the selected buffer, so the mouse selection is switched in around it. It
      // must be switched back on leaving, or later copies and pastes would use it too.
      clipboard->SelectBuffer(true);
      if (clipboard->HasText()) {
        if (action->Data() == 1) (void)ClearText();
        (void)Paste();
      }
      clipboard->SelectBuffer(false);
      return true;
    }
    case ACTION_CUT:
      (void)CutSelection();
      return true;
    case ACTION_COPY_LABEL_TEXT:
      return true;
    case ACTION_PASTE:
      (void)Paste();
      return true;
    case ACTION_DIRECTION_LTR:
    case ACTION_DIRECTION_RTL:
      if (IsReadOnly()) return false;
      SetRightToLeft(id == ACTION_DIRECTION_RTL);
      SetAlignment(id == ACTION_DIRECTION_RTL ? 2 : 0, true);
      // Direction and alignment change where the caret stands although its offset is the same, so
      // its geometry is refreshed before the column is remembered.
      model_->UpdateCaretGeometry();
      remembered_x_ = model_->CaretX();
      RequestRelayout(true);
      return true;
    case ACTION_UNFOCUS_FORM:
      // Left to the parent contexts, which the router asks next.
      return false;
    case ACTION_STATE_QUERY:
      return action->CarriedAction() != nullptr && AnswerStateQuery(action->CarriedAction());
    case ACTION_KEY_DOWN:
      // Digits are gathered over several key-downs and used by HandleTyping at the next key press.
      // Returning false keeps the key available to others.
      AccumulateAltDigits(*action, &code_accumulator_);
      return false;
    case ACTION_KEY_PRESSED:
      return HandleTyping(action);
    default:
      break;
  }
  if (!IsEditOrMove(id)) return false;
  // The answer is dropped on purpose of the return below: an edit that a read-only field refuses
  // still counts as used up.
  HandleEditAction(id, 0);
  return true;
}

// Turns a key press into one typed character, or a pair for codes above 0xFFFF. Shortcuts with
// Ctrl, Alt or Meta and named keys other than space and Enter are left to others. A read-only form
// field uses the key up without changing; outside a form it passes the key on.
bool MultilineEditWidget::HandleTyping(InputCommand* action) {
  const uint32_t key = static_cast<uint32_t>(action->Data());
  if ((action->Modifiers() & (MODIFIER_CTRL | MODIFIER_ALT | MODIFIER_META)) != 0) return false;
  if (key >= KEY_FIRST && key <= KEY_LAST && key != KEY_SPACE && key != KEY_ENTER) return false;
  if (key == 0 || (IsReadOnly() && !IsFormWidget())) return false;
  uni_char typed = key == KEY_SPACE ? u' ' : (key == KEY_ENTER ? u'\r' : static_cast<uni_char>(key));
  const int64_t code = code_accumulator_;
  // Cleared before any of the returns below, so a gathered code counts for one key press only.
  code_accumulator_ = 0;
  if (code > LAST_CODE) return true;  // names no character: nothing is typed
  if (code > 0xFFFF) {
    if (IsReadOnly()) return true;
    // Splits the code into a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits give 0xD83D
    // and lower ten bits 0xDE00.
    const uint32_t above = static_cast<uint32_t>(code - 0x10000);
    const uni_char pair[3] = {static_cast<uni_char>(0xD800 + (above >> 10)),
                              static_cast<uni_char>(0xDC00 + (above & 0x3FF)), 0};
    if (InsertText(pair, true).IsOk()) TellChange();
    return true;
  }
  // A gathered code up to 255 is ignored in favour of the character the key itself brought.
  if (code > 255) typed = static_cast<uni_char>(code);
  HandleEditAction(ACTION_KEY_PRESSED, typed);
  return true;
}

// Replaces hexadecimal digits in the caret's block by the character they name. The digits are
// looked for in the selection if it lies within that block, otherwise between the block's start
// and the caret.
void MultilineEditWidget::ConvertHex() {
  TextPosition caret = model_->Caret();
  if (!caret.IsSet()) return;
  TextBlock* block = caret.block;
  int32_t lower = 0;
  int32_t end = caret.offset;
  const TextPosition& a = model_->SelectionStart();
  const TextPosition& b = model_->SelectionEnd();
  if (model_->HasSelection() && a.block == block && b.block == block) {
    lower = std::min(a.offset, b.offset);
    end = std::max(a.offset, b.offset);
  }
  int32_t first = 0;
  const uint32_t code = ParseHexBeforeCaret(lower, end, &first, block->Chars());
  // Zero means no usable digits, and the text stays as it is.
  if (code == 0) return;
  const int32_t block_start = model_->ToTextOffset(TextPosition{block, 0});
  uni_char replacement[3] = {static_cast<uni_char>(code), 0, 0};
  // A result above 0xFFFF holds two text units packed together, the first in the upper half.
  if (code > 0xFFFF) {
    replacement[0] = static_cast<uni_char>(code >> 16);
    replacement[1] = static_cast<uni_char>(code & 0xFFFF);
  }
  // Selecting the digits makes the insertion replace them. Block offsets become text offsets by
  // adding the block's start: 2 to 4 in a block starting at 100 selects 102 to 104.
  model_->SetSelection(block_start + first, block_start + end, true);
  ReportIfFailed(model_->InsertText(replacement, code > 0xFFFF ? 2 : 1, true, true));
}

// Common path for typing, deleting and moving. It notes the old caret, lets the model act, fixes
// up the selection, then scrolls, repaints and reports. Returns false only when a read-only field
// refuses an edit. Callers must have a model.
bool MultilineEditWidget::HandleEditAction(int32_t id, uni_char typed) {
  const bool movement = IsMovement(id);
  if (!movement && IsReadOnly()) return false;
  PrepareFont();
  const int32_t old_x = model_->CaretX();
  const int32_t old_y = model_->CaretY();
  // The offset before the action: range moves select from here, and overstrike replaces the
  // character here.
  const int32_t noted = model_->CaretOffset();
  if (movement) {
    // The caret is repainted at its old place now and at its new place after the move.
    model_->InvalidateCaret();
  } else {
    model_->BeginSizeCheck();
  }
  const bool plain_step = id == ACTION_NEXT_CHARACTER || id == ACTION_PREVIOUS_CHARACTER;
  // With a selection, a plain step doesn't move by a character but collapses to the side it points
  // to: with 3 to 7 selected, next goes to 7 and previous to 3.
  if (plain_step && model_->HasSelection()) {
    int32_t start = 0, end = 0;
    model_->GetSelectionOffsets(&start, &end);
    model_->ClearSelection(true);
    model_->SetCaretOffset(id == ACTION_NEXT_CHARACTER ? end : start);
  } else {
    const int32_t line = model_->GetLineHeight();
    const bool rtl = IsRightToLeft();
    auto hit = [&](int32_t x, int32_t y) { model_->SetCaretFromPoint(ContentPoint{x, y}); };
    // Deletes the selection if there is one; otherwise lets the caret make the move and deletes
    // what it passed. Delete at offset 5 moves to 6, selects 5 to 6 and removes that.
    auto select_passed = [&](auto&& move) {
      if (!model_->HasSelection()) {
        const int32_t from = model_->CaretOffset();
        move();
        model_->ExtendSelection(from, model_->CaretOffset());
      }
      ReportIfFailed(model_->DeleteSelection(true));
    };
    switch (id) {
      case ACTION_CONVERT_HEX:
        ConvertHex();
        break;
      case ACTION_DELETE:
      case ACTION_BACKSPACE:
        select_passed([&] { model_->MoveCharacter(id == ACTION_DELETE, false); });
        break;
      case ACTION_DELETE_WORD:
        select_passed([&] { model_->MoveWord(true, false); });
        break;
      case ACTION_DELETE_TO_END:
        select_passed([&] { model_->MoveToLineEdge(false, false); });
        break;
      case ACTION_BACKSPACE_WORD:
        select_passed([&] { model_->MoveWord(false, false); });
        break;
      case ACTION_GO_TO_START:
        hit(0, 0);
        // Plain moves take account of right-to-left text when choosing the line's edge; the range
        // versions below always name the same edge.
        model_->MoveToLineEdge(!rtl, true);
        break;
      case ACTION_RANGE_GO_TO_START:
        hit(0, 0);
        model_->MoveToLineEdge(true, false);
        break;
      case ACTION_GO_TO_END:
        hit(model_->ContentWidth(), model_->ContentHeight());
        model_->MoveToLineEdge(rtl, true);
        break;
      case ACTION_RANGE_GO_TO_END:
        hit(model_->ContentWidth(), model_->ContentHeight());
        model_->MoveToLineEdge(false, false);
        break;
      case ACTION_LINE_START:
        model_->MoveToLineEdge(!rtl, true);
        break;
      case ACTION_LINE_END:
        model_->MoveToLineEdge(rtl, true);
        break;
      case ACTION_RANGE_LINE_START:
      case ACTION_RANGE_LINE_END:
        model_->MoveToLineEdge(id == ACTION_RANGE_LINE_START, false);
        break;
      case ACTION_PAGE_UP:
      case ACTION_RANGE_PAGE_UP:
        // Vertical moves hit-test at the remembered column and a shifted height, measured from
        // where the caret stood before the action.
        hit(remembered_x_, old_y - model_->ViewHeight());
        break;
      case ACTION_PAGE_DOWN:
      case ACTION_RANGE_PAGE_DOWN:
        hit(remembered_x_, old_y + model_->ViewHeight());
        break;
      case ACTION_NEXT_LINE:
      case ACTION_RANGE_NEXT_LINE:
        hit(remembered_x_, old_y + line);
        break;
      case ACTION_PREVIOUS_LINE:
      case ACTION_RANGE_PREVIOUS_LINE:
        hit(remembered_x_, old_y - line);
        break;
      case ACTION_NEXT_CHARACTER:
      case ACTION_RANGE_NEXT_CHARACTER:
        model_->MoveCharacter(true, true);
        break;
      case ACTION_PREVIOUS_CHARACTER:
      case ACTION_RANGE_PREVIOUS_CHARACTER:
        model_->MoveCharacter(false, true);
        break;
      case ACTION_NEXT_WORD:
      case ACTION_PREVIOUS_WORD:
        model_->MoveWord(id == ACTION_NEXT_WORD, true);
        break;
      case ACTION_RANGE_NEXT_WORD:
      case ACTION_RANGE_PREVIOUS_WORD:
        model_->MoveWord(id == ACTION_RANGE_NEXT_WORD, false);
        break;
      case ACTION_KEY_PRESSED: {
        const TextPosition& caret = model_->Caret();
        if (overstrike_ && !model_->HasSelection() && caret.IsSet() && caret.offset < caret.block->Length()) {
          // Overstrike selects the next character so that the insertion replaces it. At the
          // block's end nothing is selected, so the line break survives.
          model_->SetSelection(noted, noted + 1, true);
        }
        // Enter goes into the model as two units, a carriage return and a line feed.
        const uni_char line_break[2] = {u'\r', u'\n'};
        ReportIfFailed(typed == u'\r' ? model_->InsertText(line_break, 2, true, false)
                                      : model_->InsertText(&typed, 1, true, false));
        break;
      }
      default:
        break;
    }
  }
  if (IsRangeAction(id)) {
    // Selects from the noted offset to the new caret. The listener hears of it only if something
    // is really selected.
    model_->ExtendSelection(noted, model_->CaretOffset());
    if (model_->HasSelection() && GetListener() != nullptr) GetListener()->OnSelectionChanged(this);
  } else if (movement) {
    model_->ClearSelection(true);
    model_->InvalidateCaret();
  } else {
    // Pairs with BeginSizeCheck at the start of an edit.
    model_->EndSizeCheck();
  }
  // Line and page moves keep the column. A caret at x 120 that passes a line only 40 wide returns
  // to 120 on the next long one. Going to the start or end of the text sets a new column.
  if (!IsVerticalMoveAction(id) || id == ACTION_GO_TO_START || id == ACTION_GO_TO_END) {
    remembered_x_ = model_->CaretX();
  }
  ScrollToCaret(1);
  // Read when focus is lost, to decide whether the change is reported as committed.
  if (!movement) changed_since_focus_ = true;
  RestartBlink();
  if (model_->CaretX() != old_x || model_->CaretY() != old_y) {
    int32_t x = 0, y = 0;
    // Taken after ScrollToCaret, which may have moved the origin.
    GetContentOrigin(&x, &y);
    Invalidate(PixelRect{x + model_->CaretX(), y + model_->CaretY(), 1, GetLineHeight()});
  }
  // Last, so a listener that looks at the field finds caret, selection and scroll position
  // settled.
  if (!movement) TellChange();
  return true;
}

// ---- clipboard, undo and redo ----

Status MultilineEditWidget::Copy() {
  if (model_ == nullptr || !model_->HasSelection()) return STATUS_OK;
  PortClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return STATUS_OK;
  UniString selected;
  RETURN_IF_ERROR(model_->GetSelectedText(&selected));
  const int32_t length = selected.Length();
  Own<uni_char[]> text = MakeOwnArray<uni_char>(static_cast<size_t>(length) + 1);
  if (text == nullptr) return STATUS_NO_MEMORY;
  std::copy(selected.CStr(), selected.CStr() + length, text.get());
  text = RemoveCarriageReturns(std::move(text));
  return clipboard->SetText(text.get());
}

Status MultilineEditWidget::CutSelection() {
  if (model_ == nullptr || !model_->HasSelection()) return STATUS_OK;
  // An error from Copy ends the cut before anything is deleted.
  RETURN_IF_ERROR(Copy());
  HandleEditAction(ACTION_DELETE, 0);
  if (!IsFormWidget()) TellChange();
  return STATUS_OK;
}

// Nothing to paste, no clipboard or a read-only field is a success without effect, so an OK status
// doesn't prove that text was added.
Status MultilineEditWidget::Paste() {
  PortClipboard* clipboard = Clipboard();
  if (model_ == nullptr || IsReadOnly() || clipboard == nullptr || !clipboard->HasText()) return STATUS_OK;
  UniString text;
  RETURN_IF_ERROR(clipboard->GetText(&text));
  RETURN_IF_ERROR(InsertText(text.CStr(), true));
  ScrollToCaret(0);
  InvalidateAll();
  remembered_x_ = model_->CaretX();
  TellChange();
  return STATUS_OK;
}

Status MultilineEditWidget::ClearText() {
  if (model_ == nullptr || IsReadOnly()) return STATUS_OK;
  model_->SelectAll();
  // Clearing goes through the ordinary delete instead of SetText, so it is recorded like any other
  // deletion.
  HandleEditAction(ACTION_DELETE, 0);
  if (!IsFormWidget()) TellChange();
  return STATUS_OK;
}

// Shared ending of Undo and Redo, for success only. It closes the size check they opened, so it
// needs a BeginSizeCheck before it.
void MultilineEditWidget::AfterUndoRedo() {
  model_->UpdateCaretGeometry();
  model_->EndSizeCheck();
  remembered_x_ = model_->CaretX();
  ScrollToCaret(0);
  TellChange();
}

// Reverses the newest record. An inserted text is selected and deleted; a deleted one is inserted
// again and left selected. The model is told not to record these steps, so the history changes
// only through MoveToRedo.
Status MultilineEditWidget::Undo() {
  if (model_ == nullptr || IsReadOnly()) return STATUS_OK;
  UndoHistory& history = model_->History();
  UndoRecord* record = history.LastUndo();
  if (record == nullptr) return STATUS_OK;
  PrepareFont();
  model_->BeginSizeCheck();
  Status status = STATUS_OK;
  if (record->IsInsertion()) {
    // An insertion of "abc" at 4 selects 4 to 7, deletes it and leaves the caret at 4.
    model_->SetSelection(record->position, record->position + record->text.Length(), true);
    status = model_->DeleteSelection(false);
    if (status.IsOk()) model_->SetCaretOffset(record->position);
  } else {
    // Cleared first so that the insertion can't replace text that happens to be selected.
    model_->ClearSelection(false);
    model_->SetCaretOffset(record->start);
    status = model_->InsertText(record->text.CStr(), record->text.Length(), false, true);
    if (status.IsOk()) {
      model_->SetSelection(record->start, record->end, true);
      model_->SetCaretOffset(record->end);
    }
  }
  if (status.IsError()) {
    ReportNoMemory();
    return status;
  }
  // Reached only on success; after an error the record stays where it was.
  history.MoveToRedo();
  AfterUndoRedo();
  return STATUS_OK;
}

// Mirror of Undo: an insertion is inserted again at its position, and a deletion selects its old
// range and removes it, leaving the caret at its start.
Status MultilineEditWidget::Redo() {
  if (model_ == nullptr || IsReadOnly()) return STATUS_OK;
  UndoHistory& history = model_->History();
  UndoRecord* record = history.FirstRedo();
  if (record == nullptr) return STATUS_OK;
  PrepareFont();
  model_->BeginSizeCheck();
  Status status = STATUS_OK;
  if (record->IsInsertion()) {
    model_->ClearSelection(false);
    model_->SetCaretOffset(record->position);
    status = model_->InsertText(record->text.CStr(), record->text.Length(), false, true);
  } else {
    model_->SetSelection(record->start, record->end, true);
    status = model_->DeleteSelection(false);
    if (status.IsOk()) model_->SetCaretOffset(record->start);
  }
  if (status.IsError()) {
    ReportNoMemory();
    return status;
  }
  history.MoveToUndo();
  AfterUndoRedo();
  return STATUS_OK;
}

// ---- find ----

bool MultilineEditWidget::FindText(const uni_char* pattern, int32_t length, bool forward, bool match_case,
                                   bool whole_word, int32_t origin, bool select) {
  if (model_ == nullptr || model_->FirstBlock() == nullptr || pattern == nullptr || length <= 0) return false;
  TextPosition start = model_->Caret();
  // An unset caret also falls back to the start of the text, unless origin 2 then moves it to the
  // end.
  if (origin == 1 || !start.IsSet()) start = TextPosition{model_->FirstBlock(), 0};
  if (origin == 2) start = TextPosition{model_->LastBlock(), model_->LastBlock()->Length()};
  TextBlock* block = start.block;
  int32_t from = start.offset;
  int32_t found = -1;
  while (block != nullptr) {
    found = FindInText(block->Chars(), block->Length(), pattern, length, from, forward, match_case, whole_word);
    // Backwards from the caret, a match that ends where the search began is the one found
    // last time; from the text's end it is the last match.
    if (!forward && origin == 0 && found >= 0 && block == start.block && found + length == start.offset) {
      // With a pattern of 3 and the caret at 8, a hit at 5 ends where the search began, so it
      // looks again from 4. A hit at 0 leaves nothing before it, and the search goes on in the
      // previous block.
      found = found > 0 ? FindInText(block->Chars(), block->Length(), pattern, length, found - 1, false, match_case,
                                     whole_word)
                        : -1;
    }
    if (found >= 0) break;
    block = forward ? block->NextBlock() : block->PreviousBlock();
    // Only the first block is searched from the middle; later ones start at the edge they are
    // entered from.
    if (block != nullptr) from = forward ? 0 : block->Length();
  }
  if (found < 0) return false;
  if (select) {
    const int32_t offset = model_->ToTextOffset(TextPosition{block, found});
    model_->SetSelection(offset, offset + length, true);
    model_->SetCaretOffset(offset + length);
    ScrollToCaret(1);
  }
  return true;
}

// ---- pointer ----

void MultilineEditWidget::SelectWordsBetween(ContentPoint a, ContentPoint b) {
  bool affinity = false;
  const TextPosition first = model_->HitTest(a, &affinity);
  const TextPosition second = model_->HitTest(b, &affinity);
  if (!first.IsSet() || !second.IsSet()) return;
  const int32_t first_offset = model_->ToTextOffset(first);
  const int32_t second_offset = model_->ToTextOffset(second);
  // The outer edges are widened, so the earlier point looks back to its word's start and the later
  // one forward to its word's end.
  const TextPosition& early = first_offset <= second_offset ? first : second;
  const TextPosition& late = first_offset <= second_offset ? second : first;
  const int32_t start = model_->ToTextOffset(early) +
                        GetWordStartDelta(early.block->Chars(), early.block->Length(), early.offset);
  const int32_t end = model_->ToTextOffset(late) +
                      GetWordEndDelta(late.block->Chars(), late.block->Length(), late.offset, late.block->Length());
  model_->SetSelection(start, end, true);
  model_->SetCaretOffset(first_offset <= second_offset ? end : start);
}

// Sets the caret or selection and the mode that OnPointerMove follows: 1 drags by character, 2 by
// word, 3 not at all. The listener is told first, whatever the button, and only button 0 goes on.
void MultilineEditWidget::OnPointerDown(WidgetPoint point, int32_t button, int32_t click_count) {
  // Click counts repeat in threes: 1, 2, 3, then 4 is a single click again. A count of 0 is taken
  // as 1.
  const int32_t kind = ((std::max(click_count, 1) - 1) % 3) + 1;
  if (GetListener() != nullptr) GetListener()->OnMouse(this, -1, point.x, point.y, button, 1, kind);
  if (button != 0 || model_ == nullptr) return;
  if (!HasBinding()) GetInputTarget()->TakeFocus(0);
  // During a composition a click must not move the caret, since the provisional text is tied to
  // its anchor.
  if (composing_ || !InContentArea(point)) return;
  PrepareFont();
  press_point_ = ToContent(point);
  dragged_ = false;
  PortChildView* child = NativeInput();
  const bool shift = child != nullptr && (child->IsKeyInputMode() & 2) != 0;
  if (kind == 3) {
    SelectAll();
    pointer_mode_ = 3;
  } else if (kind == 1 && shift) {
    int32_t start = 0, end = 0;
    model_->GetSelectionOffsets(&start, &end);
    const int32_t caret = model_->CaretOffset();
    // The anchor is the end opposite the caret: with 3 to 7 selected and the caret at 3, the
    // anchor is 7. Without a selection the caret itself is the anchor.
    const int32_t anchor = !model_->HasSelection() ? caret : (start == caret ? end : start);
    model_->SetCaretFromPoint(press_point_);
    model_->ExtendSelection(anchor, model_->CaretOffset());
  } else {
    model_->ClearSelection(true);
    model_->SetCaretFromPoint(press_point_);
    pointer_mode_ = kind;
    if (kind == 2) SelectWordsBetween(press_point_, press_point_);
  }
  caret_hidden_ = false;
  // A click sets the column for later line moves.
  remembered_x_ = model_->CaretX();
}

void MultilineEditWidget::OnPointerMove(WidgetPoint point) {
  if ((pointer_mode_ != 1 && pointer_mode_ != 2) || model_ == nullptr) return;
  // Set before OnTimer is called below, which otherwise would blink the caret instead of
  // scrolling.
  dragged_ = true;
  PrepareFont();
  const ContentPoint at = ToContent(point);
  if (InContentArea(point)) {
    RestartBlink();
  } else {
    // Outside the content area it scrolls once straight away and then starts the faster drag timer
    // to keep going while the pointer rests.
    OnTimer();
    (void)StartTimer(DRAG_SCROLL_MS);
  }
  if (pointer_mode_ == 1) {
    model_->SelectBetweenPoints(press_point_, at);
    bool affinity = false;
    const TextPosition caret = model_->HitTest(at, &affinity);
    // The ends are copied before SetCaret and put back after it, so the selection outlasts the
    // caret move.
    const TextPosition start = model_->SelectionStart();
    const TextPosition end = model_->SelectionEnd();
    model_->SetCaret(caret);
    if (start.IsSet()) model_->SetSelectionPositions(start, end);
  } else {
    SelectWordsBetween(press_point_, at);
  }
}

void MultilineEditWidget::OnPointerUp(WidgetPoint point, int32_t button, int32_t click_count) {
  if (InContentArea(point) && GetListener() != nullptr) {
    GetListener()->OnMouse(this, -1, point.x, point.y, button, 0, click_count);
  }
  if (button == 0 && model_ != nullptr) {
    if (dragged_ && model_->HasSelection() && GetListener() != nullptr) GetListener()->OnSelectionChanged(this);
    PortChildView* child = NativeInput();
    const bool shift = child != nullptr && (child->IsKeyInputMode() & 2) != 0;
    // A single click without a drag or Shift must end with no selection, so any that is left is
    // cleared and the caret set again.
    if (!dragged_ && pointer_mode_ == 1 && model_->HasSelection() && !shift) {
      model_->ClearSelection(true);
      model_->SetCaretFromPoint(ToContent(point));
    }
  }
  dragged_ = false;
  // With focus, this also replaces the drag timer by the blink timer.
  RestartBlink();
  pointer_mode_ = 0;
}

// One timer serves two purposes: during a drag it scrolls towards the pointer, otherwise it blinks
// the caret.
void MultilineEditWidget::OnTimer() {
  if (model_ == nullptr) return;
  if ((pointer_mode_ == 1 || pointer_mode_ == 2) && dragged_) {
    WidgetPoint pointer;
    GetPointerPosition(&pointer);
    const ContentPoint at = ToContent(pointer);
    // Taking the scroll value off again gives the distance from the view's edge.
    const int32_t x = at.x - ScrollValue(horizontal_);
    const int32_t y = at.y - ScrollValue(vertical_);
    // The overshoot is the scroll step, so a pointer further out scrolls faster: 15 pixels beyond
    // the edge scrolls by 15.
    if (x < 0) horizontal_->ScrollBy(x);
    if (x > model_->ViewWidth()) horizontal_->ScrollBy(x - model_->ViewWidth());
    if (y < 0) vertical_->ScrollBy(y);
    if (y > model_->ViewHeight()) vertical_->ScrollBy(y - model_->ViewHeight());
    return;
  }
  caret_hidden_ = !caret_hidden_;
  model_->InvalidateCaret();
}

// ---- focus and menu ----

void MultilineEditWidget::OnFocusChanged(bool gained, int32_t) {
  // The calls below can cause another focus change; the flag makes such a nested one return at
  // once.
  if (in_focus_change_ || model_ == nullptr) return;
  in_focus_change_ = true;
  if (gained && !IsReadOnly()) {
    if (PortChildView* child = NativeInput()) {
      native_input_ = true;
      child->BeginTextInput(PortChildView::TEXT_INPUT_MULTI_LINE, nullptr);
    }
  } else if (native_input_) {
    native_input_ = false;
    if (PortChildView* child = NativeInput()) child->EndTextInput(nullptr, nullptr);
  }
  if (gained) {
    caret_hidden_ = false;
    (void)StartTimer(BLINK_MS);
    changed_since_focus_ = false;
  } else {
    StopTimer();
    caret_hidden_ = true;
    model_->InvalidateCaret();
    // The selection's colours depend on focus, so a selected field is repainted whole.
    if (model_->HasSelection()) InvalidateAll();
    if (changed_since_focus_ && GetListener() != nullptr) GetListener()->OnChangeCommitted(this);
    changed_since_focus_ = false;
  }
  in_focus_change_ = false;
}

// The listener may show its own menu; otherwise the host's edit menu opens. The answer is 1 in
// every case, even without a host.
int32_t MultilineEditWidget::OnContextMenu(WidgetPoint point) {
  if (GetListener() != nullptr && GetListener()->OnContextMenu(this, -1, point.x, point.y)) return 1;
  WidgetHostCallback* host = EditMenuHost();
  if (host == nullptr) return 1;
  // The menu's callback receives only a command number, so the field is remembered here before the
  // menu is called.
  g_menu_target = this;
  CallEditMenu(host, this, point, MENU_FLAGS | (HasSelection() ? MENU_SELECTION : 0), !IsEmpty(),
               &MultilineMenuCommand);
  return 1;
}

// Command 0 selects all, 1 copies, 2 pastes, and others are ignored. The field may have gone since
// the menu opened, hence the test for null.
void MultilineMenuCommand(int32_t command) {
  MultilineEditWidget* target = g_menu_target;
  if (target == nullptr || target->model_ == nullptr) return;
  switch (command) {
    case 0:
      target->SelectAll();
      break;
    case 1:
      target->ReportIfFailed(target->Copy());
      break;
    case 2:
      (void)target->Paste();
      break;
    default:
      break;
  }
}

// ---- composition ----

void MultilineEditWidget::StartComposition(ImeComposition* composition, int32_t kind) {
  if (model_ == nullptr || composition == nullptr) return;
  int32_t start = 0, end = 0;
  model_->GetSelectionOffsets(&start, &end);
  composition_anchor_ = model_->HasSelection() ? start : model_->CaretOffset();
  composition_kind_ = kind;
  composition_ = composition;
  if (kind == COMPOSITION_REPLACES_ALL) {
    UniString whole;
    // A composition that replaces everything begins with the field's present text, and its anchor
    // is then 0.
    if (GetWrappedText(&whole, false).IsOk()) ReportIfFailed(composition->SetText(whole.CStr(), whole.Length()));
    composition_anchor_ = 0;
  }
  InvalidateAll();
}

// Swaps the provisional text for the composition's current one. Each round inserts with an undo
// record, and the next round takes it out again through Undo, so only the latest text stays. The
// caret and any target clause are then placed relative to the anchor.
void MultilineEditWidget::UpdateComposition() {
  if (model_ == nullptr || composition_ == nullptr) return;
  PrepareFont();
  if (composing_) {
    (void)Undo();
  } else if (composition_kind_ == COMPOSITION_REPLACES_ALL) {
    composition_anchor_ = 0;
  } else {
    int32_t start = 0, end = 0;
    model_->GetSelectionOffsets(&start, &end);
    // The first round asks again for the anchor, as the caret may have moved since
    // StartComposition.
    composition_anchor_ = model_->HasSelection() ? start : model_->CaretOffset();
  }
  if (composition_kind_ == COMPOSITION_REPLACES_ALL) {
    ImeComposition* attached = composition_;
    // Detached while the text is emptied, so layout parameters requested meanwhile don't refer to
    // the composition.
    composition_ = nullptr;
    ReportIfFailed(SetText(u""));
    composition_ = attached;
  }
  // Set before the insertion, because GetLayoutParams passes the composition on only when this is
  // true.
  composing_ = true;
  changed_since_focus_ = true;
  model_->ClearSelection(false);
  model_->SetCaretOffset(composition_anchor_);
  ReportIfFailed(model_->InsertText(composition_->GetText(), composition_->GetTextLength(), true, true));
  const uni_char* text = composition_->GetText();
  // CrLfLength turns an offset in the composition into a length in the field's text. The caret is
  // held to the text's length first: 9 in a text of 4 counts as 4.
  model_->SetCaretOffset(composition_anchor_ + CrLfLength(text, std::min(composition_->GetCaret(),
                                                                          composition_->GetTextLength())));
  if (composition_->GetTargetClauseLength() > 0) {
    const int32_t clause = composition_anchor_ + CrLfLength(text, composition_->GetTargetClauseStart());
    model_->SetSelection(clause, clause + composition_->GetTargetClauseLength(), true);
  }
  ScrollToCaret(1);
  InvalidateAll();
}

// Inserts the final text once more and then keeps it. Clearing composing_ is what makes it
// permanent: the next UpdateComposition no longer undoes it but starts at a new anchor. The
// composition stays attached for more input.
void MultilineEditWidget::CommitComposition() {
  if (model_ == nullptr || composition_ == nullptr) return;
  UpdateComposition();
  model_->ClearSelection(true);
  model_->SetCaretOffset(composition_anchor_ +
                         CrLfLength(composition_->GetText(), composition_->GetTextLength()));
  composing_ = false;
  composition_anchor_ = model_->CaretOffset();
}

// Detaches the composition. With remove set, provisional text is taken out through Undo and the
// caret returns to the anchor; without it the text stays in the field.
void MultilineEditWidget::CancelComposition(bool remove) {
  if (model_ == nullptr) return;
  if (remove && composing_) {
    (void)Undo();
    model_->SetCaretOffset(composition_anchor_);
  }
  composing_ = false;
  composition_ = nullptr;
  remembered_x_ = model_->CaretX();
  InvalidateAll();
}
