// What the factory loads for an element, whether a URL's protocol is
// trusted, and the links an unusable image map becomes.
#include <cstring>
#include <string_view>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/hooks/layout_context.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/cascade_node.h"
#include "core/layout/factory/box_factory.h"
#include "core/layout/factory/factory_internal.h"
#include "core/layout/factory/factory_services.h"
#include "core/prefs/pref_groups.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// Answers the box factory's questions about an element's inline load, its URL's scheme and its
// image map. Loading and trust both go to the page through BoxFactoryHost::Current(), so a host
// must be installed before a call gets that far. ExpandImageMap is built on the helpers here:
// AppendAnonymous makes and attaches a node of layout's origin, and SetTextAttribute gives it a
// string of its own. New nodes are filled before they are attached, so a failed one never shows in
// the tree.
constexpr int32_t TRUSTED = 3;
constexpr int32_t NOT_TRUSTED = 2;

// The text of the element's attribute, or empty.
std::u16string_view AttributeText(const MarkupNode* element, int32_t code) noexcept {
  const uni_char* text =
      element->GetAttributeAsString(code, element->NamespaceIndex(), false, false, nullptr);
  // A missing attribute and an empty one read the same here; a caller that must tell them apart
  // asks HasAttribute as well.
  return text ? std::u16string_view(text) : std::u16string_view();
}

MarkupNode* AppendAnonymousText(MarkupNode* parent, std::u16string_view text) noexcept {
  MarkupNode* node = MarkupNode::Create();
  if (!node) return nullptr;
  node->InitDocumentNode();
  if (node->InitText(text.data(), static_cast<int32_t>(text.size()), false, false) != STATUS_OK) {
    MarkupNode::DeleteSubtree(node);
    return nullptr;
  }
  // InitText takes no origin, unlike Construct in AppendAnonymous, so the node is marked as
  // layout's own by hand.
  node->SetOrigin(NODE_ORIGIN_LAYOUT);
  node->AppendTo(parent);
  return node;
}

}  // namespace

MarkupNode* AppendAnonymous(MarkupDocState* state, MarkupNode* parent, int32_t type) noexcept {
  MarkupNode* node = MarkupNode::Create();
  if (!node) return nullptr;
  if (node->Construct(state, XML_NS_INDEX_HTML, type, nullptr, NODE_ORIGIN_LAYOUT, false) !=
      STATUS_OK) {
    MarkupNode::DeleteSubtree(node);
    return nullptr;
  }
  node->AppendTo(parent);
  return node;
}

// The text is copied, so the view need not outlive the call. Once SetAttribute succeeds the copy
// is the element's; only after a refusal is it freed here.
Status SetTextAttribute(MarkupNode* element, int32_t code, std::u16string_view text) noexcept {
  // One unit more than the text for the terminating zero: "ab" takes three.
  auto* copy = static_cast<uni_char*>(CoreAlloc((text.size() + 1) * sizeof(uni_char)));
  if (!copy) return STATUS_NO_MEMORY;
  std::memcpy(copy, text.data(), text.size() * sizeof(uni_char));
  copy[text.size()] = 0;
  if (element->SetAttribute(code, ATTR_STRING, reinterpret_cast<uintptr_t>(copy), true,
                            element->NamespaceIndex(), false, false, false, true, false) < 0) {
    CoreFree(copy);
    return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

int32_t LoadInlineResource(CascadeNode* node, LayoutContext* context, const UrlHandle& url,
                           int32_t kind, bool flag, bool* started) noexcept {
  MarkupNode* element = node ? node->Element() : nullptr;
  // Without an element, with an empty URL or in print the page is not asked, and 0 is returned.
  if (!element || url.IsEmpty() || (context && context->medium == MEDIUM_PRINT)) return 0;
  const int32_t answer = BoxFactoryHost::Current()->LoadInline(element, url, kind, flag);
  // The flag is only ever set to true here, so the caller has to clear it before the call.
  if (answer == INLINE_LOAD_IN_CACHE &&
      element->HasState(MarkupNode::STATE_IMAGE_REPLACEMENT_CANDIDATE) && started) {
    *started = true;
  }
  return answer;
}

int32_t IsTrustedProtocolUrl(CascadeNode* /*node*/, const UrlHandle& url) noexcept {
  ByteString scheme;
  // Only running out of memory ends the check here; after another failure a scheme left empty
  // counts as not trusted below.
  if (url.CopyStringAttribute(URL_STR_SCHEME, &scheme) == STATUS_NO_MEMORY) {
    return STATUS_NO_MEMORY.Value();
  }
  const UiPrefGroup* prefs = BoxFactoryHost::Current()->GetUiPrefs();
  if (!prefs || !scheme.CStr() || !*scheme.CStr()) return NOT_TRUSTED;
  UniString wide;
  if (wide.Append8(scheme.CStr()) != STATUS_OK) return STATUS_NO_MEMORY.Value();
  int32_t index = -1;
  // A failure inside the lookup comes back as a Status through the recovery frame; its value is
  // then returned in place of 2 or 3.
  const Status found =
      RecoveryFrame::Run([&]() { index = prefs->FindTrustedProtocol(wide.CStr()); });
  if (found != STATUS_OK) return found.Value();
  // Index 0 is a match too, so only a negative one means not found.
  return index >= 0 ? TRUSTED : NOT_TRUSTED;
}

int32_t ExpandImageMap(CascadeNode* node, LayoutContext* context) noexcept {
  MarkupNode* image = node ? node->Element() : nullptr;
  if (!image) return ELEMENT_LAYOUT_DONE;
  std::u16string_view usemap = AttributeText(image, HTML_ATTRIBUTE_USEMAP);
  // The name follows the last '#': "page.html#nav" and "#nav" both give "nav", and a value without
  // '#' is used whole.
  const size_t hash = usemap.rfind(u'#');
  if (hash != std::u16string_view::npos) usemap = usemap.substr(hash + 1);
  MarkupNode* map = BoxFactoryHost::Current()->FindElementById(image, usemap);
  // The links are appended below the image, so with the image inside the map they would land in
  // the very subtree being walked.
  if (!map || map == image || map->IsAncestorOf(image)) return ELEMENT_LAYOUT_DONE;
  MarkupDocState* state = context ? context->parse_state : nullptr;
  for (MarkupNode* area = map->FindNextAnchorOrArea(true, map); area;
       area = area->FindNextAnchorOrArea(true, map)) {
    // The walk yields anchors as well as areas, and only areas are turned into content.
    if (!area->IsType(HTML_ELEMENT_AREA, XML_NS_TYPE_HTML)) continue;
    MarkupNode* under = image;
    const std::u16string_view href = AttributeText(area, HTML_ATTRIBUTE_HREF);
    // Presence is asked apart from the text, so an empty href still makes a link. Without the
    // attribute the alt text goes straight under the image.
    if (area->HasAttribute(HTML_ATTRIBUTE_HREF, area->NamespaceIndex(), false)) {
      MarkupNode* link = AppendAnonymous(state, image, HTML_ELEMENT_A);
      if (!link || SetTextAttribute(link, HTML_ATTRIBUTE_HREF, href) != STATUS_OK) {
        return FactoryFailed(context);
      }
      under = link;
    }
    const std::u16string_view alt = AttributeText(area, HTML_ATTRIBUTE_ALT);
    if (!alt.empty() && !AppendAnonymousText(under, alt)) return FactoryFailed(context);
  }
  return ELEMENT_LAYOUT_DONE;
}
