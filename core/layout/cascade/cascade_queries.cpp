// Lookups that walk a chain from a node towards the document.
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/layout/cascade/cascade_node.h"
#include "core/style/declarations/style_decl.h"
#include "core/style/parser/css_value_term.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int16_t POSITION_FIXED = 3;
constexpr int16_t POSITION_STATIC = 31;
const char16_t DEFAULT_QUOTE[] = u"\"";

LayoutNode* BoxOf(const MarkupNode* element) noexcept {
  return element ? element->GetLayoutBox() : nullptr;
}

bool IsHtml(const MarkupNode* element, int32_t type) noexcept {
  return element && element->IsType(type, XML_NS_TYPE_HTML);
}

// A node counts as inside itself; a null node is inside nothing.
bool Inside(const MarkupNode* node, const MarkupNode* ancestor) noexcept {
  for (const MarkupNode* up = node; up; up = up->ParentNode())
    if (up == ancestor) return true;
  return false;
}

}  // namespace

CascadeNode* CascadeNode::GetParentElementNode() const noexcept {
  for (CascadeNode* node = Previous(); node; node = node->Previous())
    if (node->element_ && !node->closed_) return node;
  return nullptr;
}

// The walk starts above this node, so a table's own node finds the table around it.
TableContent* CascadeNode::FindEnclosingTable() const noexcept {
  CascadeBoxes* boxes = CascadeBoxes::Current();
  if (!boxes) return nullptr;
  for (CascadeNode* node = GetParentElementNode(); node; node = node->GetParentElementNode())
    if (LayoutNode* box = BoxOf(node->element_))
      if (TableContent* table = boxes->GetTableContent(box)) return table;
  return nullptr;
}

// Levels without a box are passed over. A box with table content met before a row group ends the
// walk with null, so a nested table does not answer with the outer table's group.
MarkupNode* CascadeNode::FindEnclosingRowGroup() const noexcept {
  CascadeBoxes* boxes = CascadeBoxes::Current();
  if (!boxes) return nullptr;
  for (CascadeNode* node = GetParentElementNode(); node; node = node->GetParentElementNode()) {
    LayoutNode* box = BoxOf(node->element_);
    if (!box) continue;
    if (boxes->IsTableRowGroup(box)) return node->element_;
    if (boxes->GetTableContent(box)) return nullptr;
  }
  return nullptr;
}

// A level whose element has no box yet is an answer too; without installed boxes the nearest open
// element is returned.
MarkupNode* CascadeNode::FindFlowAncestor() const noexcept {
  CascadeBoxes* boxes = CascadeBoxes::Current();
  for (CascadeNode* node = Previous(); node; node = node->Previous()) {
    if (!node->element_ || node->closed_) continue;
    LayoutNode* box = BoxOf(node->element_);
    if (!box || !boxes || !boxes->IsPassThrough(box)) return node->element_;
  }
  return nullptr;
}

// With root set, the answer is the open element that has no parent node, and positioning plays no
// part.
MarkupNode* CascadeNode::FindPositionedAncestor(bool root) const noexcept {
  CascadeBoxes* boxes = CascadeBoxes::Current();
  for (CascadeNode* node = GetParentElementNode(); node; node = node->GetParentElementNode()) {
    if (root) {
      if (!node->element_->ParentNode()) return node->element_;
      continue;
    }
    LayoutNode* box = BoxOf(node->element_);
    if (box && boxes && boxes->IsPositioned(box)) return node->element_;
  }
  return nullptr;
}

// Finds overlapping markup: in "<b><p></b></p>" the end tag of b lies inside p, so p's node
// answers true. This node is tested even when it is closed, the levels above only while open.
bool CascadeNode::ContainsAncestorEnd() const noexcept {
  if (!element_) return false;
  for (const CascadeNode* node = this; node; node = node->Previous()) {
    if (node != this && node->closed_) continue;
    if (!node->element_) continue;
    MarkupNode* end = node->element_->GetEndTagNode(false);
    if (end && Inside(end, element_)) return true;
  }
  return false;
}

// Null stands for no containing element in the chain: for body, html and fixed boxes, and when the
// walk reaches the document node. A static element also stops at a table or cell, unless that one
// has origin 4; a positioned element passes those by.
CascadeNode* CascadeNode::FindContainingBlockNode() const noexcept {
  if (!element_ || !Part()) return nullptr;
  if (IsHtml(element_, HTML_ELEMENT_BODY) || IsHtml(element_, HTML_ELEMENT_HTML)) return nullptr;
  const ComputedStyle* own = Style();
  if (own->position == POSITION_FIXED) return nullptr;
  bool static_self = own->position == POSITION_STATIC;
  for (CascadeNode* node = GetParentElementNode(); node; node = node->GetParentElementNode()) {
    MarkupNode* element = node->element_;
    if (element->Type() == 0) return nullptr;
    if (node->Part() && node->Style()->position != POSITION_STATIC) return node;
    if (IsHtml(element, HTML_ELEMENT_BODY)) return node;
    if (static_self && element->Origin() != 4 &&
        (IsHtml(element, HTML_ELEMENT_TH) || IsHtml(element, HTML_ELEMENT_TD) ||
         IsHtml(element, HTML_ELEMENT_TABLE)))
      return node;
  }
  return nullptr;
}

// The minimum is applied last and so beats the maximum: width 500 with maximum 300 and minimum 400
// gives 400, while max_clamped reports 300. Without a part the width comes back unchanged.
void CascadeNode::ClampWidth(int32_t width, bool ignore_percent, int32_t* clamped,
                             int32_t* max_clamped) const noexcept {
  int32_t result = width;
  if (Part()) {
    const ComputedStyle* style = Style();
    int32_t min_width = style->minWidth;
    int32_t max_width = style->maxWidth;
    if (ignore_percent) {
      // These two flags are set by StyleComputer::MinMax for limits given as percentages.
      if (style->styleFlags & 0x40) min_width = 0;
      if (style->styleFlags & 0x80) max_width = -1;
    }
    if (!ComputedStyle::IsNoMaximum(max_width) && max_width < width) result = max_width;
    if (max_clamped) *max_clamped = result;
    if (result < min_width) result = min_width;
  } else if (max_clamped) {
    *max_clamped = result;
  }
  if (clamped) *clamped = result;
}

// The nearest open level with usable quotes decides. Items alternate opening and closing, and a
// depth past the last pair repeats that pair: with 4 items and depth 5, opening takes index 2 and
// closing index 3. A negative depth or an item that is no string leaves the default quote.
const char16_t* CascadeNode::GetQuote(int32_t depth, bool opening, int32_t* length) const noexcept {
  const char16_t* text = DEFAULT_QUOTE;
  for (const CascadeNode* node = this; node && !node->closed_; node = node->Previous()) {
    if (!node->Part()) continue;
    const StyleDecl* quotes = node->Style()->quotes;
    if (!quotes) continue;
    if (quotes->GetKind() == STYLE_DECL_KEYWORD) {
      if (quotes->GetCode() != 1) continue;
      text = u"";
      break;
    }
    if (quotes->GetKind() != STYLE_DECL_ARRAY) continue;
    if (depth < 0) break;
    int32_t count = quotes->GetCount();
    int32_t pairs = count / 2;
    if (pairs == 0) break;
    int64_t index = int64_t(2) * depth + (opening ? 0 : 1);
    if (index >= int64_t(pairs) * 2) index = int64_t(2) * pairs - (opening ? 2 : 1);
    const StyleArrayItem& item = quotes->GetItems()[index];
    if (item.type == CSS_VALUE_STRING && item.text)
      text = reinterpret_cast<const char16_t*>(item.text);
    break;
  }
  if (length) {
    int32_t n = 0;
    while (text[n]) ++n;
    *length = n;
  }
  return text;
}

// True only while the container measures widths, and only for full boxes in the flow, since a
// percentage would then refer to a width that is still being found.
bool CascadeNode::IgnoresPercentages() const noexcept {
  if (!Part() || !(Style()->layoutFlags & 0x400000)) return false;
  CascadeBoxes* boxes = CascadeBoxes::Current();
  ContainerContent* container = Container();
  if (!boxes || !container || !boxes->IsMeasuring(container)) return false;
  LayoutNode* box = BoxOf(element_);
  return box && boxes->IsFullBox(box) && !boxes->IsAbsolutePositioned(box);
}
