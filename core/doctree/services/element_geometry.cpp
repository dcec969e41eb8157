// The element geometry scripts ask for: a box rectangle, the client
// rectangles of each box fragment and the offset parent. Layout lies above
// the tree: the page document brings it up to date and computes positions
// through ElementLayoutHost, and boxes list their own rectangles.
#include "core/base/containers/ptr_vector.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/lookups/element_bounds.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The box rectangle kind of a script's metric kind.
int32_t MapRectangleKind(int32_t metric_kind) noexcept {
  switch (metric_kind) {
    case 0:
      return BOX_RECT_OFFSET;
    case 1:
      return BOX_RECT_CLIENT;
    case 3:
      return BOX_RECT_CONTENT;
    case 4:
      return BOX_RECT_BORDER;
    default:
      return BOX_RECT_SCROLL;
  }
}

// Each rectangle becomes an item of its own, moved by the reference point;
// the first failed allocation ends the listing.
class ClientRectSink : public LayoutRectSink {
 public:
  ClientRectSink(OwningPtrVector<LayoutRect>* out, int32_t x, int32_t y) noexcept
      : out_(out), x_(x), y_(y) {}
  bool Add(const LayoutRect& rect) noexcept override {
    Own<LayoutRect> item = MakeOwn<LayoutRect>(
        LayoutRect{rect.left - x_, rect.top - y_, rect.right - x_, rect.bottom - y_});
    if (!item || out_->Add(std::move(item)) != STATUS_OK) {
      failed_ = true;
      return false;
    }
    return true;
  }
  bool Failed() const noexcept { return failed_; }

 private:
  OwningPtrVector<LayoutRect>* out_;
  int32_t x_;
  int32_t y_;
  bool failed_ = false;
};

bool IsHtml(const MarkupNode* node, int32_t type) noexcept {
  return node->IsType(type, XML_NS_TYPE_HTML);
}

// The page document, set up with its layout, that shows the element.
bool HasLayout(const MarkupDocument* document) noexcept {
  return document && document->PageHost() && document->ElementLayout() && document->GetRoot();
}

bool IsUnder(const MarkupNode* element, const MarkupNode* root) noexcept {
  for (const MarkupNode* up = element; up; up = up->ParentNode()) {
    if (up == root) return true;
  }
  return false;
}

}  // namespace

Status MarkupNode::GetBoxRect(PageDocumentHost* page, int32_t kind,
                              LayoutRect* out) const noexcept {
  *out = LayoutRect{};
  if (LayoutNode* box = GetLayoutBox()) box->GetRect(page, kind, out, 0, -1);
  return STATUS_OK;
}

Status MarkupNode::GetClientRects(MarkupDocument* document, int32_t metric_kind,
                                  OwningPtrVector<LayoutRect>* out) noexcept {
  if (!HasLayout(document)) return STATUS_OK;
  RETURN_IF_ERROR(document->UpdateLayout());
  LayoutNode* box = GetLayoutBox();
  if (!box) return STATUS_OK;
  int32_t x = 0;
  int32_t y = 0;
  if (metric_kind == 3 || metric_kind == 4) {
    const LayoutRect visible = document->ElementLayout()->VisibleArea();
    x = visible.left;
    y = visible.top;
  }
  ClientRectSink sink(out, x, y);
  box->ListRects(document->PageHost(), MapRectangleKind(metric_kind), &sink);
  return sink.Failed() ? STATUS_NO_MEMORY : STATUS_OK;
}

Status MarkupNode::ScrollIntoView(MarkupDocument* document, bool align_to_top) noexcept {
  if (!HasLayout(document)) return STATUS_OK;
  RETURN_IF_ERROR(document->UpdateLayout());
  return document->ElementLayout()->ScrollElementIntoView(this, align_to_top ? 1 : 2);
}

Status MarkupNode::GetOffsetParent(MarkupDocument* document, MarkupNode** out) noexcept {
  *out = nullptr;
  if (!HasLayout(document) || !IsUnder(this, document->GetRoot())) return STATUS_OK;
  RETURN_IF_ERROR(document->UpdateLayout());
  if (IsHtml(this, HTML_ELEMENT_BODY) || IsHtml(this, HTML_ELEMENT_HTML)) return STATUS_OK;
  ElementLayoutHost* layout = document->ElementLayout();
  int32_t own = POSITION_KEYWORD_STATIC;
  RETURN_IF_ERROR(layout->GetComputedPosition(this, &own));
  if (own == POSITION_KEYWORD_FIXED) return STATUS_OK;
  for (MarkupNode* up = ParentNode(); up && up->Type() != NODE_TYPE_ROOT; up = up->ParentNode()) {
    int32_t position = POSITION_KEYWORD_STATIC;
    RETURN_IF_ERROR(layout->GetComputedPosition(up, &position));
    const bool answer = position != POSITION_KEYWORD_STATIC || IsHtml(up, HTML_ELEMENT_BODY) ||
                        (own == POSITION_KEYWORD_STATIC && up->Origin() != NODE_ORIGIN_LAYOUT &&
                         (IsHtml(up, HTML_ELEMENT_TD) || IsHtml(up, HTML_ELEMENT_TH) ||
                          IsHtml(up, HTML_ELEMENT_TABLE)));
    if (answer) {
      *out = up;
      return STATUS_OK;
    }
  }
  return STATUS_OK;
}
