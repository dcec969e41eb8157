/*
 * Answers the matcher's questions about links and loading from the parse state and the element's
 * href. Without a parse state the root counts as ready and incremental layout is left alone.
 */
#include "core/style/selectors/style_document_match_host.h"

#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

bool StyleDocumentMatchHost::IsRootReady() const noexcept {
  if (!state_) return true;
  // With a state, readiness takes an owner that has a root, and no current cascade node.
  const MarkupDocStateOwner* owner = state_->Owner();
  return owner && owner->GetRoot() && !state_->CurrentCascadeNode();
}

void StyleDocumentMatchHost::StartIncrementalLayout() noexcept {
  if (state_ && !state_->IncrementalLayout()) state_->SetIncrementalLayout(true);
}

// Gives null for an href that resolves to an empty URL as well, so a caller needs only the null
// test.
const UrlHandle* StyleDocumentMatchHost::GetAnchorUrl(const MarkupNode* element) noexcept {
  if (!element->IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML) &&
      !element->IsType(HTML_ELEMENT_AREA, XML_NS_TYPE_HTML) &&
      !element->IsType(HTML_ELEMENT_LINK, XML_NS_TYPE_HTML)) {
    return nullptr;
  }
  const UrlHandle* url = element->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, state_);
  return url && !url->IsEmpty() ? url : nullptr;
}

bool StyleDocumentMatchHost::IsUrlVisited(const UrlHandle& url) noexcept {
  return url.GetIntAttribute(URL_INT_VISITED, true) != 0;
}

// Narrower than GetAnchorUrl() in elements, as link is left out, but the href need only be
// present, not resolve.
bool StyleDocumentMatchHost::IsClickable(const MarkupNode* element) const noexcept {
  return (element->IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML) ||
          element->IsType(HTML_ELEMENT_AREA, XML_NS_TYPE_HTML)) &&
         element->HasAttribute(HTML_ATTRIBUTE_HREF, 0, false);
}
