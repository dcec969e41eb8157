/*
 * Answers the keypad navigator's questions about one page and carries out its moves. Geometry,
 * scrolling and frames come from the page document, while highlight, focus and events go through
 * the interactive document, the interaction host and element activation. Search and GetElementRect
 * both need a root with a layout box, and install the page's layout hosts before they build a
 * walk. HighlightElement and BeginEditing pass this object to the highlighter as its target, so
 * one move can come back in through the highlight methods further down.
 */
#include "core/pages/spatial/page_spatial_document.h"

#include <algorithm>

#include "core/doctree/nodes/markup_node.h"
#include "core/pages/document/page_document.h"
#include "core/pages/events/page_event_services.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/interactive/page_activation_host.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/layout/page_layout_pointer.h"
#include "core/pages/layout/page_styled_walk.h"
#include "core/pages/spatial/page_spatial_frame.h"
#include "core/prefs/input/input_router.h"

PageSpatialDocument::PageSpatialDocument(PageDocument* page, PageLayoutHosts* hosts,
                                         PageInteractiveHost* interaction,
                                         PageActivationHost* activation) noexcept
    : LayoutSpatialDocument(hosts, nullptr),
      page_(page),
      hosts_(hosts),
      interaction_(interaction),
      activation_(activation) {}

PageSpatialDocument* PageSpatialDocument::Of(PageDocument* page) noexcept {
  PageInteractiveHost* host = page ? page->GetInteractive() : nullptr;
  return host ? host->Spatial() : nullptr;
}

// Frames are matched by the identity of their owning element; an element that owns none of the
// frames visited gives null.
SpatialFrame* PageSpatialDocument::GetInlineFrame(MarkupNode* element) {
  FrameNode* root = page_->GetInlineFrameRoot();
  for (FrameNode* frame = root ? root->FirstChildFrame() : nullptr; frame;
       frame = frame->NextFrame()) {
    if (frame->GetOwnElement() == element) return PageSpatialFrame::Of(frame);
  }
  return nullptr;
}

int32_t PageSpatialDocument::CountFrames() {
  FrameNode* root = page_->GetFramesetRoot();
  int32_t count = 0;
  for (FrameNode* leaf = root ? root->FirstLeaf() : nullptr; leaf; leaf = leaf->NextLeaf()) ++count;
  return count;
}

// Walks the leaves in the same order as CountFrames, so indexes 0 to count - 1 are valid. Index 2
// passes two leaves and takes the third; a negative index or one past the end gives null.
SpatialFrame* PageSpatialDocument::GetFrame(int32_t index) {
  FrameNode* root = page_->GetFramesetRoot();
  for (FrameNode* leaf = root ? root->FirstLeaf() : nullptr; leaf; leaf = leaf->NextLeaf()) {
    if (index-- == 0) return PageSpatialFrame::Of(leaf);
  }
  return nullptr;
}

InteractiveDocument* PageSpatialDocument::Document() noexcept { return interaction_->Document(); }

bool PageSpatialDocument::IsFrameset() { return page_->GetFramesetRoot() != nullptr; }

MarkupNode* PageSpatialDocument::GetRoot() { return page_->GetRootElement(); }

// The edges are inclusive, hence the - 1: a scroll position of 100 and a view 240 wide give 100 to
// 339. A view without size still counts as one pixel, so right is not less than left. The sums are
// made in 64 bits and capped, because scroll plus size could pass INT32_MAX.
NavRect PageSpatialDocument::GetVisibleArea() {
  const int64_t x = page_->ScrollX();
  const int64_t y = page_->ScrollY();
  const int64_t right = x + std::max(1, page_->GetViewWidth()) - 1;
  const int64_t bottom = y + std::max(1, page_->GetViewHeight()) - 1;
  return NavRect{static_cast<int32_t>(x), static_cast<int32_t>(y),
                 static_cast<int32_t>(std::min<int64_t>(right, INT32_MAX)),
                 static_cast<int32_t>(std::min<int64_t>(bottom, INT32_MAX))};
}

// Returns whether the position changes, not whether the full distance was covered. With a document
// 1000 high, a view of 300 and a scroll position of 650, a dy of 100 stops at 700 and returns
// true; the same call again returns false. The limits are kept at 0 or more because std::clamp
// needs its lower bound not to exceed the upper one.
bool PageSpatialDocument::ScrollBy(int32_t dx, int32_t dy) {
  const int64_t max_x = std::max(0, page_->GetDocumentWidth() - page_->GetViewWidth());
  const int64_t max_y = std::max(0, page_->GetDocumentHeight() - page_->GetViewHeight());
  const auto x =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{page_->ScrollX()} + dx, 0, max_x));
  const auto y =
      static_cast<int32_t>(std::clamp<int64_t>(int64_t{page_->ScrollY()} + dy, 0, max_y));
  // Must be worked out before the setters run, as afterwards the page's position would already
  // match x and y.
  const bool moved = x != page_->ScrollX() || y != page_->ScrollY();
  if (x != page_->ScrollX()) page_->SetScrollX(x, false, 0);
  if (y != page_->ScrollY()) page_->SetScrollY(y, false, 0);
  return moved;
}

// A page without a laid-out root returns 0, the value of a walk without failure, and leaves the
// result untouched.
int32_t PageSpatialDocument::Search(const NavigationSearch::Setup& setup,
                                    SpatialSearchResult* out) {
  if (!GetRoot() || !GetRoot()->GetLayoutBox()) return 0;
  // The box layer's hosts are the page's while its boxes are walked.
  hosts_->Install();
  PageStyledWalk<NavigationSearch> search(hosts_, setup);
  // The walk is an argument here, so it has finished before TakeSearch starts to read the
  // candidates from it.
  return TakeSearch(&search, search.Run(GetRoot()), out);
}

bool PageSpatialDocument::GetElementRect(MarkupNode* element, const NavRect& area, NavRect* out,
                                         bool* joined) {
  if (!element || !GetRoot() || !GetRoot()->GetLayoutBox()) return false;
  MarkupNode* image = nullptr;
  // The element measured need not be the one asked for. TakeUnion therefore gets the original
  // element and the image as well as the finished walk.
  MarkupNode* measured = MeasuredElement(element, &image);
  if (!measured) return false;
  hosts_->Install();
  PageStyledWalk<ElementUnionTraversal> walk(hosts_, measured, area);
  return TakeUnion(&walk, walk.TraverseDocument(GetRoot(), nullptr, false), element, image, out,
                   joined);
}

// A highlighted map area comes before the focused element, and that before the navigation element.
// The area needs both its flag and its pointer; otherwise the choice falls through to focus. Null
// when none is set.
MarkupNode* PageSpatialDocument::GetCurrentElement() {
  InteractiveDocument* document = Document();
  if (document->highlightIsArea && document->highlightArea) return document->highlightArea;
  return document->focusedElement ? document->focusedElement : document->navigationElement;
}

void PageSpatialDocument::SetFocusedElement(MarkupNode* element) {
  InteractiveDocument* document = Document();
  document->ClearHighlight(true, false, false);
  document->SetFocusedElement(element);
}

Status PageSpatialDocument::HighlightElement(MarkupNode* element, bool send_pointer_events) {
  NavRect rect;
  bool joined = false;
  // Half the integer range on each side keeps differences within 32 bits: 1073741823 minus
  // -1073741824 is exactly INT32_MAX.
  const NavRect everywhere{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
  // An element that can't be measured is still highlighted, with a default rectangle.
  if (!GetElementRect(element, everywhere, &rect, &joined)) rect = NavRect{};
  return highlighter_.HighlightElement(this, element, send_pointer_events, rect);
}

void PageSpatialDocument::ClearHighlight() { Document()->ClearHighlight(true, true, true); }

void PageSpatialDocument::ClearSelection() { hosts_->Pointer()->ClearTopSelection(); }

void PageSpatialDocument::TakeInputFocus(int32_t reason) { page_->FocusView(reason); }

// The result reaches the caller through dx and dy alone. Any direction other than up, left or down
// is taken as right.
void PageSpatialDocument::PageScrollContainer(MarkupNode* container, int32_t direction, int32_t* dx,
                                              int32_t* dy) {
  // "Page up", "Page left", "Page down" and "Page right".
  const int32_t action = direction == NAV_DIRECTION_UP     ? 65
                         : direction == NAV_DIRECTION_LEFT ? 67
                         : direction == NAV_DIRECTION_DOWN ? 66
                                                           : 68;
  (void)interaction_->ScrollContainerAction(container, action, dx, dy);
}

bool PageSpatialDocument::BeginEditing() {
  return highlighter_.BeginEditing(this, GetCurrentElement()) != 0;
}

// Marks the current element only if it has a control object and isn't button-like. The caller gets
// just a bool, so the status of a failed restyle is recorded here before it is lost.
bool PageSpatialDocument::ShowEditHighlight() {
  MarkupNode* current = GetCurrentElement();
  if (!current || !facts_.HasControlObject(current) || highlighter_.IsButtonLike(this, current))
    return false;
  const Status status = SetHighlightedAttribute(current, true);
  if (status != STATUS_OK) {
    RecordErrorCondition(status);
    return false;
  }
  return true;
}

MarkupNode* PageSpatialDocument::GetNavigationElement() { return Document()->navigationElement; }

MarkupNode* PageSpatialDocument::GetPointerElement() { return Document()->pointerElement; }

void PageSpatialDocument::TakeFocusForHighlight() { page_->FocusView(SPATIAL_FOCUS_HIGHLIGHT); }

// 0 stands for a null element as well as for one without a field value, so the input type is read
// from fields only.
int32_t PageSpatialDocument::GetControlInputType(MarkupNode* element) {
  return element && element->GetFieldValue() ? element->GetInputType() : 0;
}

// The outcome of the activation is not passed on: callers get STATUS_OK whatever it was.
Status PageSpatialDocument::ActivateElement(MarkupNode* element, bool scroll) {
  (void)activation_->Activation()->ActivateElement(element, ACTIVATION_ORIGIN_SPATIAL, true, scroll,
                                                   true, false);
  return STATUS_OK;
}

Status PageSpatialDocument::HighlightControl(MarkupNode* element, bool scroll) {
  (void)activation_->Activation()->HighlightElement(element, ACTIVATION_ORIGIN_SPATIAL, true,
                                                    scroll, true);
  return STATUS_OK;
}

void PageSpatialDocument::FocusControl(MarkupNode* element) {
  InteractiveDocument* document = Document();
  document->ClearHighlight(true, false, false);
  document->SetFocusedElement(element);
}

// Null takes the highlight off, since the second argument then turns false.
void PageSpatialDocument::SetHighlightElement(MarkupNode* element) {
  activation_->SetHighlight(element, element != nullptr);
  activation_->InvalidateHighlight();
}

// The mark changes before the restyle, so that rules on the highlight pseudo-class are matched
// against the new state. The status is that of the restyle.
Status PageSpatialDocument::SetHighlightedAttribute(MarkupNode* element, bool on) {
  interaction_->SetHighlightedMark(element, on);
  return interaction_->Restyle(element, SPATIAL_HIGHLIGHT_PSEUDO);
}

Status PageSpatialDocument::ScrollIntoViewCentred(MarkupNode* element) {
  (void)activation_->ScrollElementIntoView(element, SCROLL_CENTRE);
  return STATUS_OK;
}

// Blur goes straight to the element and drops the related element and the coordinates. Other
// events become pointer input at a document position and take the page's mouse path. A null target
// sends nothing and counts as success.
Status PageSpatialDocument::Dispatch(MarkupNode* target, int32_t event, MarkupNode* related,
                                     int32_t x, int32_t y) {
  if (!target) return STATUS_OK;
  if (event == SPATIAL_EVENT_BLUR) return interaction_->DispatchEvent(event, target, 0);
  PointerEventInput input;
  input.type = event;
  input.target = target;
  input.element = target;
  input.related = related;
  input.document_x = x;
  input.document_y = y;
  return page_->HandleMouseEvent(input);
}

Status PageSpatialDocument::SetPointerElement(MarkupNode* element) {
  // The mark is set before the document takes hold of the element. Null skips it but is still
  // passed on, which replaces the previous pointer element.
  if (element) element->SetHasDocumentReferences(true);
  Document()->SetPointerElement(element, true);
  return STATUS_OK;
}

// Without a current router the action is dropped and the call still succeeds.
Status PageSpatialDocument::InvokeInputAction(int32_t action, int32_t mode) {
  InputRouter* router = InputRouter::Current();
  if (router) (void)router->InvokeAction(action, 0, nullptr, nullptr, nullptr, 1, mode);
  return STATUS_OK;
}

void PageSpatialDocument::RecordErrorCondition(Status status) { interaction_->RecordError(status); }
