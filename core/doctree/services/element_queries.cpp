// The read-only queries of an element: namespaces in scope, identity and
// advisory texts, links and parameters, positions in a subtree and the
// frameset lists. Every walk follows the TreeNode links in a loop.
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/hooks/wml_window.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/services/multi_length_entry.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_attributes.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int32_t XML_ATTRIBUTE_LANG = 9;
constexpr int32_t XLINK_ATTRIBUTE_TITLE = 10;

bool Equal(const uni_char* a, const uni_char* b) noexcept {
  return a && b && UniStrCompare(a, b) == 0;
}

// A namespace declaration's value: the prefix, a 0, then the URI.
struct Declaration {
  const uni_char* prefix = u"";
  const uni_char* uri = u"";
};

Declaration ReadDeclaration(const AttrEntry& entry) noexcept {
  Declaration out;
  if (entry.Kind() != ATTR_STRING || !entry.value) return out;
  auto* text = reinterpret_cast<const uni_char*>(entry.value);
  if (text == MARKUP_EMPTY_TEXT) return out;
  out.prefix = text;
  out.uri = text + UniStrLen(text) + 1;
  return out;
}

bool IsDeclaration(const AttrEntry& entry, int32_t namespace_index) noexcept {
  return !entry.IsSpecial() && entry.Code() != 0 && entry.Namespace() == namespace_index;
}

// Calls visit(declaration) for each declaration of the kind on the element
// until it answers true; answers whether one did.
template <typename Visit>
bool EachDeclaration(const MarkupNode* element, int32_t namespace_index, Visit visit) noexcept {
  const AttrEntry* slots = element->Slots();
  for (int32_t i = 0; slots && i < element->SlotCount(); ++i) {
    if (IsDeclaration(slots[i], namespace_index) && visit(ReadDeclaration(slots[i]))) return true;
  }
  return false;
}

const uni_char* Answer(const uni_char* text, TextBuffer* buffer) noexcept {
  if (!text || !buffer) return text;
  buffer->Clear();
  return buffer->Append(text) == STATUS_OK ? buffer->CStr() : nullptr;
}

const uni_char* TextOf(const MarkupNode* element, int32_t code, int32_t namespace_index,
                       TextBuffer* buffer) noexcept {
  return element->GetAttributeAsString(code, namespace_index, false, true, buffer);
}

bool IsHtml(const MarkupNode* node, int32_t type) noexcept {
  return node->IsType(type, XML_NS_TYPE_HTML);
}

bool IsGenerated(const TreeNode* node) noexcept {
  return static_cast<const MarkupNode*>(node)->Origin() >= NODE_ORIGIN_DEFERRED_EVENTS;
}

MarkupNode* AsNode(const TreeNode* node) noexcept {
  return static_cast<MarkupNode*>(const_cast<TreeNode*>(node));
}

// Pre-order over the non-generated subtree of root, the root first.
MarkupNode* NextInSubtree(const MarkupNode* node, const MarkupNode* root) noexcept {
  if (MarkupNode* child = node->FirstChildNonGenerated()) return child;
  for (const MarkupNode* from = node; from && from != root; from = from->ParentNonGenerated()) {
    if (MarkupNode* next = from->NextSiblingNonGenerated()) return next;
  }
  return nullptr;
}

bool FramesetEntry(const MarkupNode* element, int32_t code, int32_t n, int32_t* value,
                   int32_t* unit) noexcept {
  if (!IsHtml(element, HTML_ELEMENT_FRAMESET)) return false;
  const uni_char* text =
      reinterpret_cast<const uni_char*>(element->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_HTML, false));
  return ParseMultiLengthEntry(text, n, value, unit);
}

int32_t CountFramesetEntries(const MarkupNode* element, int32_t code) noexcept {
  int32_t value = 0;
  int32_t unit = 0;
  int32_t count = 0;
  while (FramesetEntry(element, code, count, &value, &unit)) ++count;
  return count;
}

}  // namespace

int32_t MarkupNode::FindPrefixNamespaceIndex(const uni_char* prefix) const noexcept {
  for (const MarkupNode* element = this; element; element = element->ParentNonGenerated()) {
    Declaration found;
    if (!EachDeclaration(element, XML_NS_INDEX_XMLNS_PREFIX, [&](const Declaration& declaration) {
          if (!Equal(declaration.prefix, prefix)) return false;
          found = declaration;
          return true;
        }))
      continue;
    XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
    if (!registry) return -1;
    return registry->Find(found.uri, static_cast<int32_t>(UniStrLen(found.uri)), found.prefix,
                          static_cast<int32_t>(UniStrLen(found.prefix)));
  }
  return -1;
}

const uni_char* MarkupNode::LookupNamespaceUri(const uni_char* prefix) const noexcept {
  for (const MarkupNode* element = this; element; element = element->ParentNonGenerated()) {
    const uni_char* found = nullptr;
    if (prefix) {
      const uni_char* uri = nullptr;
      const uni_char* own_prefix = nullptr;
      if (element->IsElement() && GetNamespaceUriAndPrefix(element->NamespaceIndex(), &uri, &own_prefix) &&
          Equal(own_prefix, prefix))
        return uri && *uri ? uri : nullptr;
    }
    const int32_t kind = prefix ? XML_NS_INDEX_XMLNS_PREFIX : XML_NS_INDEX_XMLNS;
    if (EachDeclaration(element, kind, [&](const Declaration& declaration) {
          if (prefix && !Equal(declaration.prefix, prefix)) return false;
          found = declaration.uri;
          return true;
        }))
      return *found ? found : nullptr;
  }
  return nullptr;
}

const uni_char* MarkupNode::LookupPrefix(const uni_char* uri) const noexcept {
  if (!uri) return nullptr;
  for (const MarkupNode* element = this; element; element = element->ParentNonGenerated()) {
    const uni_char* found = nullptr;
    if (EachDeclaration(element, XML_NS_INDEX_XMLNS_PREFIX, [&](const Declaration& declaration) {
          if (!Equal(declaration.uri, uri) || !Equal(LookupNamespaceUri(declaration.prefix), uri))
            return false;
          found = declaration.prefix;
          return true;
        }))
      return found;
  }
  return nullptr;
}

const uni_char* MarkupNode::GetPITarget() const noexcept {
  if (Type() != NODE_TYPE_PROCESSING_INSTRUCTION) return nullptr;
  return reinterpret_cast<const uni_char*>(GetAttribute(HTML_ATTRIBUTE_TARGET, ATTR_STRING, 0, 0, false));
}

const uni_char* MarkupNode::GetIdValue() const noexcept {
  const AttrEntry* slots = Slots();
  const bool svg = GetNamespaceType() == XML_NS_TYPE_SVG;
  const uni_char* last = nullptr;
  for (int32_t i = 0; slots && i < SlotCount(); ++i) {
    const AttrEntry& entry = slots[i];
    if (entry.IsSpecial() || !entry.IsId() || entry.Kind() != ATTR_STRING) continue;
    const uni_char* text = GetAttributeAsStringAt(i, entry.Code(), false, nullptr);
    if (!svg || entry.Namespace() == XML_NS_INDEX_XML) return text;
    last = text;
  }
  return last;
}

const uni_char* MarkupNode::GetClassValue(TextBuffer* buffer) const noexcept {
  if (GetNamespaceType() == XML_NS_TYPE_SVG) {
    SvgElementServices* svg = MarkupModule::ActiveSvgServices();
    return svg ? svg->GetClassText(this) : nullptr;
  }
  return TextOf(this, HTML_ATTRIBUTE_CLASS, XML_NS_INDEX_HTML, buffer);
}

const uni_char* MarkupNode::GetLanguage(TextBuffer* buffer) const noexcept {
  for (const MarkupNode* element = this; element; element = element->ParentNode()) {
    if (!element->IsElement()) continue;
    if (const uni_char* lang = TextOf(element, XML_ATTRIBUTE_LANG, XML_NS_INDEX_XML, buffer)) return lang;
    if (const uni_char* lang = TextOf(element, HTML_ATTRIBUTE_LANG, XML_NS_INDEX_HTML, buffer)) return lang;
  }
  return nullptr;
}

const uni_char* MarkupNode::GetTitle(TextBuffer* buffer) const noexcept {
  switch (GetNamespaceType()) {
    case XML_NS_TYPE_SVG:
      return TextOf(this, XLINK_ATTRIBUTE_TITLE, XML_NS_INDEX_XLINK, buffer);
    case XML_NS_TYPE_WML:
      if (Type() == WML_ELEMENT_CARD) return nullptr;
      return GetWmlOrHtmlAttribute(HTML_ATTRIBUTE_TITLE, WML_ATTRIBUTE_TITLE, buffer);
    default:
      return TextOf(this, HTML_ATTRIBUTE_TITLE, XML_NS_INDEX_HTML, buffer);
  }
}

const uni_char* MarkupNode::GetWmlOrHtmlAttribute(int32_t html_code, int32_t wml_code,
                                                  TextBuffer* buffer) const noexcept {
  if (GetNamespaceType() == XML_NS_TYPE_WML) {
    if (const uni_char* text = TextOf(this, wml_code, XML_NS_INDEX_WML, buffer)) return text;
  }
  return TextOf(this, html_code, XML_NS_INDEX_HTML, buffer);
}

bool MarkupNode::IsUnselectable() const noexcept {
  TextBuffer buffer;
  const uni_char* text = TextOf(this, HTML_ATTRIBUTE_UNSELECTABLE, XML_NS_INDEX_HTML, &buffer);
  return text && UniStrCompareNoCase8(text, "on") == 0;
}

const uni_char* MarkupNode::GetSvgParentAttribute(int32_t svg_code, TextBuffer* buffer) const noexcept {
  for (const MarkupNode* up = ParentNode(); up; up = up->ParentNode()) {
    if (up->IsType(SVG_ELEMENT_SVG, XML_NS_TYPE_SVG)) return TextOf(up, svg_code, XML_NS_INDEX_SVG, buffer);
    if (up->Type() < NODE_TYPE_COMMENT || up->Type() > 253) return nullptr;
  }
  return nullptr;
}

const uni_char* MarkupNode::GetAnchorHref(WmlWindow* window, bool escaped, TextBuffer* buffer) const noexcept {
  if (Type() != HTML_ELEMENT_A) return nullptr;
  if (window && window->HasWmlContext()) return Answer(window->ResolveTaskUrlName(this, escaped), buffer);
  return TextOf(this, HTML_ATTRIBUTE_HREF, XML_NS_INDEX_HTML, buffer);
}

const uni_char* MarkupNode::GetLinkTargetText(WmlWindow* window, TextBuffer* buffer) const noexcept {
  if (IsHtml(this, HTML_ELEMENT_A)) return GetAnchorHref(window, false, buffer);
  if (window && window->HasWmlContext()) return Answer(window->ResolveTaskUrlName(this, false), buffer);
  if (IsType(SVG_ELEMENT_A, XML_NS_TYPE_SVG)) {
    SvgElementServices* svg = MarkupModule::ActiveSvgServices();
    return svg ? Answer(svg->GetLinkUrlName(this), buffer) : nullptr;
  }
  auto* url = reinterpret_cast<const UrlHandle*>(
      GetAttribute(ATTR_PRIVATE_LINK_SOURCE, ATTR_URL, 0, ATTR_GROUP_MARKUP, true));
  if (!url || !buffer) return nullptr;
  UniString name;
  if (url->CopyUniStringAttribute(URL_USTR_NAME, &name) != STATUS_OK) return nullptr;
  return Answer(name.CStr(), buffer);
}

int32_t MarkupNode::GetParamList(const uni_char* const** names, const uni_char* const** values) const noexcept {
  auto* list = reinterpret_cast<const ParamList*>(
      GetAttribute(ATTR_PRIVATE_PARAMS, ATTR_PARAM_LIST, 0, ATTR_GROUP_MARKUP, true));
  *names = list ? list->Names() : nullptr;
  *values = list ? list->Values() : nullptr;
  return list ? list->Count() : 0;
}

void MarkupNode::GetSavedScrollPosition(int32_t* x, int32_t* y) const noexcept {
  *x = static_cast<int32_t>(GetAttribute(ATTR_PRIVATE_SCROLL_X, ATTR_NUMBER, 0, ATTR_GROUP_MARKUP, true));
  *y = static_cast<int32_t>(GetAttribute(ATTR_PRIVATE_SCROLL_Y, ATTR_NUMBER, 0, ATTR_GROUP_MARKUP, true));
}

MarkupNode* MarkupNode::FindFirstOfType(int32_t type, uint32_t namespace_type) const noexcept {
  for (const MarkupNode* walk = this; walk; walk = NextInSubtree(walk, this)) {
    if (walk->IsType(type, namespace_type)) return AsNode(walk);
  }
  return nullptr;
}

int32_t MarkupNode::CountNodesUpTo(const MarkupNode* target, bool* found) const noexcept {
  int32_t position = 0;
  for (const MarkupNode* walk = this; walk; walk = NextInSubtree(walk, this)) {
    ++position;
    if (walk == target) {
      *found = true;
      return position;
    }
  }
  return position;
}

MarkupNode* MarkupNode::FindNthNode(int32_t n, int32_t* counter) const noexcept {
  for (const MarkupNode* walk = this; walk; walk = NextInSubtree(walk, this)) {
    if (++*counter == n) return AsNode(walk);
  }
  return nullptr;
}

bool MarkupNode::HasAncestorOfType(int32_t type) const noexcept {
  for (const MarkupNode* up = ParentNonGenerated(); up; up = up->ParentNonGenerated()) {
    if (up->Type() == type) return true;
  }
  return false;
}

MarkupNode* MarkupNode::FindTitleElement() const noexcept {
  for (const MarkupNode* walk = this; walk; walk = NextInSubtree(walk, this)) {
    if (IsHtml(walk, HTML_ELEMENT_TITLE)) return AsNode(walk);
    if (!walk->IsType(SVG_ELEMENT_SVG, XML_NS_TYPE_SVG)) continue;
    // An svg element answers its own title, found stepping over subtrees.
    for (const MarkupNode* step = walk->FirstChildNonGenerated(); step;) {
      if (step->IsType(SVG_ELEMENT_TITLE, XML_NS_TYPE_SVG)) return AsNode(step);
      const MarkupNode* next = step->NextSiblingNonGenerated();
      for (const MarkupNode* up = step; !next && up;) {
        up = up->ParentNonGenerated();
        if (!up || up == walk) break;
        next = up->NextSiblingNonGenerated();
      }
      step = next;
    }
    return nullptr;
  }
  return nullptr;
}

MarkupNode* MarkupNode::FindNextAnchorOrArea(bool forward, const MarkupNode* root) const noexcept {
  const MarkupNode* step = this;
  for (;;) {
    if (step == root)
      step = forward ? root->FirstChildNonGenerated() : root->LastChildNonGenerated();
    else
      step = forward ? step->NextNonGenerated() : step->PrevNonGenerated();
    if (!step || step == root || !root->IsAncestorOf(step)) return nullptr;
    if (IsHtml(step, HTML_ELEMENT_A) || IsHtml(step, HTML_ELEMENT_AREA)) return AsNode(step);
  }
}

MarkupNode* MarkupNode::PrevSiblingNonGenerated() const noexcept {
  const TreeNode* from = this;
  for (;;) {
    if (const TreeNode* previous = from->PrevSibling()) {
      if (!IsGenerated(previous)) return AsNode(previous);
      if (MarkupNode* inside = AsNode(previous)->LastChildNonGenerated()) return inside;
      from = previous;
      continue;
    }
    // Only a generated parent is climbed: past a real one the node was its
    // first child. Each step is local, so a deep chain costs nothing more.
    const TreeNode* parent = from->Parent();
    if (!parent || !IsGenerated(parent)) return nullptr;
    from = parent;
  }
}

MarkupDocument* MarkupNode::GetMarkupDocument() const noexcept {
  const MarkupNode* top = this;
  while (top->ParentNode()) top = top->ParentNode();
  return MarkupDocument::OfRoot(top);
}

bool MarkupNode::GetFramesetRowEntry(int32_t n, int32_t* value, int32_t* unit) const noexcept {
  return FramesetEntry(this, HTML_ATTRIBUTE_ROWS, n, value, unit);
}

bool MarkupNode::GetFramesetColEntry(int32_t n, int32_t* value, int32_t* unit) const noexcept {
  return FramesetEntry(this, HTML_ATTRIBUTE_COLS, n, value, unit);
}

int32_t MarkupNode::CountFramesetRows() const noexcept { return CountFramesetEntries(this, HTML_ATTRIBUTE_ROWS); }

int32_t MarkupNode::CountFramesetCols() const noexcept { return CountFramesetEntries(this, HTML_ATTRIBUTE_COLS); }
