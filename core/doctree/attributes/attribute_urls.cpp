/*
 * Turns the text of URL attributes into URL handles and looks up the frame target set by a base
 * element. The text is cleaned into a private copy, split at its first '#', and then resolved
 * against the base, or made into a URL alone when there is no usable base. The document state may
 * be null; when given, it supplies the cleaning details, the quirks rule for backslashes and the
 * document's own URL, which is reused when the text names it.
 */
#include "core/doctree/attributes/attribute_urls.h"

#include <string_view>

#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/base/strings/utf_convert.h"
#include "core/base/unicode/uni_char_class.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/text/attribute_url.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// The prefix must be written in capitals, since only the text is raised: "JavaScript:" matches
// "JAVASCRIPT:".
bool StartsWithNoCase(std::u16string_view text, const char* prefix) noexcept {
  size_t i = 0;
  for (; prefix[i]; ++i) {
    if (i >= text.size()) return false;
    uni_char c = text[i];
    if (c >= u'a' && c <= u'z') c = static_cast<uni_char>(c - 32);
    if (c != static_cast<uni_char>(prefix[i])) return false;
  }
  return true;
}

bool IsSpace(uni_char c) noexcept {
  int cls = UniCharClass(c);
  return cls >= UNI_CLASS_ZL && cls <= UNI_CLASS_ZS;
}

Status Resolve(std::u16string_view text, const UrlHandle* base, const MarkupDocState* state,
               bool allow_empty, UrlHandle* out) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  // The early returns leave the caller's handle untouched, which for ResolveAttributeUrl means a
  // newly made one.
  if (text.empty() && !allow_empty) return STATUS_OK;
  UrlModule* urls = UrlModule::Current();
  UrlFacade* facade = urls ? urls->Facade() : nullptr;
  if (!facade) return STATUS_OK;

  AttributeUrlDocument document;
  if (state) state->FillAttributeUrlDocument(&document);
  // A buffer of its own: the charset converters may take the pooled ones.
  Own<uni_char[]> cleaned = CleanAttributeUrlCopy(text, &document);
  if (!cleaned) return STATUS_NO_MEMORY;
  UniString value;
  RETURN_IF_ERROR(value.Set(cleaned.get()));
  // A view into value's buffer: the slashes rewritten in place below show through it, and value
  // must outlive it.
  std::u16string_view name(value.CStr(), static_cast<size_t>(value.Length()));
  bool javascript = StartsWithNoCase(name, "JAVASCRIPT:");
  bool mailto = StartsWithNoCase(name, "MAILTO:");
  bool data = StartsWithNoCase(name, "DATA:");

  // With "a\b?c\d" the result is "a/b?c\d", since the loop stops at the query.
  if (state && !state->StandardsMode() && !StartsWithNoCase(name, "FILE:") && !data && !javascript) {
    uni_char* write = const_cast<uni_char*>(value.CStr());
    for (int i = 0; i < value.Length() && write[i] != u'?'; ++i) {
      if (write[i] == u'\\') write[i] = u'/';
    }
  }
  UniString fragment_text;
  const uni_char* fragment = nullptr;
  // In these three schemes a '#' is left as part of the text; elsewhere "page#top" splits into
  // "page" and "top".
  if (!javascript && !data && !mailto) {
    size_t hash = name.find(u'#');
    if (hash != std::u16string_view::npos) {
      RETURN_IF_ERROR(fragment_text.Set(name.data() + hash + 1,
                                        static_cast<int>(name.size() - hash - 1)));
      fragment = fragment_text.CStr();
      name = name.substr(0, hash);
    }
  }
  if (!base || base->IsEmpty()) return facade->GetUrlWithAnchor(out, name, fragment, javascript);

  const UrlHandle* document_url = state ? &state->GetDocumentUrl() : nullptr;
  if (document_url && !document_url->IsEmpty() && !javascript && !mailto) {
    // Nothing but a fragment, as in "#top", puts the anchor on the base; no name and no fragment
    // gives a copy of the base itself.
    if (name.empty()) {
      if (!fragment) {
        *out = *base;
        return STATUS_OK;
      }
      return facade->GetUrlRelativeWithAnchor(out, *base, name, fragment, false);
    }
    UniString own_name;
    RETURN_IF_ERROR(document_url->CopyUniStringAttribute(URL_USTR_ABSOLUTE, &own_name));
    // Text equal to the document's absolute URL shares the document's URL record instead of going
    // through the facade. A document URL marked URL_INT_NO_SHARE is shared only when there is a
    // fragment.
    if (name == std::u16string_view(own_name.CStr(), static_cast<size_t>(own_name.Length())) &&
        !(document_url->GetIntAttribute(URL_INT_NO_SHARE) && !fragment)) {
      ByteString narrow;
      if (fragment) {
        int length = Utf8LengthOfUtf16(fragment, fragment_text.Length());
        char* bytes = narrow.ReserveBuffer(length);
        if (!bytes) return STATUS_NO_MEMORY;
        bytes[EncodeUtf8(fragment, fragment_text.Length(), bytes)] = 0;
      }
      return out->CopyWithAnchor(UrlHandle::OfRecord(document_url->Record()),
                                 fragment ? narrow.CStr() : nullptr);
    }
  }
  return facade->GetUrlRelativeWithAnchor(out, *base, name, fragment, javascript);
}

}  // namespace

Own<UrlHandle> ResolveAttributeUrl(const uni_char* text, int32_t length, const UrlHandle* base,
                                   const MarkupDocState* state, bool allow_empty) noexcept {
  Own<UrlHandle> url = MakeOwn<UrlHandle>();
  if (!url) return nullptr;
  std::u16string_view view(text ? text : u"", text && length > 0 ? static_cast<size_t>(length) : 0);
  // Other failures are not reported: the caller gets the handle as Resolve left it.
  if (Resolve(view, base, state, allow_empty, url.get()) == STATUS_NO_MEMORY) return nullptr;
  return url;
}

const uni_char* FindBaseTarget(const MarkupNode* node) noexcept {
  for (const TreeNode* walk = node; walk; walk = walk->Prev()) {
    const auto* element = static_cast<const MarkupNode*>(walk);
    if (!element->IsType(HTML_ELEMENT_BASE, XML_NS_TYPE_HTML)) continue;
    auto target = element->GetAttribute(HTML_ATTRIBUTE_TARGET, ATTR_STRING, 0, 0, false);
    if (target) return reinterpret_cast<const uni_char*>(target);
  }
  return nullptr;
}
