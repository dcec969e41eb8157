// A box's rectangles in document coordinates: block-level boxes from their
// own geometry and their containers' offsets, boxes inside lines through
// the bounds visitor over their container's lines.
#include <algorithm>

#include "core/base/memory/own.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/boxes/block_boxes.h"
#include "core/layout/reflow/box_rect_host.h"
#include "core/layout/table/table_part_offset.h"
#include "core/style/computed/computed_style.h"
#include "core/xml/xml_ns_registry.h"

namespace {

BoxRectHost* g_box_rect_host = nullptr;

// Horizontal and vertical walk states.
constexpr int32_t ADDING = 0;
constexpr int32_t WAITING = 1;
constexpr int32_t STOPPED = 2;

bool IsHtmlElement(const MarkupNode* element, int32_t type) noexcept {
  return element->Type() == type && element->NamespaceIndex() == XML_NS_INDEX_HTML;
}

int32_t Clamp32(int64_t value) noexcept {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void MoveRect(LayoutRect* rect, int64_t dx, int64_t dy) noexcept {
  rect->left = Clamp32(rect->left + dx);
  rect->right = Clamp32(rect->right + dx);
  rect->top = Clamp32(rect->top + dy);
  rect->bottom = Clamp32(rect->bottom + dy);
}

void MoveList(ListHead* list, int64_t dx, int64_t dy) noexcept {
  if (!list) return;
  for (ListItem* item = list->First(); item; item = item->Next()) {
    MoveRect(&static_cast<BoxRectItem*>(item)->rect, dx, dy);
  }
}

bool HasOwnGeometry(const LayoutNode* box) noexcept {
  return box->IsBlockContainer() || box->IsTableCell() || box->IsTableCaption();
}

}  // namespace

BoxRectHost::~BoxRectHost() = default;

// The nearest ancestor whose box has a place of its own in its container.
MarkupNode* BoxRectHost::ContainingOf(const MarkupNode* element) noexcept {
  for (MarkupNode* up = element->ParentNode(); up; up = up->ParentNode()) {
    const LayoutNode* box = up->GetLayoutBox();
    if (box && (box->HasContent() || box->IsTableRow() || box->IsTableRowGroup())) return up;
  }
  return nullptr;
}

// The block container the element's lines lie in: the nearest one above
// every inline box the element is inside. An inline-block holds its own
// lines: what is inside it is on none of the lines around it.
MarkupNode* BoxRectHost::LineContainerOf(const MarkupNode* element) noexcept {
  MarkupNode* found = nullptr;
  for (MarkupNode* up = element->ParentNode(); up; up = up->ParentNode()) {
    const LayoutNode* box = up->GetLayoutBox();
    if (!box) continue;
    if (box->IsInlineBlock()) {
      if (!found) found = up;
      break;
    }
    if (box->IsInline()) {
      found = nullptr;
    } else if (!found && box->IsBlockContainer()) {
      found = up;
      // Out of the flow it holds its own lines, whatever inline boxes it
      // stands in.
      if (box->IsAbsolutelyPositioned() || box->IsFloat()) break;
    }
  }
  return found;
}

BoxRectHost* BoxRectHost::Current() noexcept { return g_box_rect_host; }

void BoxRectHost::Install(BoxRectHost* host) noexcept { g_box_rect_host = host; }

int32_t LayoutBox::GetOffsetFromAncestor(int32_t* x, int32_t* y, const MarkupNode* ancestor,
                                         int32_t flags) noexcept {
  MarkupNode* element = GetElement();
  if (!element) return 0;
  if (ancestor == element) {
    *x = 0;
    *y = 0;
    return 0;
  }
  BoxRectHost* host = BoxRectHost::Current();
  int32_t answer = 0;
  int32_t horizontal = ADDING;
  int32_t vertical = ADDING;
  int64_t dx = 0;
  int64_t dy = 0;
  for (MarkupNode* current = element; current;) {
    LayoutNode* box = current->GetLayoutBox();
    MarkupNode* containing = BoxRectHost::ContainingOf(current);
    // A positioned container is where a waiting direction starts adding
    // again: an absolutely positioned box inside another one counts the
    // outer one's position too.
    if (box && box->IsPositioned()) {
      if (horizontal == WAITING) horizontal = ADDING;
      if (vertical == WAITING) vertical = ADDING;
    }
    const bool within = !(flags & OFFSET_WITHIN_ANCESTOR) || !ancestor ||
                        (containing && ancestor->IsAncestorOf(containing));
    if (box && within) {
      int64_t px = 0, py = 0;
      if (box->IsBlockContainer()) {
        px = static_cast<const BlockBox*>(box)->GetHorizontalPosition();
        py = static_cast<const BlockBox*>(box)->GetVerticalPosition();
      } else if (box->IsInline() && horizontal != ADDING && vertical != ADDING) {
        // A box its offsets place in both directions takes nothing from
        // the inline boxes around it: their place is not needed.
      } else if (box->IsInline()) {
        answer |= OFFSET_PASSED_INLINE;
        if (flags & OFFSET_STOP_AT_INLINE) break;
        int32_t ix = 0, iy = 0;
        LayoutRect placed;
        MarkupNode* lines = box->IsInlineBlock() ? BoxRectHost::LineContainerOf(current) : nullptr;
        if (host && host->GetInlinePosition(box, &ix, &iy)) {
          px = ix;
          py = iy;
        } else if (host && lines && lines == containing &&
                   host->FindElementBounds(lines->GetLayoutBox(), current, BOUNDS_BORDER, 0, -1,
                                           &placed, nullptr) == 1) {
          // An inline-block's place in its line, from the line container's
          // origin, as the lines hold it.
          px = placed.left;
          py = placed.top;
        } else {
          answer |= OFFSET_INLINE_UNPLACED;
        }
      } else if (box->IsTableOrPart()) {
        int32_t tx = 0, ty = 0;
        if (TablePartOffset(box, current != element, &tx, &ty)) {
          px = tx;
          py = ty;
        }
      }
      if (horizontal == ADDING) dx += px;
      if (vertical == ADDING) dy += py;
    }
    if (box && box->IsAbsolutelyPositioned()) {
      const bool fixed = box->IsFixedPositioned();
      const ComputedStyle* style = host ? host->GetElementStyle(current) : nullptr;
      if (style &&
          (style->left != ComputedStyle::AUTO_16 || style->right != ComputedStyle::AUTO_16)) {
        horizontal = fixed ? STOPPED : WAITING;
      }
      if (style &&
          (style->top != ComputedStyle::AUTO_32 || style->bottom != ComputedStyle::AUTO_32)) {
        vertical = fixed ? STOPPED : WAITING;
      }
      if (fixed) answer |= OFFSET_PASSED_FIXED;
    }
    if (!containing || containing == ancestor || (horizontal == STOPPED && vertical == STOPPED)) {
      break;
    }
    LayoutNode* container = containing->GetLayoutBox();
    BoxScrollState scroll;
    if (!(flags & OFFSET_KEEP_SCROLL) && host && host->GetScrollState(container, &scroll)) {
      const bool relative = container->IsPositioned();
      if (horizontal == ADDING || (horizontal == WAITING && relative)) dx -= scroll.x;
      if (vertical == ADDING || (vertical == WAITING && relative)) dy -= scroll.y;
    }
    current = containing;
  }
  *x = Clamp32(int64_t{*x} + dx);
  *y = Clamp32(int64_t{*y} + dy);
  return answer;
}

namespace {

// Where a fragment search over the container's lines puts the rectangle:
// the container's own offset, or for kind 4 none, the fragments being in
// the container's coordinates already.
struct ContainerOffset {
  int64_t x = 0;
  int64_t y = 0;
  int32_t answer = 0;
};

ContainerOffset OffsetOfLineContainer(BoxRectHost* host, LayoutBox* container, int32_t kind) {
  ContainerOffset offset;
  if (kind == BOX_RECT_OFFSET) return offset;
  if (container->IsFixedPositioned()) {
    int32_t vx = 0, vy = 0;
    host->GetViewPosition(&vx, &vy);
    offset.x -= vx;
    offset.y -= vy;
  }
  int32_t cx = 0, cy = 0;
  offset.answer = container->GetOffsetFromAncestor(&cx, &cy, nullptr, 0);
  offset.x += cx;
  offset.y += cy;
  return offset;
}

}  // namespace

bool LayoutBox::ComputeRect(int32_t kind, LayoutRect* out, ListHead* list, int32_t first,
                            int32_t second) noexcept {
  *out = LayoutRect{};
  MarkupNode* element = GetElement();
  BoxRectHost* host = BoxRectHost::Current();
  if (!element || !host || kind < BOX_RECT_BOUNDING || kind > BOX_RECT_BORDER) return false;
  const bool quirks = host->IsQuirksMode();
  const bool is_html = IsHtmlElement(element, HTML_ELEMENT_HTML);
  const bool is_body = IsHtmlElement(element, HTML_ELEMENT_BODY);
  const int32_t width = GetWidth();
  const int32_t height = GetHeight();
  int32_t viewport_width = 0, viewport_height = 0;
  host->GetViewportSize(&viewport_width, &viewport_height);

  if (kind == BOX_RECT_CLIENT) {
    const ComputedStyle* style = host->GetElementStyle(element);
    if (!style) return false;
    if ((!quirks && is_html) || (quirks && is_body)) {
      *out = LayoutRect{0, 0, viewport_width, viewport_height};
      return true;
    }
    const bool quirks_html = quirks && is_html;
    out->left = quirks_html ? 0 : style->borderLeftWidth;
    out->right = quirks_html ? viewport_width : width - style->borderRightWidth;
    out->top = style->borderTopWidth;
    out->bottom = height - style->borderBottomWidth;
    BoxScrollState scroll;
    if (host->GetScrollState(this, &scroll)) {
      out->right -= scroll.vertical_bar;
      out->bottom -= scroll.horizontal_bar;
    }
    return true;
  }

  bool reduce_to_size = false;
  if (kind == BOX_RECT_SCROLL) {
    int32_t vx = 0, vy = 0;
    host->GetViewPosition(&vx, &vy);
    BoxScrollState scroll;
    if (!quirks && is_html && IsBlockContainer()) {
      BoxRect bounds;
      static_cast<const BlockLevelBox*>(this)->GetBoundingRect(&bounds, true);
      *out = LayoutRect{vx, vy, Clamp32(int64_t{vx} + bounds.width),
                        Clamp32(int64_t{vy} + bounds.height)};
      return true;
    }
    if (quirks && is_body) {
      int32_t document_width = 0, document_height = 0;
      host->GetDocumentSize(&document_width, &document_height);
      *out = LayoutRect{vx, vy, Clamp32(int64_t{vx} + document_width),
                        Clamp32(int64_t{vy} + document_height)};
      return true;
    }
    if (host->GetScrollState(this, &scroll)) {
      *out = LayoutRect{scroll.x, scroll.y, Clamp32(int64_t{scroll.x} + scroll.width),
                        Clamp32(int64_t{scroll.y} + scroll.height)};
      return true;
    }
    if (HasOwnGeometry(this)) {
      *out = LayoutRect{0, 0, width, height};
      return true;
    }
    kind = BOX_RECT_OFFSET;
    reduce_to_size = true;
  }

  MarkupNode* offset_parent = nullptr;
  if (kind == BOX_RECT_OFFSET) {
    offset_parent = host->FindOffsetParent(element);
    if (offset_parent && IsHtmlElement(offset_parent, HTML_ELEMENT_BODY)) {
      // The body stands for the document's root: its offset is from there.
      MarkupNode* root = offset_parent;
      while (root && root->Type() != 0) root = root->ParentNode();
      offset_parent = root;
    }
  }

  int64_t dx = 0, dy = 0;
  int32_t answer = 0;
  bool placed = false;
  if (HasOwnGeometry(this)) {
    if (kind == BOX_RECT_OFFSET) {
      // The body's offset rectangle is only its size.
      if (is_body) reduce_to_size = true;
      if (quirks && is_body) {
        int32_t document_width = 0, document_height = 0;
        host->GetDocumentSize(&document_width, &document_height);
        *out = LayoutRect{0, 0, document_width, document_height};
      } else {
        *out = LayoutRect{0, 0, width, height};
      }
      int32_t ox = 0, oy = 0;
      if (offset_parent || !quirks) {
        answer = GetOffsetFromAncestor(&ox, &oy, offset_parent,
                                       OFFSET_KEEP_SCROLL | OFFSET_WITHIN_ANCESTOR);
      }
      dx = ox;
      dy = oy;
      placed = true;
    } else {
      if (kind == BOX_RECT_CONTENT) {
        const ComputedStyle* style = host->GetElementStyle(element);
        if (!style) return false;
        *out = LayoutRect{style->borderLeftWidth + style->paddingLeft,
                          style->borderTopWidth + style->paddingTop,
                          width - style->borderRightWidth - style->paddingRight,
                          height - style->borderBottomWidth - style->paddingBottom};
      } else if (kind == BOX_RECT_BORDER || !IsBlockContainer()) {
        *out = LayoutRect{0, 0, width, height};
      } else {
        BoxRect bounds;
        static_cast<const BlockLevelBox*>(this)->GetBoundingRect(&bounds, true);
        *out = LayoutRect{bounds.x, bounds.y, Clamp32(int64_t{bounds.x} + bounds.width),
                          Clamp32(int64_t{bounds.y} + bounds.height)};
      }
      int32_t ox = 0, oy = 0;
      answer = GetOffsetFromAncestor(&ox, &oy, nullptr, OFFSET_STOP_AT_INLINE);
      if (answer & OFFSET_PASSED_INLINE) {
        // A box inside inline-blocks (a float or block in one) is on no
        // line: it stands at its place in them, and they where their lines
        // hold them. Inside a span whose place is unknown only the lines
        // can tell.
        ox = oy = 0;
        answer = GetOffsetFromAncestor(&ox, &oy, nullptr, 0);
      }
      if (!(answer & OFFSET_INLINE_UNPLACED)) {
        dx = ox;
        dy = oy;
        placed = true;
      } else {
        *out = LayoutRect{};
        answer = 0;
      }
    }
  }

  if (!placed) {
    MarkupNode* container_element = BoxRectHost::LineContainerOf(element);
    if (!container_element) return true;
    auto* container = static_cast<LayoutBox*>(container_element->GetLayoutBox());
    const int32_t mode = kind == BOX_RECT_CONTENT  ? BOUNDS_CONTENT
                         : kind == BOX_RECT_BORDER ? BOUNDS_BORDER
                                                   : BOUNDS_PAINTED;
    ListItem* before = list ? list->Last() : nullptr;
    if (host->FindElementBounds(container, element, mode, first, second, out, list) != 1) {
      *out = LayoutRect{};
      return false;
    }
    const ContainerOffset offset = OffsetOfLineContainer(host, container, kind);
    if (offset.answer & OFFSET_INLINE_UNPLACED) {
      // The lines lie in an inline-block whose own place is not known (its
      // search ran out of memory): the fragments would land elsewhere.
      *out = LayoutRect{};
      while (list && list->Last() != before) delete list->Last()->Unlink();
      return false;
    }
    dx = offset.x;
    dy = offset.y;
    answer = offset.answer;
  }

  if (reduce_to_size) {
    *out = LayoutRect{0, 0, out->right - out->left, out->bottom - out->top};
    return true;
  }
  if (kind != BOX_RECT_OFFSET && (answer & OFFSET_PASSED_FIXED)) {
    int32_t vx = 0, vy = 0;
    host->GetViewPosition(&vx, &vy);
    dx += vx;
    dy += vy;
  }
  MoveRect(out, dx, dy);
  MoveList(list, dx, dy);
  return true;
}

bool LayoutBox::GetRect(PageDocumentHost* /*document*/, int32_t kind, LayoutRect* out,
                        int32_t first, int32_t second) noexcept {
  return ComputeRect(kind, out, nullptr, first, second);
}

bool LayoutBox::ListRects(PageDocumentHost* /*document*/, int32_t kind,
                          LayoutRectSink* sink) noexcept {
  ListHead list;
  const bool known = GetRects(kind, &list);
  for (ListItem* item = list.First(); item; item = item->Next()) {
    if (!sink->Add(static_cast<BoxRectItem*>(item)->rect)) break;
  }
  list.DeleteAll();
  return known;
}

bool LayoutBox::GetRects(int32_t kind, ListHead* list) noexcept {
  LayoutRect rect;
  if (!ComputeRect(kind, &rect, list, 0, -1)) return false;
  if (!list->IsEmpty()) return true;
  Own<BoxRectItem> item = MakeOwn<BoxRectItem>(rect);
  if (!item) return false;
  item.release()->AppendTo(list);
  return true;
}
