// Anonymous table parts: an element whose display needs a table part
// around it gets one made by layout (origin 4), and a table part that
// landed inside an anonymous part it cannot stand in is sent out again.
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/hooks/layout_node.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/factory/box_factory.h"
#include "core/layout/factory/factory_internal.h"
#include "core/layout/factory/factory_services.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Gives an element the table part its parent lacks, taking the siblings after it along, or answers
// that it has to leave the anonymous part it is in. WrapInAnonymousTablePart reads displays
// through the installed FactoryChain and puts its questions in a fixed order: whether the parent's
// box takes the element as it is, whether the element must go out, and only then the wrapping. The
// predicates before it hold those rules. The answers for leaving and wrapping both clear the node
// in the chain, so its element must be entered anew.
bool IsRowGroupDisplay(int16_t d) noexcept {
  return d == CSS_KW_TABLE_ROW_GROUP || d == CSS_KW_TABLE_HEADER_GROUP ||
         d == CSS_KW_TABLE_FOOTER_GROUP;
}

// Relies on the table keywords being numbered in one run from CSS_KW_TABLE to
// CSS_KW_TABLE_CAPTION; a keyword added inside that run would count as a table display.
bool IsTableDisplay(int16_t d) noexcept { return d >= CSS_KW_TABLE && d <= CSS_KW_TABLE_CAPTION; }

// Origin alone does not decide: a node made for ::before or ::after content is not an anonymous
// part.
bool IsAnonymousPart(const MarkupNode* element) noexcept {
  return element->Origin() == NODE_ORIGIN_LAYOUT &&
         element->GeneratedKind() == MarkupNode::GENERATED_NONE;
}

// A node without a style counts as inline, which fits no table box and so gets wrapped or sent out
// like other plain content.
int16_t DisplayOf(FactoryChain* chain, CascadeNode* node) noexcept {
  const ComputedStyle* style = chain->GetStyle(node);
  return style ? style->display : static_cast<int16_t>(CSS_KW_INLINE);
}

// The child's display needs no wrapper inside the parent's box.
bool FitsParentBox(int16_t d, const LayoutNode* parent_box) noexcept {
  if (d == CSS_KW_TABLE_ROW && parent_box->IsTableRowGroup()) return true;
  if (d == CSS_KW_TABLE_CELL && parent_box->IsTableRow()) return true;
  if (d == CSS_KW_TABLE_COLUMN && parent_box->IsTableColumn()) return true;
  // Rows and cells are left out on purpose: a row directly in a table's box does not fit and still
  // gets a row group around it.
  const bool table_child = d == CSS_KW_TABLE_COLUMN || IsRowGroupDisplay(d) ||
                           d == CSS_KW_TABLE_COLUMN_GROUP || d == CSS_KW_TABLE_CAPTION;
  return table_child && parent_box->GetTableContent() != nullptr;
}

// A table part inside an anonymous part of a display it cannot stand in.
bool MustLeaveAnonymousParent(int16_t d, int16_t p) noexcept {
  if (IsRowGroupDisplay(d) || d == CSS_KW_TABLE_COLUMN_GROUP || d == CSS_KW_TABLE_CAPTION) {
    // The range begins at the row group and not at the table, so a row group may stay in an
    // anonymous table but not in an anonymous row.
    return p >= CSS_KW_TABLE_ROW_GROUP && p <= CSS_KW_TABLE_CAPTION;
  }
  // A row may stay in an anonymous row group. Inside an anonymous row, where it can land as a
  // later sibling of a wrapped cell, it has to go out.
  if (d == CSS_KW_TABLE_ROW) return p == CSS_KW_TABLE_ROW || p == CSS_KW_TABLE_CELL;
  if (d == CSS_KW_TABLE_CELL) return p == CSS_KW_TABLE_CELL;
  return false;
}

// The nearest node above the anonymous parent whose element was written
// in the document stands outside any table.
bool AnonymousChainLeavesTable(FactoryChain* chain, CascadeNode* parent) noexcept {
  for (CascadeNode* at = chain->GetParentElementNode(parent); at;
       at = chain->GetParentElementNode(at)) {
    // The first element that is not an anonymous part decides. With div, anonymous table,
    // anonymous row, the search from the row passes the table and stops at the div, whose block
    // display gives true.
    if (!IsAnonymousPart(at->Element())) return !IsTableDisplay(DisplayOf(chain, at));
  }
  return false;
}

// A table's spacing and padding go to the parts made directly inside it.
Status CopyTableAttribute(const MarkupNode* from, MarkupNode* to, int32_t code) noexcept {
  const int32_t ns = from->NamespaceIndex();
  const int32_t index = from->FindAttributeIndex(code, nullptr, ns, false, false, false);
  // An attribute the table does not have is no failure; the wrapper just goes without it.
  if (index < 0) return STATUS_OK;
  const AttrEntry& entry = from->Slots()[index];
  // These kinds hold their value in the entry itself, so it is passed on as it is, with no memory
  // to own.
  if (entry.Kind() == ATTR_BOOL || entry.Kind() == ATTR_NUMBER) {
    if (to->SetAttribute(code, entry.Kind(), entry.value, false, ns, false, false, false, true,
                         false) < 0) {
      return STATUS_NO_MEMORY;
    }
    return STATUS_OK;
  }
  const uni_char* text = from->GetAttributeAsString(code, ns, false, false, nullptr);
  if (!text) return STATUS_OK;
  const size_t length = std::char_traits<uni_char>::length(text);
  auto* copy = static_cast<uni_char*>(CoreAlloc((length + 1) * sizeof(uni_char)));
  if (!copy) return STATUS_NO_MEMORY;
  // The terminator is copied along, so "10" moves three units. The wrapper gets its own string and
  // does not depend on the table's.
  std::memcpy(copy, text, (length + 1) * sizeof(uni_char));
  if (to->SetAttribute(code, ATTR_STRING, reinterpret_cast<uintptr_t>(copy), true, ns, false, false,
                       false, true, false) < 0) {
    CoreFree(copy);
    return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

// The element is, or begins with, before content (through anonymous
// first children).
bool BeginsWithBeforeContent(const MarkupNode* element) noexcept {
  for (const MarkupNode* at = element; at; at = at->FirstChildNode()) {
    // Asked before the origin, so that a before node is recognized whatever its origin is.
    if (at->GeneratedKind() == MarkupNode::GENERATED_BEFORE) return true;
    // An element not made by layout ends the search: before content further down inside it does
    // not count.
    if (at->Origin() != NODE_ORIGIN_LAYOUT) return false;
  }
  return false;
}

}  // namespace

int32_t WrapInAnonymousTablePart(CascadeNode* node, LayoutContext* context,
                                 int32_t wrapper_type) noexcept {
  FactoryChain* chain = FactoryChain::Current();
  MarkupNode* element = node ? node->Element() : nullptr;
  // The wrapper takes the element's place among its siblings, so an element without a parent node
  // cannot be wrapped.
  if (!chain || !element || !element->ParentNode()) return ELEMENT_LAYOUT_DONE;
  CascadeNode* parent = chain->GetParentElementNode(node);
  MarkupNode* parent_element = parent ? parent->Element() : nullptr;
  if (!parent_element) return ELEMENT_LAYOUT_DONE;
  const int16_t d = DisplayOf(chain, node);
  const LayoutNode* parent_box = parent_element->GetLayoutBox();
  // A placeholder box says nothing about what the parent can hold, so the displays decide instead.
  if (parent_box && !parent_box->IsPlaceholder() && FitsParentBox(d, parent_box)) {
    return ELEMENT_LAYOUT_DONE;
  }
  if (IsAnonymousPart(parent_element) && (MustLeaveAnonymousParent(d, DisplayOf(chain, parent)) ||
                                          AnonymousChainLeavesTable(chain, parent))) {
    // The tree is left unchanged here; the answer tells the caller that the element has to be
    // moved.
    chain->Clear(node);
    return ELEMENT_LAYOUT_MUST_LEAVE;
  }

  MarkupNode* wrapper = MarkupNode::Create();
  if (!wrapper) return FactoryFailed(context);
  MarkupDocState* state = context ? context->parse_state : nullptr;
  Status made = wrapper->Construct(state, XML_NS_INDEX_HTML, wrapper_type, nullptr,
                                   NODE_ORIGIN_LAYOUT, false);
  if (made == STATUS_OK && parent_element->IsType(HTML_ELEMENT_TABLE, XML_NS_TYPE_HTML)) {
    made = CopyTableAttribute(parent_element, wrapper, HTML_ATTRIBUTE_CELLSPACING);
    if (made == STATUS_OK) {
      made = CopyTableAttribute(parent_element, wrapper, HTML_ATTRIBUTE_CELLPADDING);
    }
  }
  // The wrapper is not in the tree yet, so dropping it leaves the document as it was.
  if (made != STATUS_OK) {
    MarkupNode::DeleteSubtree(wrapper);
    return FactoryFailed(context);
  }

  BoxFactoryHost* host = BoxFactoryHost::Current();
  // Read before the element is detached, which would lose its place. Before content is wrapped
  // alone, so the host's other children stay where they are.
  MarkupNode* following = BeginsWithBeforeContent(element) ? nullptr : element->NextSiblingNode();
  // Must come before Detach, as the element marks the place where the wrapper goes.
  wrapper->InsertBefore(element);
  element->Detach();
  element->AppendTo(wrapper);
  // Boxes built under the old parent do not fit the new place and are released, here and for each
  // sibling moved.
  host->ReleaseLayoutBoxes(element);
  while (following) {
    // Taken before the move, because afterwards the node's sibling link belongs to the wrapper's
    // child list.
    MarkupNode* next = following->NextSiblingNode();
    following->Detach();
    following->AppendTo(wrapper);
    host->ReleaseLayoutBoxes(following);
    following = next;
  }
  chain->Clear(node);
  return ELEMENT_LAYOUT_WRAPPED;
}
