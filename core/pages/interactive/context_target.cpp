/*
 * Collects what a context menu needs by climbing from the node hit to the root. The nearest image
 * and the nearest link win, since each is stored once and later ancestors do not replace it. The
 * host answers what the tree alone cannot, such as resolved URLs and the selection.
 */
#include "core/pages/interactive/context_target.h"

#include "core/base/strings/uni_cstring.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/interactive/scroll_by_action.h"
#include "core/xml/xml_ns_registry.h"

namespace {

bool IsHtml(const MarkupNode* node, int32_t type) noexcept {
  return node->IsType(type, XML_NS_TYPE_HTML);
}

// Ignores ASCII case and needs the colon: "MAILTO:x" matches, "mailto" does not.
bool IsMailto(const uni_char* url) noexcept {
  return url && UniStrNCompareNoCaseAscii(url, u"mailto:", 7) == 0;
}

}  // namespace

ContextMenuHost::~ContextMenuHost() = default;

void ContextTarget::Clear() noexcept {
  textElement = imageElement = linkElement = nullptr;
  (void)linkUrl.Set(u"");
  (void)imageUrl.Set(u"");
  (void)selectedText.Set(u"");
  flags = secondFlags = CONTEXT_ALWAYS;
}

// A null hit leaves the cleared state. On an error return the fields hold what was gathered so
// far.
Status ContextTarget::Fill(MarkupNode* hit, bool hit_is_text, ContextMenuHost* host) noexcept {
  Clear();
  if (!hit) return STATUS_OK;
  // The text element climbs while the node has a text of its own to show.
  MarkupNode* text = hit;
  UniString shown;
  while (text->ParentNode()) {
    RETURN_IF_ERROR(GetElementText(text, &shown));
    if (shown.Length() == 0) break;
    text = text->ParentNode();
  }
  textElement = text;
  if (hit_is_text && host->GetSelectedText(&selectedText) && selectedText.Length() > 0) {
    flags |= CONTEXT_SELECTION;
  }
  for (MarkupNode* at = hit; at; at = at->ParentNode()) {
    if (!at->IsElement()) continue;
    const bool image = IsHtml(at, HTML_ELEMENT_IMG) ||
                       (IsHtml(at, HTML_ELEMENT_OBJECT) && host->ShowsImage(at));
    if (image && !imageElement) {
      imageElement = at;
      flags |= CONTEXT_IMAGE;
      if (const uni_char* url = host->GetImageUrl(at)) RETURN_IF_ERROR(imageUrl.Set(url));
      // An area of the image's map is asked before any ancestor, so it wins over a link around the
      // image. An area without a URL leaves the search open.
      if (!linkElement && IsHtml(at, HTML_ELEMENT_IMG)) {
        if (MarkupNode* area = host->GetAreaAtPoint(at)) {
          if (const uni_char* url = host->GetLinkUrl(area)) {
            linkElement = area;
            RETURN_IF_ERROR(linkUrl.Set(url));
          }
        }
      }
      continue;
    }
    if (at->IsType(SVG_ELEMENT_SVG, XML_NS_TYPE_SVG) && !imageElement) {
      imageElement = at;
      secondFlags |= CONTEXT_SVG;
      continue;
    }
    // The climb goes on after a link is found because an image may still lie further up.
    if (linkElement) continue;
    if (const uni_char* url = host->GetLinkUrl(at)) {
      linkElement = at;
      RETURN_IF_ERROR(linkUrl.Set(url));
    }
  }
  if (linkElement) {
    flags |= CONTEXT_LINK;
    if (IsMailto(linkUrl.CStr())) flags |= CONTEXT_MAILTO;
  }
  // The second word repeats the first and adds the svg bit: an svg inside a link gives flags 1 + 2
  // = 3 and secondFlags 3 + 32 = 35.
  secondFlags |= flags;
  return STATUS_OK;
}
