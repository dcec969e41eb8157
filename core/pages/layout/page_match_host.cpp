/*
 * Answers what selector matching asks about links, clickable elements and form states, reading the
 * page's tree, its interactive host and its form document. Much of PageMatchHost forwards to free
 * functions that take the page or element directly, so the same answers can be had without a host.
 * The link lookup tries its sources in a fixed order and may answer with the caller's scratch
 * handle, for which the host lends deck_url_. Form states are computed afresh from a control's
 * value, and the host then stores them back in that value.
 */
#include "core/pages/layout/page_match_host.h"

#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/svg_element_services.h"
#include "core/doctree/hooks/wml_window.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/forms/association/form_association.h"
#include "core/forms/field_value.h"
#include "core/forms/validation/form_validation.h"
#include "core/pages/document/page_document.h"
#include "core/pages/forms/page_form_document.h"
#include "core/pages/interactive/element_activation.h"
#include "core/pages/interactive/interactive_document.h"
#include "core/pages/interactive/page_activation_host.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/url/resource/url_attributes.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The element must not be null; both callers test it first.
bool IsHtmlOf(const MarkupNode* element, int32_t type) noexcept {
  return element->IsType(type, XML_NS_TYPE_HTML);
}

// The pointer and click event types whose handlers make an element
// clickable.
constexpr int32_t POINTER_TYPE_FIRST = 7;
constexpr int32_t POINTER_TYPE_LAST = 15;
// Lies outside the inclusive range 7 to 15, so it needs a test of its own after the loop.
constexpr int32_t POINTER_TYPE_DOUBLE_CLICK = 29;

}  // namespace

const UrlHandle* GetPageAnchorUrl(PageDocument* page, const MarkupNode* element,
                                  UrlHandle* scratch) noexcept {
  if (!element || !element->IsElement()) return nullptr;
  MarkupDocument* markup = page ? page->GetMarkupDocument() : nullptr;
  WmlWindow* deck = markup ? markup->GetWmlWindow() : nullptr;
  // Without a scratch handle the deck is not asked, and a task that fails or resolves to an empty
  // URL falls through to the sources below.
  if (deck && deck->HasWmlContext() && scratch) {
    uint32_t flags = 0;
    if (deck->ResolveElementTask(const_cast<MarkupNode*>(element), scratch, &flags) == STATUS_OK &&
        !scratch->IsEmpty())
      return scratch;
  }
  // The attribute's value is the address of a URL handle; the default 0 turns into a null pointer,
  // meaning the element has no such link.
  auto* made = reinterpret_cast<const UrlHandle*>(
      element->GetAttribute(ATTR_PRIVATE_LINK_SOURCE, ATTR_URL, 0, ATTR_GROUP_MARKUP, true));
  // Once present, this link settles the answer: when it is empty the result is null and href is
  // not consulted.
  if (made) return made->IsEmpty() ? nullptr : made;
  if (element->IsType(SVG_ELEMENT_A, XML_NS_TYPE_SVG)) {
    // The SVG service reads the element's link.
    SvgElementServices* svg = MarkupModule::ActiveSvgServices();
    const uni_char* name = svg ? svg->GetLinkUrlName(element) : nullptr;
    // The resolved SVG link has nowhere to live but *scratch, so a caller that passes none gets
    // null here.
    if (!name || !*name || !scratch) return nullptr;
    if (element->ResolveUrl(scratch, name, markup ? markup->State() : nullptr, 0).IsError())
      return nullptr;
    return scratch->IsEmpty() ? nullptr : scratch;
  }
  if (!IsHtmlOf(element, HTML_ELEMENT_A) && !IsHtmlOf(element, HTML_ELEMENT_AREA) &&
      !IsHtmlOf(element, HTML_ELEMENT_LINK))
    return nullptr;
  const UrlHandle* url = element->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false,
                                                          markup ? markup->State() : nullptr);
  return url && !url->IsEmpty() ? url : nullptr;
}

bool IsPageElementClickable(const MarkupNode* element) noexcept {
  if (!element || !element->IsElement()) return false;
  const bool html = element->GetNamespaceType() == XML_NS_TYPE_HTML;
  // Having the href is enough, whether or not it resolves. An HTML link element is not included,
  // although GetPageAnchorUrl can give a URL for it.
  if ((IsHtmlOf(element, HTML_ELEMENT_A) || IsHtmlOf(element, HTML_ELEMENT_AREA)) &&
      element->HasAttribute(HTML_ATTRIBUTE_HREF, XML_NS_INDEX_HTML, false))
    return true;
  if (element->GetAttribute(ATTR_PRIVATE_LINK_SOURCE, ATTR_URL, 0, ATTR_GROUP_MARKUP, true))
    return true;
  // A control counts whatever its state; being disabled is not looked at here.
  if (element->GetFieldValue()) return true;
  if (html && element->HasAttribute(HTML_ATTRIBUTE_TABINDEX, XML_NS_INDEX_HTML, false)) return true;
  auto* node = const_cast<MarkupNode*>(element);
  for (int32_t type = POINTER_TYPE_FIRST; type <= POINTER_TYPE_LAST; ++type)
    if (node->HasEventHandler(nullptr, type, false)) return true;
  return node->HasEventHandler(nullptr, POINTER_TYPE_DOUBLE_CLICK, false);
}

const UrlHandle* PageMatchHost::GetAnchorUrl(const MarkupNode* element) noexcept {
  // One handle serves the whole host, so an answer held in it can be overwritten when the next
  // element is asked about. Use or copy it before then.
  return GetPageAnchorUrl(page_, element, &deck_url_);
}

bool IsPageLinkVisited(const UrlHandle& url) noexcept {
  return url.GetIntAttribute(URL_INT_VISITED, true) != 0;
}

bool PageMatchHost::IsUrlVisited(const UrlHandle& url) noexcept { return IsPageLinkVisited(url); }

const MarkupNode* PageMatchHost::TargetElement() const noexcept {
  // A null page and a page without an interactive host both mean that there is no target.
  PageInteractiveHost* interactive = page_ ? page_->GetInteractive() : nullptr;
  return interactive ? interactive->Activation()->Activation()->fragmentTarget : nullptr;
}

const MarkupNode* PageMatchHost::PrefocusElement() const noexcept {
  PageInteractiveHost* interactive = page_ ? page_->GetInteractive() : nullptr;
  return interactive ? interactive->Document()->navigationElement : nullptr;
}

bool PageMatchHost::IsClickable(const MarkupNode* element) const noexcept {
  return IsPageElementClickable(element);
}

bool PageMatchHost::IsFormControlElement(const MarkupNode* element) const noexcept {
  // The leading :: is needed, because the bare name would find this method instead of the global
  // function. The element must be of a control type and also have a form value.
  return element && ::IsFormControlElement(element) && FieldValue::Of(element);
}

bool ComputeControlFormStates(PageDocument* page, MarkupNode* element, uint32_t* states) noexcept {
  const FieldValue* value = element ? FieldValue::Of(element) : nullptr;
  if (!value) return false;
  ValidityFlags validity = 0;
  // Validity is set back to 0 on error because the failed call may already have written some
  // flags.
  if (IsValidatable(element) && GetControlValidity(nullptr, &validity, element).IsError())
    validity = 0;
  *states = value->ComputePseudoClassBits(page->GetFormDocument(), element, validity);
  return true;
}

uint32_t PageMatchHost::GetPseudoClassBits(const MarkupNode* element) const noexcept {
  auto* control = const_cast<MarkupNode*>(element);
  uint32_t states = 0;
  // A true answer also proves that the control has a form value, so the store below can use
  // FieldValue::Of without a null test. Despite being const, this method changes that value.
  if (!ComputeControlFormStates(page_, control, &states)) return 0;
  // The states as the value gives them now, so a control styled before its
  // first change matches its markup's state; they are kept as the ones its
  // style was matched with, which a later change is held against.
  FieldValue::Of(control)->StorePseudoClassBits(states);
  return states;
}

bool PageMatchHost::IsDisabled(const MarkupNode* element) const noexcept {
  // Unlike TargetElement, this uses page_ without a null test, so asking about an element requires
  // a host made with a page.
  return element && element->IsDisabled(page_->GetMarkupDocument());
}
