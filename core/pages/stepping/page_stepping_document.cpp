/*
 * Answers what a walk over a page's elements asks by passing each question to the page and its
 * hosts. Navigation, focus and highlight state come from the interactive document, styles and
 * selection from the layout hosts, and element boxes from the activation host. GetElementRect and
 * GetVisibleArea give the rectangles that the search for the first visible element compares.
 * ActivateElement and HighlightAndFocus change the page by moving the highlight through element
 * activation. No answer is cached here, so each one is worked out at the time of the call.
 */
#include "core/pages/stepping/page_stepping_document.h"

#include <algorithm>

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/check_field_value.h"
#include "core/pages/document/page_document.h"
#include "core/pages/interactive/element_activation.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/interactive/page_activation_host.h"
#include "core/pages/layout/page_box_rects.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/pages/layout/page_layout_hosts.h"
#include "core/pages/layout/page_layout_pointer.h"
#include "core/style/computed/computed_style.h"
#include "core/xml/xml_ns_registry.h"

namespace {

bool IsHtml(const MarkupNode* node, int32_t type) {
  return node && node->IsElement() && node->GetNamespaceType() == XML_NS_TYPE_HTML &&
         node->Type() == type;
}

// Edges count as inside, so rectangles that only touch overlap: a right edge of 100 meets a left
// edge of 100.
bool Overlaps(const NavRect& a, const NavRect& b) {
  return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

}  // namespace

PageSteppingDocument::PageSteppingDocument(PageDocument* page, PageLayoutHosts* hosts,
                                           PageInteractiveHost* interaction,
                                           PageActivationHost* activation) noexcept
    : page_(page), hosts_(hosts), interaction_(interaction), activation_(activation) {}

// Fetched again on each call instead of kept; the methods here use the result unchecked, so an
// interactive document must exist by then.
InteractiveDocument* PageSteppingDocument::Document() noexcept { return interaction_->Document(); }

MarkupNode* PageSteppingDocument::GetRoot() { return page_->GetRootElement(); }

MarkupNode* PageSteppingDocument::GetNavigationElement() { return Document()->navigationElement; }

MarkupNode* PageSteppingDocument::GetHighlightArea() {
  InteractiveDocument* document = Document();
  return document->highlightIsArea ? document->highlightArea : nullptr;
}

// The pointer and its flag are cleared together, since GetHighlightArea trusts the pointer only
// while the flag is set.
void PageSteppingDocument::DropHighlightArea() {
  InteractiveDocument* document = Document();
  document->highlightArea = nullptr;
  document->highlightIsArea = false;
}

MarkupNode* PageSteppingDocument::GetFocusedFormElement() {
  MarkupNode* focused = Document()->focusedElement;
  // Having a field value is what marks the focused element as a form control; focus on anything
  // else gives null.
  return focused && focused->GetFieldValue() ? focused : nullptr;
}

bool PageSteppingDocument::GetElementRect(MarkupNode* element, NavRect* out) {
  PixelRect box;
  // On failure out is left untouched, so callers must test the result before reading it.
  if (!activation_->GetElementBox(element, &box)) return false;
  *out = NavRect{box.x, box.y, box.x + box.width, box.y + box.height};
  return true;
}

NavRect PageSteppingDocument::GetVisibleArea() {
  const int32_t x = page_->ScrollX();
  const int32_t y = page_->ScrollY();
  // The right and bottom edges are the last visible pixels: scrolled to 100 in a view 240 wide,
  // the area runs from 100 to 339. A view of width 0 counts as 1, which keeps right from falling
  // below left.
  return NavRect{x, y, x + std::max(1, page_->GetViewWidth()) - 1,
                 y + std::max(1, page_->GetViewHeight()) - 1};
}

MarkupNode* PageSteppingDocument::FindFirstVisibleElement() {
  const NavRect visible = GetVisibleArea();
  for (TreeNode* at = GetRoot(); at; at = at->Next()) {
    auto* element = static_cast<MarkupNode*>(at);
    // The html and body boxes usually cover the view and would end the search before any content,
    // so they are passed over while the walk goes on to what follows them.
    if (!element->IsElement() || IsHtml(element, HTML_ELEMENT_HTML) ||
        IsHtml(element, HTML_ELEMENT_BODY))
      continue;
    NavRect rect;
    if (GetElementRect(element, &rect) && Overlaps(rect, visible)) return element;
  }
  return nullptr;
}

bool PageSteppingDocument::IsLink(MarkupNode* element) {
  return (IsHtml(element, HTML_ELEMENT_A) || IsHtml(element, HTML_ELEMENT_AREA)) &&
         element->HasAttribute(HTML_ATTRIBUTE_HREF, element->NamespaceIndex(), false);
}

bool PageSteppingDocument::NavigatesImageMap(MarkupNode* image) {
  return image && image->GetLayoutBox() &&
         image->HasAttribute(HTML_ATTRIBUTE_USEMAP, image->NamespaceIndex(), false);
}

int32_t PageSteppingDocument::GetFontSize(MarkupNode* element) {
  const ComputedStyle* style = hosts_->BoxRects()->GetElementStyle(element);
  // The size is copied out before DropChain, and the style is not touched after it; -1 means the
  // element has no style.
  const int32_t size = style ? style->fontSize : -1;
  hosts_->BoxRects()->DropChain();
  return size;
}

int32_t PageSteppingDocument::CountTextLength(MarkupNode* element) {
  return element->GetTextLength();
}

bool PageSteppingDocument::IsShown(MarkupNode* element) {
  NavRect rect;
  // Stricter than having a box: one of zero width or height has equal edges and does not count as
  // shown.
  return GetElementRect(element, &rect) && rect.right > rect.left && rect.bottom > rect.top;
}

bool PageSteppingDocument::IsChecked(MarkupNode* radio) {
  CheckFieldValue* value = CheckFieldValue::Of(radio);
  return value && value->IsChecked(radio);
}

MarkupNode* PageSteppingDocument::FindMapImage(MarkupNode* area) {
  MarkupNode* map = area ? area->ParentNode() : nullptr;
  while (map && !IsHtml(map, HTML_ELEMENT_MAP)) map = map->ParentNode();
  // The climb stops at the nearest enclosing map element, whose image is then looked for from the
  // root; an area outside a map gives null.
  return map ? ElementActivation::FindMapImage(map, GetRoot()) : nullptr;
}

void PageSteppingDocument::ClearSelection(bool) { hosts_->Pointer()->ClearTopSelection(); }

Status PageSteppingDocument::ActivateElement(MarkupNode* element) {
  // The highlight moves there, scrolled into view; the walk goes on from it.
  (void)activation_->Activation()->HighlightElement(element, ACTIVATION_ORIGIN_CLICK, true, true,
                                                    true);
  // The activation's own result is dropped, so the caller gets STATUS_OK even when the highlight
  // did not move.
  return STATUS_OK;
}

Status PageSteppingDocument::HighlightAndFocus(MarkupNode* element, bool) {
  (void)activation_->Activation()->HighlightElement(element, ACTIVATION_ORIGIN_TAB, true, true,
                                                    true);
  return STATUS_OK;
}
