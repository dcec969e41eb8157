/*
 * Answers a context menu's questions from the page as each one is asked, holding just the page,
 * the point and two strings of its own. Image and link addresses both go through ResolvedName,
 * which leaves its text in one of those strings. The pointers handed out point into them, so they
 * last until the next lookup of the same kind or the end of this object.
 */
#include "core/pages/interactive/page_context_menu.h"

#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/document/page_document.h"
#include "core/pages/layout/page_interactive_host.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

bool PageContextMenu::GetSelectedText(UniString* out) {
  return page_->GetSelectedText(out) == STATUS_OK && out->Length() > 0;
}

bool PageContextMenu::ShowsImage(MarkupNode* object) {
  TextBuffer buffer;
  const uni_char* type =
      object->GetAttributeAsString(HTML_ATTRIBUTE_TYPE, XML_NS_INDEX_HTML, false, false, &buffer);
  // Six characters are compared, ASCII case ignored: "IMAGE/png" passes, while "image" without the
  // slash fails.
  return type && UniStrNCompareNoCaseAscii(type, u"image/", 6) == 0;
}

const uni_char* PageContextMenu::ResolvedName(MarkupNode* element, int32_t attribute,
                                              UniString* into) {
  MarkupDocument* markup = page_->GetMarkupDocument();
  if (!markup) return nullptr;
  const UrlHandle* url =
      element->GetResolvedUrlAttribute(attribute, XML_NS_INDEX_HTML, false, markup->State());
  if (!url || url->IsEmpty()) return nullptr;
  // A failed copy and an empty name both end as null, so callers never receive an empty string.
  if (url->CopyUniStringAttribute(URL_USTR_DISPLAY, into) != STATUS_OK || into->Length() == 0)
    return nullptr;
  return into->CStr();
}

const uni_char* PageContextMenu::GetImageUrl(MarkupNode* image) {
  // Whatever is not an HTML object is read by its src; the element's type isn't checked further.
  const int32_t attribute = image->IsType(HTML_ELEMENT_OBJECT, XML_NS_TYPE_HTML)
                                ? HTML_ATTRIBUTE_DATA
                                : HTML_ATTRIBUTE_SRC;
  return ResolvedName(image, attribute, &image_url_);
}

MarkupNode* PageContextMenu::GetAreaAtPoint(MarkupNode* image) {
  PageInteractiveHost* host = page_->GetInteractive();
  return host ? host->AreaAt(image, x_, y_) : nullptr;
}

const uni_char* PageContextMenu::GetLinkUrl(MarkupNode* element) {
  const bool area = element->IsType(HTML_ELEMENT_AREA, XML_NS_TYPE_HTML);
  if (!area && !element->IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML)) return nullptr;
  // An area that says it has no link gives none.
  if (area && element->HasAttribute(HTML_ATTRIBUTE_NOHREF, XML_NS_INDEX_HTML, false))
    return nullptr;
  return ResolvedName(element, HTML_ATTRIBUTE_HREF, &link_url_);
}
