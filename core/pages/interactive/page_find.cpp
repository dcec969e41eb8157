#include "core/pages/interactive/page_find.h"

#include "core/display/view/document_view.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/form_input_type.h"
#include "core/forms/form_widget_binding.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/replaced/form_control_content.h"
#include "core/layout/traversal/find_traversal.h"
#include "core/layout/traversal/select_points_traversal.h"
#include "core/layout/traversal/selection_range.h"
#include "core/pages/document/page_document.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/interactive/page_scroll_frames.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/layout/page_layout_pointer.h"
#include "core/pages/layout/page_styled_walk.h"
#include "core/port/pixel_rect.h"
#include "core/widgets/edit/edit_widget.h"
#include "core/widgets/multiline/multiline_edit_widget.h"

namespace {

using PagePointsWalk = PageStyledWalk<SelectPointsTraversal>;
using PageFindWalk = PageStyledWalk<FindTraversal>;
using PageFindAllWalk = PageStyledWalk<FindAllTraversal>;

SelectionPoint PointOf(const TextPoint& point) noexcept {
  SelectionPoint out;
  out.element = point.node;
  out.offset = point.offset;
  // A text point finds its word again; one on an element stays there.
  if (point.node && point.node->IsText()) (void)out.Resolve();
  return out;
}

TextPoint TextOf(const SelectionPoint& point) noexcept {
  return TextPoint{point.element, point.offset};
}

// The form control content of an element: its own box's, or that of the
// box made for it as a child.
FormControlContent* ControlContentOf(MarkupNode* element) noexcept {
  if (!element || !element->IsElement()) return nullptr;
  auto content_of = [](MarkupNode* node) -> FormControlContent* {
    LayoutNode* box = node->GetLayoutBox();
    return box ? dynamic_cast<FormControlContent*>(box->GetContent()) : nullptr;
  };
  if (FormControlContent* own = content_of(element)) return own;
  for (TreeNode* child = element->FirstChild(); child; child = child->NextSibling()) {
    auto* node = static_cast<MarkupNode*>(child);
    FormControlContent* made = node->IsElement() ? content_of(node) : nullptr;
    if (made && made->FormElement() == element) return made;
  }
  return nullptr;
}

// The text widget of an element's form control, never a password's.
UiControl* SearchableWidget(MarkupNode* element) noexcept {
  FormControlContent* control = ControlContentOf(element);
  FormWidgetBinding* binding = control ? control->GetBinding() : nullptr;
  UiControl* widget = binding ? binding->GetWidget() : nullptr;
  if (!widget || binding->GetInputType() == FORM_INPUT_PASSWORD) return nullptr;
  if (auto* edit = dynamic_cast<EditWidget*>(widget))
    return edit->IsPasswordMode() ? nullptr : edit;
  return dynamic_cast<MultilineEditWidget*>(widget) ? widget : nullptr;
}

// The find-all walk's matches handed on as the selection's hits.
class HitForwarder final : public SearchHitList {
 public:
  explicit HitForwarder(SearchHitSink* sink) noexcept : sink_(sink) {}
  bool AddSearchHit(const SelectionPoint& start, const SelectionPoint& end, bool current) override {
    status = sink_->AddSearchHit(TextOf(start), TextOf(end), current);
    return status.IsOk();
  }
  Status status;

 private:
  SearchHitSink* sink_;
};

}  // namespace

// A text input or text area as the selection finds in it. The widget is
// looked up from the element at each call: a reflow may make it anew.
class PageFind::ControlObject final : public FindTextObject, public ListItem {
 public:
  explicit ControlObject(MarkupNode* element) noexcept : element_(element) {}

  MarkupNode* GetElement() override { return element_; }
  bool GetOwnText(const uni_char** text, int32_t* length) override {
    UiControl* widget = SearchableWidget(element_);
    if (!widget || widget->GetText(&own_text_) != STATUS_OK) return false;
    *text = own_text_.CStr();
    *length = own_text_.Length();
    return true;
  }
  bool IsPassword() override { return SearchableWidget(element_) == nullptr; }
  bool FindText(const uni_char* text, int32_t length, bool forward, bool match_case,
                bool whole_word, int32_t start_mode) override {
    // The page's walk found and selected the match in the widget already.
    if (found_by_walk_) {
      found_by_walk_ = false;
      return true;
    }
    UiControl* widget = SearchableWidget(element_);
    if (!widget) return false;
    int32_t kept_start = 0, kept_end = 0;
    widget->GetSelection(&kept_start, &kept_end);
    // From an end the search starts afresh: a selection left there would
    // be stepped over as the last match.
    if (start_mode != OBJECT_FIND_CONTINUE) widget->SetSelection(kept_end, kept_end);
    bool hit = false;
    if (auto* edit = dynamic_cast<EditWidget*>(widget)) {
      hit = edit->FindText(text, length, forward, match_case, whole_word, start_mode, true);
    } else {
      hit = static_cast<MultilineEditWidget*>(widget)->FindText(text, length, forward, match_case,
                                                                whole_word, start_mode, true);
    }
    if (!hit && start_mode != OBJECT_FIND_CONTINUE) widget->SetSelection(kept_start, kept_end);
    return hit;
  }
  void SelectText(int32_t offset, int32_t length) override {
    if (UiControl* widget = SearchableWidget(element_))
      widget->SetSelection(offset, offset + length);
  }
  void ClearSelection() override {
    found_by_walk_ = false;
    UiControl* widget = SearchableWidget(element_);
    if (!widget) return;
    int32_t start = 0, end = 0;
    widget->GetSelection(&start, &end);
    widget->SetSelection(end, end);
  }

  void MarkFoundByWalk() noexcept { found_by_walk_ = true; }

 private:
  MarkupNode* element_;
  UniString own_text_;
  bool found_by_walk_ = false;
};

PageFind::PageFind(PageDocument* page, PageLayoutHosts* hosts,
                   InteractiveDocument* document) noexcept
    : page_(page), hosts_(hosts), document_(document) {}

PageFind::~PageFind() {
  // The selection's hits and ranges point at the controls: they go first.
  selection_.hitList.DeleteAll();
  selection_.currentHit = nullptr;
  selection_.selection.reset();
  selection_.searchSelection.reset();
  selection_.findObject = nullptr;
  controls_.DeleteAll();
}

PageFind::ControlObject* PageFind::ControlOf(MarkupNode* element, bool make) noexcept {
  if (!element || !element->IsElement()) return nullptr;
  for (ListItem* at = controls_.First(); at; at = at->Next()) {
    auto* control = static_cast<ControlObject*>(at);
    if (control->GetElement() == element) return control;
  }
  if (!make || !SearchableWidget(element)) return nullptr;
  Own<ControlObject> made = MakeOwn<ControlObject>(element);
  if (!made) return nullptr;
  ControlObject* raw = made.release();
  raw->AppendTo(&controls_);
  // Removal reaches only what the document marked.
  element->SetHasDocumentReferences(true);
  return raw;
}

void PageFind::AdoptPageSelection() noexcept {
  PageLayoutPointer* pointer = hosts_->Pointer();
  const SelectionRange* shown = pointer->Selection();
  TextPoint start, end;
  const bool kept = selection_.GetSelectionPoints(&start, &end);
  if (shown && !shown->IsEmpty()) {
    const TextPoint a = TextOf(shown->start);
    const TextPoint b = TextOf(shown->end);
    if (kept && a == start && b == end) return;
    (void)selection_.SetSelection(a, b);
    return;
  }
  // The page's selection was cleared (a press elsewhere): the find goes on
  // from its last match, which the search selection keeps.
  if (kept) {
    selection_.selection.reset();
    selection_.ClearSearchMarks();
  }
}

int32_t PageFind::FindText(const uni_char* text, int32_t length, const PageFindOptions& options,
                           SelectionRect* out) noexcept {
  AdoptPageSelection();
  SelectionRect rect;
  mark_kind_ = SELECTION_KIND_CURRENT_MATCH;
  const int32_t answer =
      selection_.FindText(text, length, options.forward, options.matchCase, options.wholeWord,
                          options.repeat, options.wrap, 0, &rect);
  mark_kind_ = SELECTION_KIND_TEXT;
  if (answer != FIND_FOUND) return answer;
  if (rect.right >= rect.left && rect.bottom >= rect.top) ScrollRectIntoView(rect);
  if (out) *out = rect;
  return answer;
}

int32_t PageFind::FindAll(SearchOptions* options) noexcept {
  return selection_.FindAll(options, nullptr, 0);
}

int32_t PageFind::FindNextHit(SearchOptions* options) noexcept {
  mark_kind_ = SELECTION_KIND_CURRENT_MATCH;
  const int32_t answer = selection_.FindNextHit(options);
  mark_kind_ = SELECTION_KIND_TEXT;
  return answer;
}

void PageFind::Clear() noexcept {
  (void)selection_.ClearSelection(false, true);
  // A drag's selection, which a find would go on from, goes too.
  hosts_->Pointer()->ClearTopSelection();
}

void PageFind::ForgetSubtree(MarkupNode* node) noexcept {
  if (!node) return;
  // The selection forgets every point inside the subtree by its root.
  selection_.ForgetElement(node);
  auto inside = [node](const MarkupNode* at) {
    for (; at; at = at->ParentNode())
      if (at == node) return true;
    return false;
  };
  if (inside(bounds_start_.node) || inside(bounds_end_.node)) {
    bounds_start_ = bounds_end_ = TextPoint{};
    has_bounds_ = false;
  }
  for (ListItem* at = controls_.First(); at;) {
    ListItem* next = at->Next();
    auto* control = static_cast<ControlObject*>(at);
    if (inside(control->GetElement())) {
      selection_.ForgetElement(control->GetElement());
      control->Unlink();
      delete control;  // the list owns its controls
    }
    at = next;
  }
}

void PageFind::ForgetTree() noexcept {
  selection_.hitList.DeleteAll();
  selection_.currentHit = nullptr;
  selection_.elementReferences.DeleteBackend();
  selection_.selection.reset();
  selection_.searchSelection.reset();
  selection_.findElement = nullptr;
  selection_.findObject = nullptr;
  selection_.highlightElement = nullptr;
  selection_.highlightArea = nullptr;
  selection_.highlightSet = false;
  selection_.highlightIsArea = false;
  bounds_start_ = bounds_end_ = TextPoint{};
  has_bounds_ = false;
  controls_.DeleteAll();
}

bool PageFind::HasLaidOutRoot() {
  MarkupNode* root = page_->GetRootElement();
  return root && root->GetLayoutBox();
}

Status PageFind::PointAt(int32_t x, int32_t y, TextPoint* out) {
  *out = TextPoint{};
  if (!HasLaidOutRoot()) return STATUS_OK;
  hosts_->Install();
  PagePointsWalk search(hosts_, x, y, x, y);
  if (search.TraverseDocument(page_->GetRootElement(), nullptr, false) == -2)
    return STATUS_NO_MEMORY;
  if (!search.foundElement) return STATUS_OK;
  SelectionPoint point;
  point.element = search.foundElement;
  point.wordStart = search.foundChars;
  point.wordOffset = search.foundIndex;
  point.position = search.foundPosition;
  point.resolved = 1;
  (void)point.Normalize();
  *out = TextOf(point);
  return STATUS_OK;
}

Status PageFind::ElementContents(MarkupNode* element, TextPoint* start, TextPoint* end) {
  *start = *end = TextPoint{};
  MarkupNode* root = page_->GetRootElement();
  if (!element) element = root;
  if (!element || !HasLaidOutRoot()) return STATUS_OK;
  // Without a view the range only places its points; marking is
  // MarkRange's.
  SelectionRange range;
  (void)range.SelectElementContents(hosts_, root, nullptr, element);
  SetSelectionEndMark(range.start.element, false);
  SetSelectionEndMark(range.end.element, false);
  if (!range.start.element || !range.end.element) return STATUS_OK;
  *start = TextOf(range.start);
  *end = TextOf(range.end);
  return STATUS_OK;
}

bool PageFind::IsBefore(const TextPoint& first, const TextPoint& second) {
  if (!first.IsSet() || !second.IsSet()) return false;
  return SelectionPoint::IsBefore(PointOf(first), PointOf(second));
}

int32_t PageFind::GetText(const TextPoint& start, const TextPoint& end, uni_char* buffer,
                          int32_t size) {
  if (!HasLaidOutRoot()) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  return hosts_->Pointer()->TextBetween(PointOf(start), PointOf(end), buffer, size);
}

bool PageFind::CachedBounds(const TextPoint& start, const TextPoint& end,
                            SelectionRect* out) noexcept {
  if (!has_bounds_ || !(bounds_start_ == start) || !(bounds_end_ == end)) return false;
  *out = bounds_;
  return true;
}

bool PageFind::FlagRange(const TextPoint& start, const TextPoint& end, bool on) noexcept {
  TraversalRect bounds;
  bool any = false;
  if (hosts_->Pointer()->FlagRange(PointOf(start), PointOf(end), on, &bounds, &any) == -2)
    return false;
  bounds_start_ = start;
  bounds_end_ = end;
  has_bounds_ = any;
  if (any) bounds_ = SelectionRect{bounds.left, bounds.top, bounds.right, bounds.bottom};
  return true;
}

bool PageFind::GetRect(const TextPoint& start, const TextPoint& end, SelectionRect* out) {
  if (CachedBounds(start, end, out)) return true;
  if (start.node && start.node->IsElement() && start.node == end.node) {
    // An element's own rectangle: a form control's, the highlight's.
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    if (!start.node->GetLayoutBox() ||
        !hosts_->RestyleOf()->GetBorderRect(start.node, &left, &top, &right, &bottom))
      return false;
    *out = SelectionRect{left, top, right, bottom};
    return true;
  }
  // The range's words, read by a flagging walk that sets: a clear could
  // take the flags of a selection over the same elements.
  if (!FlagRange(start, end, true)) return false;
  return CachedBounds(start, end, out);
}

void PageFind::MarkRange(const TextPoint& start, const TextPoint& end, bool on) {
  PageLayoutPointer* pointer = hosts_->Pointer();
  const SelectionPoint from = PointOf(start);
  const SelectionPoint to = PointOf(end);
  if (!on) {
    // Only the range shown goes; a drag made since stays.
    if (pointer->ShowsRange(from, to)) pointer->ClearTopSelection();
    return;
  }
  TraversalRect bounds;
  bool any = false;
  has_bounds_ = false;
  if (pointer->ShowRange(from, to, mark_kind_, &bounds, &any) == -2) return;
  bounds_start_ = start;
  bounds_end_ = end;
  has_bounds_ = any;
  if (any) bounds_ = SelectionRect{bounds.left, bounds.top, bounds.right, bounds.bottom};
}

void PageFind::UpdateMarks(const TextPoint& start, const TextPoint& end, int32_t) {
  MarkRange(start, end, true);
}

Status PageFind::Find(const FindRequest& request, FindMatch* match) {
  *match = FindMatch{};
  if (!request.text || request.length <= 0 || !HasLaidOutRoot()) return STATUS_OK;
  // The walk reads the text up to its terminating 0.
  RETURN_IF_ERROR(pattern_.Set(request.text, request.length));
  FindOptions options;
  options.forward = request.forward;
  options.matchCase = request.matchCase;
  options.wholeWords = request.wholeWord;
  options.includeFrom = request.fromStart;
  auto* start_control = static_cast<ControlObject*>(request.startObject);
  for (int32_t round = 0; round < 2; ++round) {
    const SelectionPoint from = round == 0 ? PointOf(request.start) : SelectionPoint{};
    hosts_->Install();
    PageFindWalk walk(hosts_, pattern_.CStr(), from, options);
    // A search without room for its partial matches finds nothing.
    if (!walk.Init()) return STATUS_OK;
    if (round == 0 && start_control)
      walk.fromControl = ControlContentOf(start_control->GetElement());
    if (walk.TraverseDocument(page_->GetRootElement(), nullptr, false) == -2)
      return STATUS_NO_MEMORY;
    if (walk.foundControl) {
      ControlObject* control = ControlOf(walk.foundControl->FormElement(), true);
      if (!control) return STATUS_NO_MEMORY;
      control->MarkFoundByWalk();
      match->object = control;
      return STATUS_OK;
    }
    if (walk.HasMatch()) {
      match->start = TextOf(walk.matchStart);
      match->end = TextOf(walk.matchEnd);
      return STATUS_OK;
    }
    // Round again over the whole page only for a search that had a start.
    if (!request.wrap || (!request.start.IsSet() && !start_control)) return STATUS_OK;
    match->wrapped = true;
    start_control = nullptr;
  }
  return STATUS_OK;
}

Status PageFind::FindAll(const FindRequest& request, SearchHitSink* sink) {
  if (!request.text || request.length <= 0 || !HasLaidOutRoot()) return STATUS_OK;
  RETURN_IF_ERROR(pattern_.Set(request.text, request.length));
  FindOptions options;
  options.matchCase = request.matchCase;
  options.wholeWords = request.wholeWord;
  HitForwarder hits(sink);
  hosts_->Install();
  PageFindAllWalk walk(hosts_, pattern_.CStr(), options, &hits);
  if (!walk.Init()) return STATUS_NO_MEMORY;
  const int32_t answer = walk.TraverseDocument(page_->GetRootElement(), nullptr, false);
  RETURN_IF_ERROR(hits.status);
  return answer == -2 ? STATUS_NO_MEMORY : STATUS_OK;
}

void PageFind::MarkHits(const TextPoint* starts, const TextPoint* ends, int32_t count, bool on) {
  // The hits come in document order: one walk flags from the first to the
  // last. The elements between hold no hit but are only looked at more
  // closely when painted. A hit in a control's own text is the control's.
  auto in_text = [this](const TextPoint& point) {
    return point.node && !(point.node->IsElement() && ControlOf(point.node, false));
  };
  int32_t first = 0;
  while (first < count && !in_text(starts[first])) ++first;
  int32_t last = count - 1;
  while (last > first && !in_text(ends[last])) --last;
  if (first >= count || !in_text(ends[last])) return;
  (void)FlagRange(starts[first], ends[last], on);
}

FindTextObject* PageFind::ObjectOf(MarkupNode* element) { return ControlOf(element, true); }

MarkupNode* PageFind::GetKeyboardFormElement() { return document_->keyboardFormElement; }

void PageFind::SetFocusedFormElement(MarkupNode* element) {
  document_->SetFocusedFormElement(element);
}

MarkupNode* PageFind::GetFocusedElement() { return document_->focusedElement; }

int32_t PageFind::UpdateHighlightDisplay() {
  MarkupNode* element = document_->navigationElement;
  SelectionRect rect;
  if (element && GetRect(TextPoint{element, 0}, TextPoint{element, 0}, &rect)) Repaint(&rect);
  return 0;
}

void PageFind::Repaint(const SelectionRect* rect) {
  DocumentView* view = page_->GetDocumentView();
  if (!view) return;
  if (!rect) {
    view->InvalidateRect(PixelRect{page_->ScrollX(), page_->ScrollY(), page_->GetViewWidth(),
                                   page_->GetViewHeight()},
                         false);
    return;
  }
  const int64_t width = int64_t{rect->right} - rect->left + 1;
  const int64_t height = int64_t{rect->bottom} - rect->top + 1;
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return;
  view->InvalidateRect(
      PixelRect{rect->left, rect->top, static_cast<int32_t>(width), static_cast<int32_t>(height)},
      false);
}

void PageFind::ScrollRectIntoView(const SelectionRect& rect) {
  const int64_t width = int64_t{rect.right} - rect.left + 1;
  const int64_t height = int64_t{rect.bottom} - rect.top + 1;
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return;
  const PixelRect box{rect.left, rect.top, static_cast<int32_t>(width),
                      static_cast<int32_t>(height)};
  // The match's scroll containers move first, then the view and the
  // frames around the page; each centres it on the axes where it lay
  // outside.
  const PageRange* selected = selection_.selection.get();
  MarkupNode* element = selected ? selected->start.node : nullptr;
  (void)PageScrollFrames::ScrollRectIntoView(page_, hosts_, box, element, 0);
}

void PageFind::GetScrollPosition(int32_t* x, int32_t* y) {
  *x = page_->ScrollX();
  *y = page_->ScrollY();
}

void PageFind::MoveNavigationHighlight(MarkupNode* node) {
  // A hit inside a link puts the highlight on the link; elsewhere the
  // highlight leaves the element it stood on, so keys go on from the hit.
  PageLayoutPointer* pointer = hosts_->Pointer();
  for (MarkupNode* up = node; up; up = up->ParentNode()) {
    if (up->IsElement() && pointer->HasLinkUrl(up)) {
      document_->SetNavigationElement(up, false);
      return;
    }
  }
  document_->ClearNavigationElement();
}

void PageFind::CleanUpElement(MarkupNode* element) { document_->ForgetElement(element); }
