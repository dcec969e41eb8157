/*
 * Runs a page's text selection, link lookup and frame border drags over its laid-out boxes. A
 * selection starts in StartSelectionAt, grows through ExtendSelectionTo and ends in
 * ClearTopSelection, while ShowRange puts a given range in its place directly. Each walk needs the
 * hosts installed and a root element with a layout box, and flagging needs the document view too;
 * where these are absent the call does nothing and reports no error. Walks report exhausted memory
 * as -2, which the Status methods turn into STATUS_NO_MEMORY. A border drag lives in
 * resized_frame_ from BeginFrameResize until EndFrameResize or ForgetFrame.
 */
#include "core/pages/layout/page_layout_pointer.h"

#include "core/base/messages/message_ids.h"
#include "core/base/messages/message_router.h"
#include "core/display/view/document_view.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/traversal/select_points_traversal.h"
#include "core/layout/traversal/selection_flag_traversal.h"
#include "core/layout/traversal/text_collector.h"
#include "core/layout/traversal/unit_traversal.h"
#include "core/pages/display/page_svg_service.h"
#include "core/pages/document/page_document.h"
#include "core/pages/frames/frame_node.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/layout/page_styled_walk.h"
#include "core/pages/windows/browser_window.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// A null node answers false, so callers may pass an element they have not tested.
bool IsHtml(const MarkupNode* node, int32_t type) noexcept {
  return node && node->IsElement() && node->GetNamespaceType() == XML_NS_TYPE_HTML &&
         node->Type() == type;
}

// The window's auto-scroll ticks while a drag selects.
constexpr uint32_t AUTO_SCROLL_DELAY_MS = 75;

// The range's walks run outside a layout pass, so each styles the boxes
// it enters; unstyled lines would show no words.
using PagePointsWalk = PageStyledWalk<SelectPointsTraversal>;
using PageFlagWalk = PageStyledWalk<SelectionFlagTraversal>;
using PageTextWalk = PageStyledWalk<TextCollector>;
using PageUnitWalk = PageStyledWalk<UnitTraversal>;

// The range's stylus drag to (x, y), as SelectionRange::SelectBetweenPoints
// makes it, over the page's styled walks. 0, or -2 when memory ran out.
int32_t SelectBetween(PageLayoutHosts* hosts, MarkupNode* root, BoxPaintView* view,
                      SelectionRange* range, int32_t x, int32_t y) noexcept {
  // Having nothing to select in counts as success, so the caller does not mistake it for exhausted
  // memory.
  if (!root || !root->GetLayoutBox() || !view) return 0;
  MarkupNode* moved = nullptr;
  // DragTo gets factories rather than finished walks, so it can build a styled walk for whichever
  // points it works out.
  return range->DragTo(
      root, x, y,
      [&](int32_t px, int32_t py, int32_t ax, int32_t ay) {
        return PagePointsWalk(hosts, px, py, ax, ay);
      },
      [&](const SelectionPoint& from, const SelectionPoint& to, bool select) {
        return PageFlagWalk(hosts, view, from, to, select, false);
      },
      &moved);
}

// Takes off the flags and end marks but leaves the range's points alone; ClearTopSelection drops
// the range afterwards.
void ClearRange(PageLayoutHosts* hosts, MarkupNode* root, BoxPaintView* view,
                SelectionRange* range) noexcept {
  if (root && root->GetLayoutBox() && view && !range->IsEmpty()) {
    PageFlagWalk walk(hosts, view, range->start, range->end, false, false);
    // The end marks go below even when the walk runs out of memory.
    (void)walk.TraverseDocument(root, nullptr, false);
  }
  SetSelectionEndMark(range->start.element, false);
  SetSelectionEndMark(range->end.element, false);
}

// As SelectionRange::GetText, over a styled walk.
int32_t RangeText(PageLayoutHosts* hosts, MarkupNode* root, const SelectionRange& range,
                  uni_char* buffer, int32_t size) noexcept {
  // A null buffer asks for the length only. A buffer without room even for the terminator is left
  // untouched.
  if (buffer && size <= 0) return 0;
  if (buffer) buffer[0] = 0;
  if (!root || !root->GetLayoutBox()) return 0;
  PageTextWalk collector(hosts, range.start, range.end, true, buffer, size);
  if (collector.TraverseDocument(root, nullptr, false) == -2) {
    // The walk may have written part of the text before memory ran out, so the buffer is cut back
    // to an empty string.
    if (buffer) buffer[0] = 0;
    return -2;
  }
  // The terminator is not counted, so a buffer for the whole text needs one unit more than this.
  if (!buffer) return collector.length;
  // The collected length can exceed the buffer. With size 10 and 25 units of text, length becomes
  // 9 and the terminator goes into buffer[9].
  const int32_t length = collector.length < size - 1 ? collector.length : size - 1;
  buffer[length] = 0;
  for (int32_t i = 0; i < length; ++i) {
    // No-break spaces become plain spaces one for one, so the length stays as computed.
    if (buffer[i] == 0xA0) buffer[i] = u' ';
  }
  return length;
}

}  // namespace

PageLayoutPointer::~PageLayoutPointer() = default;

int32_t PageLayoutPointer::GetSelectedText(uni_char* buffer, int32_t size) {
  // Emptied before the selection test, so a caller that reads the buffer after a 0 answer finds an
  // empty string.
  if (buffer && size > 0) buffer[0] = 0;
  if (!HasSelection()) return 0;
  hosts_->Install();
  return RangeText(hosts_, page_->GetRootElement(), *selection_, buffer, size);
}

int32_t PageLayoutPointer::FlagRange(const SelectionPoint& from, const SelectionPoint& to, bool on,
                                     TraversalRect* bounds, bool* has_bounds) noexcept {
  *has_bounds = false;
  MarkupNode* root = page_->GetRootElement();
  DocumentView* view = page_->GetDocumentView();
  if (!root || !root->GetLayoutBox() || !view) return 0;
  hosts_->Install();
  PageFlagWalk walk(hosts_, view, from, to, on, true);
  const int32_t answer = walk.TraverseDocument(root, nullptr, false);
  // Bounds are handed out even when the walk ended in -2, and then cover only what it reached.
  // With no word shown *bounds stays unwritten, so callers must test *has_bounds first.
  if (walk.HasBounds()) {
    *bounds = TraversalRect{walk.minX, walk.minY, walk.maxX, walk.maxY};
    *has_bounds = true;
  }
  return answer == -2 ? -2 : 0;
}

int32_t PageLayoutPointer::ShowRange(const SelectionPoint& from, const SelectionPoint& to,
                                     int32_t kind, TraversalRect* bounds,
                                     bool* has_bounds) noexcept {
  *has_bounds = false;
  // The old selection is unflagged before the new range is flagged; the other way round would wipe
  // the flags where the two overlap. It is gone even if the checks below then give up. As its
  // range is destroyed here, from and to must not refer to that range's own points.
  ClearTopSelection();
  MarkupNode* root = page_->GetRootElement();
  DocumentView* view = page_->GetDocumentView();
  if (!root || !root->GetLayoutBox() || !view || !from.element || !to.element) return 0;
  selection_ = MakeOwn<SelectionRange>();
  if (!selection_) return -2;
  hosts_->Install();
  PageFlagWalk walk(hosts_, view, from, to, true, true);
  const int32_t answer = walk.TraverseDocument(root, nullptr, false);
  // The selection keeps the walk's points rather than the arguments, so later clearing and
  // ShowsRange work with the points the walk ended up with. They are stored after a -2 as well,
  // which lets ClearTopSelection unflag whatever was reached.
  selection_->start = walk.from;
  selection_->end = walk.to;
  selection_->start.pending = 0;
  selection_->end.pending = 0;
  selection_->kind = kind;
  if (walk.HasBounds()) {
    *bounds = TraversalRect{walk.minX, walk.minY, walk.maxX, walk.maxY};
    *has_bounds = true;
    selection_->SetBounds(*bounds);
  }
  // ClearRange takes these marks off again through the same two elements.
  SetSelectionEndMark(selection_->start.element, true);
  SetSelectionEndMark(selection_->end.element, true);
  return answer == -2 ? -2 : 0;
}

// Start is compared with from and end with to, so two different points given in reverse order do
// not match.
bool PageLayoutPointer::ShowsRange(const SelectionPoint& from,
                                   const SelectionPoint& to) const noexcept {
  return selection_ && SelectionPoint::Equals(selection_->start, from) &&
         SelectionPoint::Equals(selection_->end, to);
}

int32_t PageLayoutPointer::TextBetween(const SelectionPoint& from, const SelectionPoint& to,
                                       uni_char* buffer, int32_t size) noexcept {
  if (buffer && size > 0) buffer[0] = 0;
  // A range local to the call carries the points, so the page's own selection stays as it is and
  // nothing is flagged.
  SelectionRange range;
  range.start = from;
  range.end = to;
  if (range.IsEmpty()) return 0;
  hosts_->Install();
  return RangeText(hosts_, page_->GetRootElement(), range, buffer, size);
}

void PageLayoutPointer::ForgetSubtree(MarkupNode* node) noexcept {
  if (!node || !selection_) return;
  // The range deals with its own points in the subtree. The object itself stays, so HasSelection,
  // not a test of selection_, tells whether anything is still selected.
  selection_->OnElementRemoved(node);
}

// Ends a drag whose frame is going away, so that DragBorder and EndFrameResize do nothing instead
// of reaching a dead frame. Other frames leave the drag running.
void PageLayoutPointer::ForgetFrame(const FrameNode* frame) {
  if (resized_frame_ == frame) resized_frame_ = nullptr;
}

int32_t PageLayoutPointer::FrameBorderAt(int32_t x, int32_t y) {
  FrameNode* frames = page_->GetFramesetRoot();
  // Only a border between two resizable frames is found at all.
  return frames && frames->FindResizeBorderAt(x, y) ? FRAME_BORDER_DRAGGABLE : FRAME_BORDER_NONE;
}

void PageLayoutPointer::BeginFrameResize(int32_t x, int32_t y) {
  FrameNode* frames = page_->GetFramesetRoot();
  // The border is looked up afresh from the press point. A press off every border stores null,
  // which also drops an earlier drag without applying it.
  resized_frame_ = frames ? frames->FindResizeBorderAt(x, y) : nullptr;
  if (resized_frame_) resized_frame_->StartResize(x, y);
}

void PageLayoutPointer::DragBorder(int32_t x, int32_t y) {
  if (resized_frame_) resized_frame_->MoveResize(x, y);
}

void PageLayoutPointer::EndFrameResize() {
  FrameNode* frame = resized_frame_;
  // Cleared before ApplyResize runs, so anything that calls back into this object meanwhile sees
  // no drag in progress.
  resized_frame_ = nullptr;
  if (frame) frame->ApplyResize();
}

int32_t PageLayoutPointer::PointerEvent(int32_t event, int32_t x, int32_t y, int32_t words) {
  return hosts_->Interaction()->Document()->PointerAction(event, x, y, static_cast<uint32_t>(words),
                                                          0, false);
}

bool PageLayoutPointer::SvgClaimsPress(int32_t x, int32_t y) {
  PageSvgService* svg = page_->GetSvgService();
  return svg && svg->ClaimsPress(x, y);
}

bool PageLayoutPointer::HasSelection() { return selection_ && !selection_->IsEmpty(); }

// If the range cannot be allocated, no selection is left. If memory runs out later, in the walk,
// the new range stays and the caller still gets STATUS_NO_MEMORY.
Status PageLayoutPointer::StartSelectionAt(int32_t x, int32_t y) {
  ClearTopSelection();
  selection_ = MakeOwn<SelectionRange>();
  if (!selection_) return STATUS_NO_MEMORY;
  // The range waits as an anchor at the press until a drag moves from it.
  return ExtendSelectionTo(x, y);
}

Status PageLayoutPointer::ExtendSelectionTo(int32_t x, int32_t y) {
  // A move that no started selection precedes is ignored, not an error.
  if (!selection_) return STATUS_OK;
  hosts_->Install();
  const int32_t answer = SelectBetween(hosts_, page_->GetRootElement(), page_->GetDocumentView(),
                                       selection_.get(), x, y);
  if (answer == -2) return STATUS_NO_MEMORY;
  // Selecting page text takes the keys from a focused control.
  InteractiveDocument* document = hosts_->Interaction()->Document();
  // A press that has only set the anchor leaves the range empty, so the control keeps its focus
  // until a drag takes in some text.
  if (document->keyboardFormElement && HasSelection()) document->SetFocusedFormElement(nullptr);
  return STATUS_OK;
}

Status PageLayoutPointer::ExpandSelection(int32_t unit) {
  MarkupNode* root = page_->GetRootElement();
  DocumentView* view = page_->GetDocumentView();
  if (!selection_ || !root || !root->GetLayoutBox() || !view) return STATUS_OK;
  hosts_->Install();
  // The range widens itself, asking for a unit walk from a point and a flag walk between two
  // points. That flag walk is built with select on, so it adds flags and does not clear them.
  const int32_t answer = selection_->ExpandToUnitWith(
      root, unit,
      [&](const SelectionPoint& from, int32_t to_unit) {
        return PageUnitWalk(hosts_, view, from, to_unit);
      },
      [&](const SelectionPoint& from, const SelectionPoint& to) {
        return PageFlagWalk(hosts_, view, from, to, true, true);
      },
      nullptr);
  return answer == -2 ? STATUS_NO_MEMORY : STATUS_OK;
}

void PageLayoutPointer::ClearTopSelection() {
  if (!selection_) return;
  hosts_->Install();
  // The range's points tell which boxes to unflag, so this must come before the reset; otherwise
  // the flags would stay with no range left to clear them by.
  ClearRange(hosts_, page_->GetRootElement(), page_->GetDocumentView(), selection_.get());
  selection_.reset();
}

void PageLayoutPointer::RequestAutoScroll() {
  if (auto_scroll_pending_) return;
  BrowserWindow* window = page_->GetWindow();
  MessageRouter* router = window ? window->GetMessageRouter() : nullptr;
  if (!router) return;
  // One message at most is outstanding: the flag blocks further requests until DropAutoScroll
  // resets it. If Post answers anything but 1 the flag stays false, and the next request tries
  // again.
  auto_scroll_pending_ = router->Post(MSG_WINDOW_AUTOSCROLL, reinterpret_cast<MessageParam>(page_),
                                      0, AUTO_SCROLL_DELAY_MS) == 1;
}

bool PageLayoutPointer::LinkAt(int32_t x, int32_t y, UrlHandle* url, UniString* target) {
  *url = UrlHandle();
  MarkupNode* root = page_->GetRootElement();
  if (!root) return false;
  LinkTarget link;
  // This object serves as the LinkPointHost, so Find can call back into ElementAtPoint,
  // GetElementRect and GetBaseTarget. ResolveLink uses link.element untested and therefore runs
  // only after Find succeeds.
  return LinkAtPoint::Find(this, root, x, y, &link) && ResolveLink(link, url, target);
}

bool PageLayoutPointer::HighlightedLink(UrlHandle* url, UniString* target) {
  *url = UrlHandle();
  LinkTarget link;
  return GetHighlightedLink(*hosts_->Interaction()->Document(), this, &link) &&
         ResolveLink(link, url, target);
}

bool PageLayoutPointer::ResolveLink(const LinkTarget& link, UrlHandle* url,
                                    UniString* target) noexcept {
  // The target is set last, so a link whose URL fails to resolve or is empty leaves *target
  // unchanged. A link without a target still succeeds.
  if (link.element->ResolveUrl(url, link.href, hosts_->GetParseState(), HTML_ATTRIBUTE_HREF) !=
          STATUS_OK ||
      url->IsEmpty() || target->Set(link.target ? link.target : u"") != STATUS_OK) {
    *url = UrlHandle();
    return false;
  }
  return true;
}

bool PageLayoutPointer::HasLinkUrl(MarkupNode* element) {
  const bool link = IsHtml(element, HTML_ELEMENT_A) || IsHtml(element, HTML_ELEMENT_AREA) ||
                    IsHtml(element, HTML_ELEMENT_LINK);
  // Only the presence of href counts, so an element can pass here though LinkAt cannot resolve its
  // URL. A null element never reaches the call, since link is false for it.
  return link && element->HasAttribute(HTML_ATTRIBUTE_HREF, XML_NS_INDEX_HTML, false);
}

bool PageLayoutPointer::IsFormControl(MarkupNode* element) {
  return element && IsFormControlElement(element);
}

uint32_t PageLayoutPointer::FormStateBits(MarkupNode* element) {
  const FieldValue* value = element ? FieldValue::Of(element) : nullptr;
  return value ? value->GetPseudoClassBits() : 0;
}

MarkupNode* PageLayoutPointer::ElementAtPoint(int32_t x, int32_t y) {
  return hosts_->Interaction()->Document()->ElementAtPoint(x, y);
}

bool PageLayoutPointer::GetElementRect(MarkupNode* element, NavRect* out) {
  // These values form an empty inclusive rectangle: right -1 becomes 0 below, giving no width. A
  // border over pixels 10 to 19 comes out as 10 and 20. On failure *out is not written.
  int32_t left = 0, top = 0, right = -1, bottom = -1;
  if (!hosts_->RestyleOf()->GetBorderRect(element, &left, &top, &right, &bottom)) return false;
  // The border rectangle's right and bottom are its last pixels.
  *out = NavRect{left, top, right + 1, bottom + 1};
  return true;
}

const uni_char* PageLayoutPointer::GetBaseTarget() {
  static constexpr uni_char kTarget[] = u"target";
  // Goes through the tree from the root, and the first base with a non-empty target wins; a base
  // without one is passed over.
  for (TreeNode* at = page_->GetRootElement(); at; at = at->Next()) {
    auto* node = static_cast<MarkupNode*>(at);
    if (!IsHtml(node, HTML_ELEMENT_BASE)) continue;
    const uni_char* target = node->GetAttributeByName(kTarget, NAMESPACE_ANY, false, nullptr);
    if (target && *target) return target;
  }
  return nullptr;
}
