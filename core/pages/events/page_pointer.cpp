// The pointer on a page: presses that fall on frame borders, text
// selection started, deferred and extended by dragging, border drags, and
// the element state bits the cascade matches selectors with.
#include <algorithm>
#include <cstdint>

#include "core/doctree/document/markup_document.h"
#include "core/doctree/hooks/element_event_host.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/form_widget_binding.h"
#include "core/layout/content/content_widgets.h"
#include "core/pages/document/page_document.h"
#include "core/pages/events/page_element_events.h"
#include "core/pages/events/page_event_services.h"
#include "core/pages/events/page_pointer_side.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/layout/page_form_controls.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/prefs/pref_group.h"

// Offers presses, moves and releases to box scroll bars and form widgets first, then to
// PointerMoved, which picks the frameset's borders, the interactive document or pointer_side_.
// Presses leave flags for later events: OnPointerDown sets frame_border_press_,
// BeginPointerSelection sets selecting_ or selection_deferred_, and OnPointerMove and OnPointerUp
// choose by them between dragging a selection and dragging a border. pointer_side_ does the actual
// selecting and may be null, in which case the methods mostly answer OK or nothing. The selection
// queries work on the side SelectionSide finds, which may belong to an inner frame's page.
PagePointerSide::~PagePointerSide() = default;

namespace {
constexpr int32_t UI_DISABLE_TEXT_SELECT = 5;
constexpr int32_t DISPLAY_SCRIPT_RIGHT_CLICKS = 191;
constexpr int32_t POINTER_NOTHING_HERE = 1;

// Pointer words: the button in the low 16 bits, the click count above.
int32_t ButtonOf(int32_t words) { return words & 0xFFFF; }
// A word without a count still reads as one click: 0x00020001 gives button 1 and 2 clicks,
// 0x00000001 gives button 1 and 1 click.
int32_t ClicksOf(int32_t words) { return std::max<int32_t>(1, (words >> 16) & 0xFFFF); }
}  // namespace

FormWidgetBinding* PageDocument::FormControlAt(int32_t x, int32_t y) {
  if (frameset_root_) return nullptr;
  return PageFormControls::BindingAtPoint(GetRootElement(), x, y);
}

// Serves presses, releases and gestures as well as moves, told apart by event. On a frameset page
// the event goes no further than the border test, and the answer tells OnPointerDown whether to
// begin a resize.
int32_t PageDocument::PointerMoved(int32_t event, int32_t x, int32_t y, int32_t words) {
  if (frameset_root_) {
    if (!pointer_side_) return POINTER_NOTHING_HERE;
    int32_t border = pointer_side_->FrameBorderAt(x, y);
    if (border == FRAME_BORDER_NONE) return POINTER_NOTHING_HERE;
    // Fixed and draggable borders differ here in the cursor alone; the caller gets the same answer
    // for both.
    pointer_side_->SetCursor(border == FRAME_BORDER_DRAGGABLE ? CURSOR_DRAGGABLE_BORDER
                                                              : CURSOR_FIXED_BORDER);
    return POINTER_ON_FRAME_BORDER;
  }
  // The page's own interactive document turns the action into its DOM
  // events, in order behind those still being handled.
  if (interactive_)
    return interactive_->Document()->PointerAction(event, x, y, static_cast<uint32_t>(words), 0,
                                                   false);
  if (!pointer_side_) return POINTER_NOTHING_HERE;
  return pointer_side_->PointerEvent(event, x, y, words);
}

void PageDocument::OnPointerDown(int32_t x, int32_t y, int32_t words) {
  PageFormControls::NotePointer(x, y);
  // A press on a box's scroll bar is the bar's alone.
  if (interactive_ && interactive_->BoxWidgetPointer(WIDGET_POINTER_PRESS, x, y)) return;
  // A press on a control's scrollbar is the control's alone.
  if (FormWidgetBinding* control = FormControlAt(x, y)) {
    // False means the control kept the press; true lets it go on to the page's own mouse-down.
    if (!control->OnPointerDown(x, y, ButtonOf(words), ClicksOf(words))) return;
  }
  if (PointerMoved(PAGE_EVENT_MOUSEDOWN, x, y, words) == POINTER_ON_FRAME_BORDER) {
    pointer_side_->BeginFrameResize(x, y);
    frame_border_press_ = 1;
  }
}

Status PageDocument::OnPointerMove(int32_t x, int32_t y, int32_t words, bool button_down) {
  PageFormControls::NotePointer(x, y);
  // A scroll bar being dragged follows the pointer until the release.
  if (interactive_ && interactive_->BoxWidgetPointer(WIDGET_POINTER_MOVE, x, y)) return STATUS_OK;
  // The widget a press went to follows the pointer until the release.
  if (FormWidgetBinding* holder = PageFormControls::PointerHolder()) {
    // Unlike a box's scroll bar above, a widget holding the pointer does not end the move: the
    // page still gets its mouse-move event.
    holder->OnPointerMove(x, y);
  } else if (FormWidgetBinding* control = FormControlAt(x, y)) {
    control->RefreshHover(x, y);
  }
  (void)PointerMoved(PAGE_EVENT_MOUSEMOVE, x, y, words);
  // Set on moves without a button too. BeginPointerSelection clears it when it starts a selection,
  // so the release can tell a drag from a press that stayed in place.
  pointer_moved_ = 1;
  if (!button_down || !pointer_side_) return STATUS_OK;
  // A press deferred at (10, 10) stays deferred while moves report (10, 10). A move to (12, 10)
  // starts the selection at (10, 10), and the block below extends it to (12, 10) in the same call.
  if (selection_deferred_ && (x != deferred_start_x_ || y != deferred_start_y_)) {
    // Cleared before the start is tried, so a failed start is not tried again on the next move.
    selection_deferred_ = 0;
    RETURN_IF_ERROR(pointer_side_->StartSelectionAt(deferred_start_x_, deferred_start_y_));
    selecting_ = 1;
  }
  if (selecting_) {
    RETURN_IF_ERROR(pointer_side_->ExtendSelectionTo(x, y));
    if (!pointer_side_->InKeypadMode()) pointer_side_->RequestAutoScroll();
  } else if (frame_border_press_) {
    pointer_side_->DragBorder(x, y);
  }
  return STATUS_OK;
}

Status PageDocument::OnPointerUp(int32_t x, int32_t y, int32_t words) {
  PageFormControls::NotePointer(x, y);
  if (interactive_ && interactive_->BoxWidgetPointer(WIDGET_POINTER_RELEASE, x, y))
    return STATUS_OK;
  if (FormWidgetBinding* holder = PageFormControls::PointerHolder()) {
    holder->OnPointerUp(x, y, ButtonOf(words), ClicksOf(words));
  }
  // Worked out before the flags it reads are cleared below: 1 after a selection drag, 0 after a
  // press that never moved.
  drag_selection_ended_ = selecting_ && pointer_moved_ ? 1 : 0;
  selection_deferred_ = 0;
  unit_press_ = 0;
  if (selecting_) {
    if (pointer_moved_ && pointer_side_) RETURN_IF_ERROR(pointer_side_->ExtendSelectionTo(x, y));
    selecting_ = 0;
    pointer_moved_ = 0;
    if (pointer_side_) pointer_side_->DropAutoScroll();
  } else if (frame_border_press_) {
    // Ending a border drag sends no mouse-up. The page's own EndFrameResize gets the point first,
    // then the side is told that the drag is over.
    frame_border_press_ = 0;
    EndFrameResize(x, y);
    if (pointer_side_) pointer_side_->EndFrameResize();
    return STATUS_OK;
  }
  (void)PointerMoved(PAGE_EVENT_MOUSEUP, x, y, words);
  return STATUS_OK;
}

void PageDocument::OnPointerGesture(int32_t x, int32_t y, int32_t words, bool second_kind) {
  (void)PointerMoved(second_kind ? PAGE_EVENT_POINTER_SECOND : PAGE_EVENT_POINTER_FIRST, x, y,
                     words);
}

bool PageDocument::AllowsTextSelection() const {
  // The preference is a prohibition, so 0 allows selecting and any other value forbids it.
  return ReadHostPref(PREF_GROUP_UI, UI_DISABLE_TEXT_SELECT) == 0;
}

void PageDocument::DropPointerPressState() {
  // This test needs selecting_, so it has to come before the flag is cleared. A border drag is
  // left as it is, since frame_border_press_ is not touched here.
  if (selecting_ && pointer_side_) pointer_side_->DropAutoScroll();
  selecting_ = 0;
  selection_deferred_ = 0;
  pointer_moved_ = 0;
  drag_selection_ended_ = 0;
  unit_press_ = 0;
}

bool PageDocument::AllowsScriptRightClicks() const {
  // The opposite sense to the text selection preference: here a nonzero value allows.
  return ReadHostPref(PREF_GROUP_DISPLAY, DISPLAY_SCRIPT_RIGHT_CLICKS) != 0;
}

Status PageDocument::ExtendPointerSelection(int32_t x, int32_t y) {
  if (!pointer_side_ || !pointer_side_->HasSelection()) return STATUS_OK;
  return pointer_side_->ExtendSelectionTo(x, y);
}

void PageDocument::RunElementDefaultAction(const DomEventData& event, ScriptTask* task) {
  MarkupDocument* markup = GetMarkupDocument();
  if (!event.target || !markup) return;
  // The host and the action live on this stack frame, so they are valid for the HandleEvent call
  // and no longer.
  PageElementEvents host(this, event.target);
  ElementEvent action;
  action.type = event.type;
  action.host = &host;
  action.state = markup->State();
  action.related = event.related;
  action.target = event.target;
  // An area's event carries the image whose map holds it.
  action.image = event.element != event.target ? event.element : nullptr;
  action.map_x = event.extra_x;
  action.map_y = event.extra_y;
  action.x = event.document_x;
  action.y = event.document_y;
  action.key_or_button = event.key_or_button;
  action.modifiers = event.modifiers;
  action.thread = task;
  (void)event.target->HandleEvent(action);
}

// Selects the word at the point in one go. selecting_ stays as it was, so this call does not
// itself make later moves extend the selection.
Status PageDocument::SelectUnitAtPress(int32_t x, int32_t y) {
  if (!pointer_side_ || !AllowsTextSelection() || pointer_side_->InKeypadMode()) return STATUS_OK;
  RETURN_IF_ERROR(pointer_side_->StartSelectionAt(x, y));
  return pointer_side_->ExpandSelection(1);
}

Status PageDocument::ExpandPointerSelection(int32_t unit) {
  if (!pointer_side_ || !AllowsTextSelection()) return STATUS_OK;
  // Tells BeginPointerSelection to leave the grown selection alone until the release clears the
  // mark.
  unit_press_ = 1;
  return pointer_side_->ExpandSelection(unit);
}

Status PageDocument::BeginPointerSelection(int32_t x, int32_t y, MarkupNode* element) {
  if (!pointer_side_) return STATUS_OK;
  // Without this, the press that grew the selection by a unit would go on to start a new one in
  // its place.
  if (unit_press_ && pointer_side_->HasSelection()) return STATUS_OK;
  const bool disabled = !AllowsTextSelection();
  const bool keypad = pointer_side_->InKeypadMode();
  // Where selecting is not possible, a press still removes the selection that is there.
  if (disabled || keypad) {
    if (pointer_side_->HasSelection()) pointer_side_->ClearTopSelection();
    return STATUS_OK;
  }
  if (pointer_side_->SvgClaimsPress(x, y)) return STATUS_OK;
  // A text node is judged by its parent, which carries the element type and the link tested below.
  MarkupNode* pressed = element && element->IsText() ? element->ParentNode() : element;
  // A press on a link follows it and never selects.
  for (MarkupNode* node = pressed; node; node = node->ParentNode())
    if (pointer_side_->HasLinkUrl(node)) return STATUS_OK;
  if (pressed) {
    // An anchor that gets this far has no link URL, on itself or on an ancestor, as the walk above
    // has already returned for those.
    int32_t type = pressed->Type();
    if (type == HTML_ELEMENT_A || type == HTML_ELEMENT_IMG || type == HTML_ELEMENT_BUTTON ||
        pointer_side_->IsFormControl(pressed)) {
      // The press may be a click: the selection starts once the pointer
      // moves.
      selection_deferred_ = 1;
      deferred_start_x_ = x;
      deferred_start_y_ = y;
      return STATUS_OK;
    }
  }
  // Reached for ordinary content and for a null element: the selection starts at the press without
  // waiting for a move.
  RETURN_IF_ERROR(pointer_side_->StartSelectionAt(x, y));
  selecting_ = 1;
  pointer_moved_ = 0;
  return STATUS_OK;
}

// Translates the stored flags into the cascade's bits, whose values differ: a stored 5 (1 and 4)
// becomes 8 | 4, that is 0xC. Link and form bits are asked for afresh on each call and are absent
// without pointer_side_. The element must not be null.
uint32_t PageDocument::GetElementStateBits(MarkupNode* element) {
  uint32_t dynamic = element->StoredDynamicState();
  uint32_t bits = 0;
  if (dynamic & 1) bits |= 8;
  if (dynamic & 2) bits |= 0x100;
  if (dynamic & 4) bits |= 4;
  if (pointer_side_) {
    if (pointer_side_->HasLinkUrl(element)) bits |= 0x200;
    if (pointer_side_->IsFormControl(element)) bits |= pointer_side_->FormStateBits(element);
  }
  return bits;
}

Status PageDocument::GetLinkAtPoint(int32_t x, int32_t y, UrlHandle* url, UniString* target,
                                    int32_t* frame_id) {
  *url = UrlHandle();
  *frame_id = frame_id_;
  // The outputs are reset first, so a point without a link gives OK, an empty URL and this page's
  // own frame id.
  RETURN_IF_ERROR(target->Set(u""));
  if (!pointer_side_) return STATUS_OK;
  // Added in 64 bits because a large view coordinate plus the scroll offset could overflow 32; a
  // sum above INT32_MAX counts as no link.
  const int64_t document_x = int64_t{x} + ScrollX();
  const int64_t document_y = int64_t{y} + ScrollY();
  if (document_x > INT32_MAX || document_y > INT32_MAX) return STATUS_OK;
  if (!pointer_side_->LinkAt(static_cast<int32_t>(document_x), static_cast<int32_t>(document_y),
                             url, target))
    return STATUS_OK;
  ResolveTarget(target, frame_id);
  return STATUS_OK;
}

PagePointerSide* PageDocument::SelectionSide() {
  // A frameset shows no text of its own: its active frame's page holds the
  // selection. Bounded by the depth of the frame trees, which cannot loop.
  PageDocument* page = this;
  for (int32_t depth = 0; page->frameset_root_ && depth < 32; ++depth) {
    FrameNode* frame = page->GetActiveFrameNode();
    PageDocument* inner = frame ? frame->GetPageDocument() : nullptr;
    // A frameset whose active frame has no page answers with its own side, which may be null.
    if (!inner || inner == page) break;
    page = inner;
  }
  return page->pointer_side_;
}

int32_t PageDocument::CopySelectedText(uni_char* buffer, int32_t size) {
  // Terminated up front, so the caller gets an empty string even when there is no side to fill the
  // buffer.
  if (buffer && size > 0) buffer[0] = 0;
  PagePointerSide* side = SelectionSide();
  return side ? side->GetSelectedText(buffer, size) : 0;
}

int32_t PageDocument::GetSelectedTextLength() {
  PagePointerSide* side = SelectionSide();
  return side ? side->GetSelectedText(nullptr, 0) : 0;
}

bool PageDocument::HasSelection() {
  PagePointerSide* side = SelectionSide();
  return side && side->HasSelection();
}

void PageDocument::ClearSelection(bool, bool) {
  if (PagePointerSide* side = SelectionSide()) side->ClearTopSelection();
}

// Follows active frames from any page, without the frameset test SelectionSide makes. Finding no
// link is not an error: the answer is OK with an empty URL.
Status PageDocument::GetHighlightedLinkUrl(UrlHandle* url, UniString* target) {
  *url = UrlHandle();
  RETURN_IF_ERROR(target->Set(u""));
  PageDocument* page = this;
  // Bounded by the depth of the frame trees, which cannot loop.
  while (FrameNode* frame = page->GetActiveFrameNode()) {
    PageDocument* inner = frame->GetPageDocument();
    if (!inner || inner == page) break;
    page = inner;
  }
  if (page->pointer_side_ && !page->pointer_side_->HighlightedLink(url, target)) *url = UrlHandle();
  return STATUS_OK;
}
