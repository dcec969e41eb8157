// URL-valued attributes of elements: the base an element's URLs resolve
// against, the resolution of one text, and the resolved URL each value
// keeps until the base changes.
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/text_buffer.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/attributes/attribute_urls.h"
#include "core/doctree/document/element_hooks.h"
#include "core/doctree/document/markup_module.h"
#include "core/doctree/document/meta_elements.h"
#include "core/doctree/hooks/markup_environment.h"
#include "core/doctree/hooks/script_environment_view.h"
#include "core/doctree/hooks/text_content_source.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/builder/tree_insertion.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// xml:base in the XML namespace.
constexpr int32_t XML_ATTRIBUTE_BASE = 10;

// Plug-in download folders pages name as an object's codebase: resolving
// the data against them would fetch it from the plug-in's download site.
// The shipped list: two plug-in download folders and a media player's.
constexpr const uni_char* kPluginDownloadLocations[] = {
    u"/plugin-downloads/cabs/",
    u"/plugin/autodownload/",
    u"/player/controls/",
};

bool IsPluginDownloadLocation(const uni_char* codebase) noexcept {
  for (const uni_char* location : kPluginDownloadLocations)
    if (UniStrStrNoCase(codebase, location)) return true;
  return false;
}

const uni_char* XmlBase(const MarkupNode* node, TextBuffer* buffer) noexcept {
  if (node->IsText()) return nullptr;
  return node->GetAttributeAsString(XML_ATTRIBUTE_BASE, XML_NS_INDEX_XML, false, false, buffer);
}

bool IsBlankText(const uni_char* text) noexcept {
  for (; *text; ++text)
    if (*text != u' ' && *text != u'\t' && *text != u'\n' && *text != u'\r' && *text != u'\f')
      return false;
  return true;
}

// Charset names are short ASCII words: a longer name is cut, a wider
// character names none.
constexpr int32_t MAX_URL_CHARSET = 64;

// The loaded sheet's text a link keeps belongs to its old href.
void DropLinkedSheetText(MarkupNode* link, const DocumentContext& context) noexcept {
  for (MarkupNode* child = link->FirstChildNode(); child;) {
    MarkupNode* next = child->NextSiblingNode();
    if (child->IsStyleSheetText() &&
        child->DetachFromParent(DocumentContext{context.page, context.state}, nullptr))
      MarkupNode::DeleteSubtree(child);
    child = next;
  }
}

// A changed meta element says again what it says. A new charset is not
// decoded anew, as it would be while the page parses (the document and
// what scripts made of it would go): the page is laid out again.
Status HandleMetaAgain(MarkupNode* meta, const DocumentContext& context) noexcept {
  MarkupDocState* state = context.state;
  const bool short_before = state->OutOfMemory();
  const int32_t handled = HandleMetaElement(meta, state, meta->ParentNonGenerated(),
                                            state->DocumentHooks().GetMetaHost(), true);
  if (!short_before && state->OutOfMemory()) return STATUS_NO_MEMORY;
  if (handled == 0 && context.reactions) context.reactions->ReflowRoot();
  return STATUS_OK;
}

Status Resolved(Own<UrlHandle> url, UrlHandle* out) noexcept {
  if (!url) return STATUS_NO_MEMORY;
  *out = *url;
  return STATUS_OK;
}

}  // namespace

Status MarkupNode::GetBaseUrl(UrlHandle* out, const MarkupDocState* state) const noexcept {
  *out = state ? state->GetBaseUrl() : UrlHandle();
  UrlFacade* facade = UrlModule::Current() ? UrlModule::Current()->Facade() : nullptr;
  if (!facade) return STATUS_OK;
  // Top down: each pass applies the highest xml:base below the last one.
  const MarkupNode* applied = nullptr;
  for (;;) {
    const MarkupNode* next = nullptr;
    for (const MarkupNode* walk = this; walk && walk != applied;
         walk = static_cast<const MarkupNode*>(walk->Parent())) {
      TextBuffer probe;
      if (XmlBase(walk, &probe)) next = walk;
    }
    if (!next) return STATUS_OK;
    TextBuffer buffer;
    const uni_char* text = XmlBase(next, &buffer);
    UrlHandle resolved;
    const std::u16string_view name(text ? text : u"");
    const Status status =
        out->IsEmpty() ? facade->GetUrl(&resolved, name) : facade->GetUrlRelative(&resolved, *out, name, false);
    if (status == STATUS_NO_MEMORY) return status;
    *out = resolved;
    applied = next;
  }
}

Status MarkupNode::ResolveUrl(UrlHandle* out, const uni_char* text, const MarkupDocState* state,
                              int32_t code) const noexcept {
  *out = UrlHandle();
  if (!text) return STATUS_OK;
  int32_t length = static_cast<int32_t>(std::u16string_view(text).size());
  UrlHandle base;
  RETURN_IF_ERROR(GetBaseUrl(&base, state));
  if (!state) return Resolved(ResolveAttributeUrl(text, length, nullptr, nullptr, false), out);

  MarkupEnvironment* environment = state->Environment();
  UniString substituted;
  if (environment && state->IsWmlDocument()) {
    const Status status =
        environment->SubstituteWmlVariables(std::u16string_view(text, static_cast<size_t>(length)), &substituted);
    if (status.IsError()) return status == STATUS_NO_MEMORY ? status : STATUS_OK;
    text = substituted.CStr() ? substituted.CStr() : u"";
    length = substituted.Length();
  }

  const UrlHandle& document_url = state->GetDocumentUrl().IsEmpty() ? base : state->GetDocumentUrl();
  const bool html = GetNamespaceType() == XML_NS_TYPE_HTML;
  if (html && code == HTML_ATTRIBUTE_DATA && Type() == HTML_ELEMENT_OBJECT) {
    TextBuffer buffer;
    const uni_char* codebase = GetAttributeAsString(HTML_ATTRIBUTE_CODEBASE, 0, false, false, &buffer);
    if (codebase && !IsPluginDownloadLocation(codebase)) {
      Own<UrlHandle> own = ResolveAttributeUrl(
          codebase, static_cast<int32_t>(std::u16string_view(codebase).size()), &base, state, false);
      if (!own) return STATUS_NO_MEMORY;
      // An empty codebase leaves the base as it was.
      if (!own->IsEmpty()) base = *own;
    }
  } else if (code == HTML_ATTRIBUTE_USEMAP || (html && code == HTML_ATTRIBUTE_HREF && Type() == HTML_ELEMENT_BASE)) {
    // A base element's own href is never read against an earlier base.
    base = document_url;
  }
  // The wrapper page of a lone image or plug-in leaves its source empty:
  // the element shows the page's own URL.
  if (length == 0 && environment && environment->IsWrapperDocument()) {
    *out = document_url;
    return STATUS_OK;
  }

  // A link with an empty href leads to its own page, without the part of
  // it the page was opened at.
  const bool link_href = html && code == HTML_ATTRIBUTE_HREF &&
                         (Type() == HTML_ELEMENT_A || Type() == HTML_ELEMENT_AREA);
  Own<UrlHandle> url = ResolveAttributeUrl(text, length, &base, state, link_href);
  if (!url) return STATUS_NO_MEMORY;
  if (link_href && url->GetAnchor() && IsBlankText(text)) *url = UrlHandle::OfRecord(url->Record());
  if (html && Type() == HTML_ELEMENT_LINK && !url->IsEmpty() && url->Record() == document_url.Record() &&
      !url->GetAnchor() && !document_url.GetAnchor())
    return STATUS_OK;
  *out = *url;
  return STATUS_OK;
}

const UrlHandle* MarkupNode::GetResolvedUrlAttribute(int32_t code, int32_t namespace_index, bool is_private,
                                                     const MarkupDocState* state) const noexcept {
  const int32_t index = FindAttributeIndex(code, nullptr, namespace_index, false, is_private, false);
  if (index < 0) return nullptr;
  AttrEntry& entry = Slots()[index];
  if (entry.Kind() == ATTR_URL) return reinterpret_cast<const UrlHandle*>(entry.value);
  if (entry.Kind() == ATTR_STRING && entry.Code() != 1) {
    // The cache lives in the value: the text becomes a URL value in its
    // slot, which keeps its code, namespace and flags.
    Own<UrlAttrValue> value;
    if (UrlAttrValue::Create(reinterpret_cast<const uni_char*>(entry.value), &value).IsError()) return nullptr;
    const_cast<MarkupNode*>(this)->SetAttributeAt(index, entry.Code(), ATTR_URL_TEXT,
                                                  reinterpret_cast<uintptr_t>(value.release()),
                                                  entry.Namespace(), true, entry.IsSpecial(), entry.IsId(),
                                                  entry.IsSpecified(), entry.IsEventHandler());
  }
  if (entry.Kind() != ATTR_URL_TEXT || !entry.value) return nullptr;
  auto* value = reinterpret_cast<UrlAttrValue*>(entry.value);
  if (value->Url()) return value->Url();
  const uni_char* text = value->Text() ? value->Text() : u"";
  // An object's data of one space names nothing.
  if (code == HTML_ATTRIBUTE_DATA && std::u16string_view(text) == u" ") text = u"";
  UrlHandle url;
  if (ResolveUrl(&url, text, state, code).IsError()) return nullptr;
  if (value->SetUrl(url).IsError()) return nullptr;
  return value->Url();
}

void MarkupNode::ForgetResolvedUrls() noexcept {
  const TreeNode* end = NextAfterSubtree();
  for (TreeNode* walk = this; walk && walk != end; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    AttrEntry* slots = node->Slots();
    if (!slots) continue;
    for (int32_t i = 0; i < node->SlotCount(); ++i) {
      if (slots[i].Kind() == ATTR_URL_TEXT && slots[i].value)
        reinterpret_cast<UrlAttrValue*>(slots[i].value)->ForgetUrl();
    }
  }
}

Status MarkupNode::OnAttributeChanged(const DocumentContext& context, int32_t code, int32_t namespace_index,
                                      bool removed) noexcept {
  // Selectors may read any attribute: the element's style and its
  // subtree's are computed again.
  MarkPropsDirty(context.page, 0, true);
  XmlNsRegistry* registry = MarkupModule::ActiveRegistry();
  const int32_t index = namespace_index ? namespace_index : NamespaceIndex();
  const uint32_t attribute_kind = registry ? registry->GetType(index) : XML_NS_TYPE_UNKNOWN;
  if (attribute_kind == XML_NS_TYPE_XML) {
    if (code == XML_ATTRIBUTE_BASE) ForgetResolvedUrls();
    return STATUS_OK;
  }
  if (attribute_kind != XML_NS_TYPE_HTML || GetNamespaceType() != XML_NS_TYPE_HTML) return STATUS_OK;
  if (code == HTML_ATTRIBUTE_DATA || code == HTML_ATTRIBUTE_CODEBASE) ForgetResolvedUrls();
  if (code == HTML_ATTRIBUTE_HREF && Type() == HTML_ELEMENT_BASE) RETURN_IF_ERROR(TakeBaseHref(context, removed));
  return ReactInDocument(context, code);
}

Status MarkupNode::TakeBaseHref(const DocumentContext& context, bool removed) noexcept {
  MarkupDocState* state = context.state;
  MarkupNode* root = state && state->Owner() ? state->Owner()->GetRoot() : nullptr;
  if (root) root->ForgetResolvedUrls();
  // A base outside the document still drops what it resolved itself.
  ForgetResolvedUrls();
  if (!state) return STATUS_OK;
  if (removed || !HasAttribute(HTML_ATTRIBUTE_HREF, 0, false)) {
    state->SetBaseHref(UrlHandle());
    return STATUS_OK;
  }
  const UrlHandle* url = GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, state);
  if (!url) return STATUS_NO_MEMORY;
  state->SetBaseHref(*url);
  return STATUS_OK;
}

Status MarkupNode::ReactInDocument(const DocumentContext& context, int32_t code) noexcept {
  if (!IsInDocument()) return STATUS_OK;
  const int32_t type = Type();
  if (type == HTML_ELEMENT_META && context.state &&
      (code == HTML_ATTRIBUTE_NAME || code == HTML_ATTRIBUTE_SCHEME ||
       code == HTML_ATTRIBUTE_CONTENT || code == HTML_ATTRIBUTE_HTTP_EQUIV))
    return HandleMetaAgain(this, context);
  SubtreeReactions* reactions = context.reactions;
  if (!reactions) return STATUS_OK;
  if (type == HTML_ELEMENT_SCRIPT && code == HTML_ATTRIBUTE_SRC) {
    // A script runs once: a handled one keeps what it did.
    const uintptr_t script_state = GetAttribute(ATTR_PRIVATE_SCRIPT_STATE, ATTR_NUMBER, 0, ATTR_GROUP_MARKUP, true);
    if (script_state & SCRIPT_STATE_HANDLED) return STATUS_OK;
    if (context.script && context.script->TakesOverScript(this)) return STATUS_OK;
    return reactions->RunInsertedScript(this);
  }
  if (type == HTML_ELEMENT_LINK && (code == HTML_ATTRIBUTE_HREF || code == HTML_ATTRIBUTE_REL)) {
    // The old sheet goes, with the text it was kept as, and the link is
    // read again as at its insertion: its records, and the sheet its new
    // rel and href name requested.
    DropLinkedSheetText(this, context);
    reactions->LinkRemoved(this);
    if (MarkupDocState* state = context.state) {
      ElementHooks& hooks = state->DocumentHooks();
      hooks.RemoveLinkRecords(this);
      // An alternate link's mark that keeps its sheet off is set anew.
      RemoveAttribute(ATTR_PRIVATE_INHERITED_SHEET, ATTR_GROUP_MARKUP, true);
      // The link's charset goes with it to the URL it names now.
      if (code == HTML_ATTRIBUTE_HREF) RETURN_IF_ERROR(NoteUrlCharset(state, false, nullptr));
      bool requested = false;
      if (hooks.HandleStyleSheetLink(this, &requested) == STATUS_NO_MEMORY.Value())
        return STATUS_NO_MEMORY;
      // A sheet the link loaded before is not delivered again: it is read
      // from the cache now; one still loading arrives as it ends.
      if (requested && !hooks.LoadStyleSheetOnce(this)) return STATUS_NO_MEMORY;
    }
    return reactions->LinkInserted(this);
  }
  if ((type == HTML_ELEMENT_LINK || type == HTML_ELEMENT_STYLE) && code == HTML_ATTRIBUTE_MEDIA) reactions->ReflowRoot();
  if (type == HTML_ELEMENT_LINK && code == HTML_ATTRIBUTE_CHARSET) {
    // A charset removed or refused comes off the URL too: the old one was
    // lent for this link's sake.
    bool changed = false;
    RETURN_IF_ERROR(NoteUrlCharset(context.state, true, &changed));
    if (changed) reactions->ReflowRoot();
  }
  return STATUS_OK;
}

Status MarkupNode::NoteUrlCharset(MarkupDocState* state, bool clear_empty,
                                  bool* changed) noexcept {
  if (changed) *changed = false;
  if (!state) return STATUS_OK;
  const bool script = IsType(HTML_ELEMENT_SCRIPT, XML_NS_TYPE_HTML);
  if (Type() != NODE_TYPE_PROCESSING_INSTRUCTION && !script &&
      !IsType(HTML_ELEMENT_A, XML_NS_TYPE_HTML) && !IsType(HTML_ELEMENT_LINK, XML_NS_TYPE_HTML))
    return STATUS_OK;
  const int32_t code = script ? HTML_ATTRIBUTE_SRC : HTML_ATTRIBUTE_HREF;
  if (!HasAttribute(code, 0, false)) return STATUS_OK;
  TextBuffer buffer;
  const uni_char* charset = GetAttributeAsString(HTML_ATTRIBUTE_CHARSET, 0, false, false, &buffer);
  char narrow[MAX_URL_CHARSET + 1];
  int32_t n = 0;
  for (; charset && n < MAX_URL_CHARSET && charset[n]; ++n) {
    if (charset[n] > 0x7F) {
      n = 0;
      break;
    }
    narrow[n] = static_cast<char>(charset[n]);
  }
  narrow[n] = 0;
  MarkupEnvironment* environment = state->Environment();
  if (n > 0 && !environment) n = 0;
  if (n == 0 && !clear_empty) return STATUS_OK;
  const UrlHandle* resolved = GetResolvedUrlAttribute(code, 0, false, state);
  if (!resolved) return STATUS_NO_MEMORY;
  if (resolved->IsEmpty()) return STATUS_OK;
  if (n > 0) {
    const char* document_charset = state->CharacterSet() ? state->CharacterSet() : "";
    if (!environment->AllowsLinkCharset(state->GetDocumentUrl(), document_charset, *resolved,
                                        narrow))
      return STATUS_OK;  // a refused charset changes nothing: the URL keeps what it had
  }
  if (n == 0) {
    ByteString kept;
    RETURN_IF_ERROR(resolved->CopyStringAttribute(URL_STR_LOAD_CHARSET, &kept));
    if (!kept.CStr() || !*kept.CStr()) return STATUS_OK;
  }
  UrlHandle url = *resolved;
  RETURN_IF_ERROR(url.SetStringAttribute(URL_STR_LOAD_CHARSET, std::string_view(narrow, n)));
  if (changed) *changed = true;
  return STATUS_OK;
}

bool DocumentTextContentSource::HasExternalSource(const MarkupNode* script) {
  if (!script->IsType(HTML_ELEMENT_SCRIPT, XML_NS_TYPE_HTML)) return false;
  const UrlHandle* url = script->GetResolvedUrlAttribute(HTML_ATTRIBUTE_SRC, 0, false, state_);
  return url && url->Type() != URL_TYPE_NONE;
}
