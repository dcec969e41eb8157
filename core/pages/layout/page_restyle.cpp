/*
 * Answers restyling's questions about one page and applies styles at its request. Element states
 * come from the interactive document, styles and sheets from the page's layout hosts, and repaints
 * go to the document view. A rectangle is found in one of two ways: an ordinary block adds up its
 * offsets, while anything that lies in lines is located by a walk over the whole styled page. That
 * walk borrows the view and must return its translation as it was.
 */
#include "core/pages/layout/page_restyle.h"

#include "core/display/view/document_view.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value.h"
#include "core/layout/boxes/layout_box.h"
#include "core/layout/cascade/doc_style_sheet_set.h"
#include "core/layout/cascade/element_capabilities.h"
#include "core/layout/reflow/box_rect_host.h"
#include "core/layout/traversal/element_rect_traversal.h"
#include "core/pages/document/page_document.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/layout/page_match_host.h"
#include "core/pages/layout/page_styled_walk.h"
#include "core/style/computed/computed_style.h"
#include "core/style/computed/css_keyword_values.h"
#include "core/style/computed/style_item_compiler.h"
#include "core/style/names/css_names.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// A keyword without a case of its own becomes OTHER, so a display value added to the style names
// is not told apart until it is listed here too.
BoxDisplay DisplayOf(int32_t keyword) noexcept {
  switch (keyword) {
    case CSS_KW_NONE:
      return BoxDisplay::NONE;
    case CSS_KW_BLOCK:
      return BoxDisplay::BLOCK;
    case CSS_KW_INLINE:
      return BoxDisplay::INLINE;
    case CSS_KW_LIST_ITEM:
      return BoxDisplay::LIST_ITEM;
    case CSS_KW_TABLE:
      return BoxDisplay::TABLE;
    case CSS_KW_INLINE_TABLE:
      return BoxDisplay::INLINE_TABLE;
    case CSS_KW_TABLE_CELL:
      return BoxDisplay::TABLE_CELL;
    case CSS_KW_TABLE_ROW:
      return BoxDisplay::TABLE_ROW;
    case CSS_KW_TABLE_ROW_GROUP:
      return BoxDisplay::TABLE_ROW_GROUP;
    case CSS_KW_TABLE_HEADER_GROUP:
      return BoxDisplay::TABLE_HEADER_GROUP;
    case CSS_KW_TABLE_FOOTER_GROUP:
      return BoxDisplay::TABLE_FOOTER_GROUP;
    case CSS_KW_TABLE_COLUMN:
      return BoxDisplay::TABLE_COLUMN;
    case CSS_KW_TABLE_COLUMN_GROUP:
      return BoxDisplay::TABLE_COLUMN_GROUP;
    case CSS_KW_TABLE_CAPTION:
      return BoxDisplay::TABLE_CAPTION;
    default:
      return BoxDisplay::OTHER;
  }
}

}  // namespace

MarkupNode* PageRestyle::HoveredElement() {
  return hosts_->Interaction()->Document()->pointerElement;
}
MarkupNode* PageRestyle::PressedElement() {
  return hosts_->Interaction()->Document()->pressedElement;
}
MarkupNode* PageRestyle::FocusedElement() {
  return hosts_->Interaction()->Document()->focusedElement;
}
MarkupNode* PageRestyle::HighlightedElement() {
  return hosts_->Interaction()->HighlightedElement();
}

int32_t PageRestyle::MaxDynamicReach() {
  // Only the author's sheets are measured.
  return DocStyleSheetSet::MaxDynamicReach(hosts_->Sheets()->AuthorSheets());
}

// The hosts are not installed here; PageStyleDefaults::ApplyElementStyle() does that before it
// calls. Without an element or a parse state the answer is 0, the same as for no change.
int32_t PageRestyle::ApplyElementStyle(MarkupNode* element) {
  MarkupDocState* state = hosts_->GetParseState();
  if (!element || !state) return 0;
  const uint32_t flags = UpdateStyleProperties(element, state, hosts_->GetMediaType(), 0, true);
  // The result is cut down to these five kinds of change, so any other bit the update sets is lost
  // to the caller.
  return static_cast<int32_t>(flags & (CHANGE_REPAINT | CHANGE_LAYOUT | CHANGE_STRUCTURE |
                                       CHANGE_LAYOUT_REPAINT | CHANGE_LAYOUT_FORM_CONTROLS));
}

bool PageRestyle::ComputeFormStates(MarkupNode* element, uint32_t* states) {
  return ComputeControlFormStates(page_, element, states);
}

uint32_t PageRestyle::StoredFormStates(MarkupNode* element) {
  // An element that keeps no field value reads as having no states, and StoreFormStates() silently
  // drops what it is given for one. A caller cannot count on reading back what it stored.
  const FieldValue* value = element ? FieldValue::Of(element) : nullptr;
  return value ? value->GetPseudoClassBits() : 0;
}

void PageRestyle::StoreFormStates(MarkupNode* element, uint32_t states) {
  if (FieldValue* value = element ? FieldValue::Of(element) : nullptr)
    value->StorePseudoClassBits(states);
}

bool PageRestyle::BodyHasActiveLinkColor() {
  MarkupNode* body = BodyElement();
  // The attribute counts by its presence; its value is not read.
  return body && body->HasAttribute(HTML_ATTRIBUTE_ALINK, 0, false);
}

void PageRestyle::Invalidate(int32_t x, int32_t y, int32_t width, int32_t height) {
  // Without a view there is nothing to repaint and the request is dropped.
  if (DocumentView* view = page_->GetDocumentView()) view->Invalidate(x, y, width, height, false);
}

bool PageRestyle::IsXmlDocument() {
  MarkupDocument* document = page_->GetMarkupDocument();
  return document && document->IsXmlDocument();
}

bool PageRestyle::MapsAttributeToStyle(const MarkupNode* element, int32_t attribute) {
  // Attributes of elements outside the HTML namespace do not map to style here, even when they
  // carry the same name.
  if (!element || element->GetNamespaceType() != XML_NS_TYPE_HTML) return false;
  // The answer depends on the element's type as well as the attribute: the same width can map to
  // style on one type and mean nothing on another. Attributes other than these three are refused
  // for every type.
  switch (attribute) {
    case HTML_ATTRIBUTE_WIDTH:
      return ElementTakesAttribute(element->Type(), ELEMENT_TAKES_WIDTH);
    case HTML_ATTRIBUTE_HEIGHT:
      return ElementTakesAttribute(element->Type(), ELEMENT_TAKES_HEIGHT);
    case HTML_ATTRIBUTE_BACKGROUND:
      return ElementTakesAttribute(element->Type(), ELEMENT_TAKES_BACKGROUND);
    default:
      return false;
  }
}

// The four outputs are set only when the result is true. For a block the right and bottom edges
// are inclusive: a box at x 10 with width 50 has its right edge at 59, and one of zero width has
// its right edge one less than its left.
bool PageRestyle::GetBorderRect(MarkupNode* element, int32_t* left, int32_t* top, int32_t* right,
                                int32_t* bottom) {
  LayoutNode* node = element ? element->GetLayoutBox() : nullptr;
  if (!node) return false;
  // An inline element lies in fragments on its lines: their union, as the
  // page's styled walk finds them.
  if (!node->HasContent() || node->IsInline() || node->IsText())
    return GetFragmentsRect(element, left, top, right, bottom);
  // The cast relies on the test above, which has already sent away text, inline nodes and nodes
  // without content.
  auto* box = static_cast<LayoutBox*>(node);
  int32_t x = 0, y = 0;
  // A block inside an inline-block lies in its lines: the walk places it.
  if (box->GetOffsetFromAncestor(&x, &y, nullptr, OFFSET_STOP_AT_INLINE) & OFFSET_PASSED_INLINE)
    return GetFragmentsRect(element, left, top, right, bottom);
  *left = x;
  *top = y;
  *right = x + box->GetWidth() - 1;
  *bottom = y + box->GetHeight() - 1;
  return true;
}

BoxStyle PageRestyle::GetBoxStyle(MarkupNode* element) {
  BoxStyle style;
  // The element's style as its rules give it now, which its box is held
  // against.
  const ComputedStyle* computed = element ? hosts_->BoxRects()->GetElementStyle(element) : nullptr;
  // An element without a computed style gets a default BoxStyle, which the caller cannot tell from
  // a real answer.
  if (!computed) return style;
  style.display = DisplayOf(computed->display);
  // Only left and right count as floating; every other value of the property reads as not
  // floating.
  style.floats = computed->cssFloat == CSS_KW_LEFT || computed->cssFloat == CSS_KW_RIGHT;
  style.position_static = computed->position == CSS_KW_STATIC;
  return style;
}

MarkupNode* PageRestyle::BodyElement() {
  // The tree is walked in order from the root and the first HTML body wins. A document without one
  // is visited to its end and gives null.
  for (TreeNode* at = page_->GetRootElement(); at; at = at->Next()) {
    auto* element = static_cast<MarkupNode*>(at);
    if (element->IsType(HTML_ELEMENT_BODY, XML_NS_TYPE_HTML)) return element;
  }
  return nullptr;
}

bool PageRestyle::IsOutOfMemory() { return hosts_->PassRanOutOfMemory(); }

bool PageRestyle::GetFragmentsRect(MarkupNode* element, int32_t* left, int32_t* top, int32_t* right,
                                   int32_t* bottom) {
  MarkupNode* root = page_->GetRootElement();
  DocumentView* view = page_->GetDocumentView();
  // The walk starts at the root, so a page whose root has no box yet has no fragments to find.
  if (!root || !root->GetLayoutBox() || !view) return false;
  // The walk reads styles through the globally installed hosts, which may still be another page's.
  hosts_->Install();
  // The walk adds the view's translation to what it finds; a paint or a
  // layout under way may have one set, and the answer is in the document.
  // Theirs is put back.
  int32_t saved_x = 0, saved_y = 0;
  view->GetTranslation(&saved_x, &saved_y);
  // If a translation of 100 stayed in place, a fragment at 20 would be reported at 120.
  view->SetTranslation(0, 0);
  TraversalRect rect;
  bool found = false;
  {
    // The inner block ends the walk's life before the translation is put back. The rectangle is
    // copied out first, so it outlasts the walk.
    PageStyledWalk<ElementRectTraversal> walk(hosts_, view, element, ELEMENT_RECT_BORDER);
    // Both conditions are needed: a traversal can finish without error and still have met no
    // fragment of the element.
    found = walk.TraverseDocument(root, nullptr, false) == 0 && walk.GetResult(&rect);
  }
  // The translation is restored before the result is looked at, so a failed walk does not leave
  // the view shifted for the paint or layout that was under way.
  view->SetTranslation(saved_x, saved_y);
  if (!found) return false;
  *left = rect.left;
  *top = rect.top;
  *right = rect.right;
  *bottom = rect.bottom;
  return true;
}
