#include "core/pages/layout/page_box_rects.h"

#include <algorithm>
#include <new>

#include "core/display/view/document_view.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/layout/content/box_content.h"
#include "core/layout/traversal/element_rect_traversal.h"
#include "core/pages/document/page_document.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/layout/page_styled_walk.h"
#include "core/xml/xml_ns_registry.h"

namespace {

MarkupDocState* StateOf(PageDocument* page) noexcept {
  MarkupDocument* document = page->GetMarkupDocument();
  return document ? document->State() : nullptr;
}

bool IsHtml(const MarkupNode* element, int32_t type) noexcept {
  return element->IsType(type, XML_NS_TYPE_HTML);
}

int32_t Clamp32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The walk's rectangles have inclusive edges, the queries' exclusive ones.
LayoutRect FromInclusive(int32_t left, int32_t top, int32_t right, int32_t bottom) noexcept {
  return LayoutRect{left, top, Clamp32(int64_t{right} + 1), Clamp32(int64_t{bottom} + 1)};
}

int32_t WalkMode(int32_t bounds_mode) noexcept {
  switch (bounds_mode) {
    case BOUNDS_CONTENT:
      return ELEMENT_RECT_CONTENT;
    case BOUNDS_BORDER:
      return ELEMENT_RECT_BORDER;
    default:
      return ELEMENT_RECT_EXTENT;
  }
}

// The element rectangle walk that also lists an inline element's
// fragments, one item each, in the walk's coordinates.
class FragmentListingWalk : public ElementRectTraversal {
 public:
  FragmentListingWalk(LayoutPageDocument* document, BoxPaintView* view, MarkupNode* element,
                      int32_t mode, ListHead* list) noexcept
      : ElementRectTraversal(document, view, element, mode), list_(list) {}

  bool EnterInlineBox(CascadeNode* node, LayoutBox* box, const TraversalRect& fragment,
                      const InlineFragment& data, TraversalScratch* scratch) noexcept override {
    if (!list_ || done || box->GetElement() != element) {
      return ElementRectTraversal::EnterInlineBox(node, box, fragment, data, scratch);
    }
    // The fragment is what the walk adds to an empty result; the union is
    // made again after.
    const int32_t left = resultLeft, top = resultTop, right = resultRight, bottom = resultBottom;
    resultLeft = resultTop = INT32_MAX;
    resultRight = resultBottom = INT32_MIN;
    const bool entered = ElementRectTraversal::EnterInlineBox(node, box, fragment, data, scratch);
    if (resultRight >= resultLeft && resultBottom >= resultTop) {
      auto* item = new (std::nothrow)
          BoxRectItem(FromInclusive(resultLeft, resultTop, resultRight, resultBottom));
      if (item) {
        item->AppendTo(list_);
      } else {
        failed = 1;
      }
    }
    resultLeft = std::min(left, resultLeft);
    resultTop = std::min(top, resultTop);
    resultRight = std::max(right, resultRight);
    resultBottom = std::max(bottom, resultBottom);
    return entered;
  }

 private:
  ListHead* list_;
};

}  // namespace

PageBoxRects::~PageBoxRects() { DropChain(); }

const ComputedStyle* PageBoxRects::GetElementStyle(MarkupNode* element) {
  DropChain();
  MarkupDocState* state = StateOf(page_);
  if (!element || !state) return nullptr;
  CascadeNode* node = GetCascadeForElement(element, nullptr, &chain_, state, false);
  return node ? node->Style() : nullptr;
}

bool PageBoxRects::IsQuirksMode() {
  MarkupDocState* state = StateOf(page_);
  return state && !state->StandardsMode();
}

void PageBoxRects::GetViewportSize(int32_t* width, int32_t* height) {
  *width = page_->GetViewWidth();
  *height = page_->GetViewHeight();
}

void PageBoxRects::GetDocumentSize(int32_t* width, int32_t* height) {
  *width = hosts_->RootBoxWidth();
  *height = hosts_->DocumentHeight();
}

void PageBoxRects::GetViewPosition(int32_t* x, int32_t* y) {
  *x = page_->ScrollX();
  *y = page_->ScrollY();
}

// The nearest positioned ancestor; for a box in the flow also the nearest
// table or cell; the body otherwise. A fixed box has none.
MarkupNode* PageBoxRects::FindOffsetParent(MarkupNode* element) {
  if (!element) return nullptr;
  LayoutNode* own = element->GetLayoutBox();
  if (own && own->IsFixedPositioned()) return nullptr;
  const bool in_flow = !own || !own->IsPositioned();
  for (MarkupNode* at = element->ParentNode(); at; at = at->ParentNode()) {
    LayoutNode* box = at->GetLayoutBox();
    if (box && box->IsPositioned()) return at;
    if (IsHtml(at, HTML_ELEMENT_BODY)) return at;
    if (in_flow && (IsHtml(at, HTML_ELEMENT_TD) || IsHtml(at, HTML_ELEMENT_TH) ||
                    IsHtml(at, HTML_ELEMENT_TABLE))) {
      return at;
    }
  }
  return nullptr;
}

// The container's content is walked from the container's origin, in the
// view's translation of its own, so the walk answers in the container's
// coordinates; the view's translation is the paint's and is put back.
int32_t PageBoxRects::FindElementBounds(LayoutNode* container, MarkupNode* element, int32_t mode,
                                        int32_t first, int32_t second, LayoutRect* out,
                                        ListHead* list) {
  *out = LayoutRect{};
  MarkupDocState* state = StateOf(page_);
  DocumentView* view = page_->GetDocumentView();
  MarkupNode* holder = container ? container->GetElement() : nullptr;
  BoxContent* content = container ? container->GetContent() : nullptr;
  if (!element || !holder || !content || !state || !view || !holder->IsAncestorOf(element)) {
    return 0;
  }
  hosts_->Install();
  // Its own chain: a style question during the walk drops chain_.
  ListHead chain;
  CascadeNode* node = GetCascadeForElement(holder, nullptr, &chain, state, false);
  if (!node) {
    chain.DeleteAll();
    return -2;
  }
  int32_t saved_x = 0, saved_y = 0;
  view->GetTranslation(&saved_x, &saved_y);
  view->SetTranslation(0, 0);
  int32_t answer = 0;
  // A failed walk leaves the caller's list as it was.
  ListHead fragments;
  {
    PageStyledWalk<FragmentListingWalk> walk(hosts_, view, element, WalkMode(mode),
                                             list ? &fragments : nullptr);
    walk.charStart = first;
    walk.charEnd = second;
    // The walk starts at the container, not at the root.
    walk.pathElement = holder;
    auto* box = static_cast<LayoutBox*>(container);
    TraversalScratch scratch;
    CascadeNode* child = node;
    if (walk.EnterBox(nullptr, &child, box, &scratch)) {
      content->Traverse(&walk, child);
      walk.LeaveBox(child, box, &scratch);
    }
    TraversalRect found;
    if (walk.failed) {
      answer = -2;
    } else if (walk.GetResult(&found)) {
      *out = FromInclusive(found.left, found.top, found.right, found.bottom);
      answer = 1;
    }
  }
  view->SetTranslation(saved_x, saved_y);
  chain.DeleteAll();
  if (answer == 1 && list) list->AppendAll(&fragments);
  fragments.DeleteAll();
  return answer;
}

// The border rectangle's corner in the lines of the box's line container,
// less that of the inline box around it when that one is where the offset
// walk goes next.
bool PageBoxRects::GetInlinePosition(LayoutNode* box, int32_t* x, int32_t* y) {
  MarkupNode* element = box ? box->GetElement() : nullptr;
  if (!element || !box->IsInline()) return false;
  MarkupNode* lines = BoxRectHost::LineContainerOf(element);
  if (!lines) return false;
  LayoutRect own;
  if (FindElementBounds(lines->GetLayoutBox(), element, BOUNDS_BORDER, 0, -1, &own, nullptr) != 1) {
    return false;
  }
  int64_t px = own.left;
  int64_t py = own.top;
  MarkupNode* containing = BoxRectHost::ContainingOf(element);
  if (containing && containing != lines) {
    LayoutRect around;
    if (FindElementBounds(lines->GetLayoutBox(), containing, BOUNDS_BORDER, 0, -1, &around,
                          nullptr) != 1) {
      return false;
    }
    px -= around.left;
    py -= around.top;
  }
  *x = Clamp32(px);
  *y = Clamp32(py);
  return true;
}
