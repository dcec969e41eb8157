/*
 * Applies an HTML meta element to the document state and its host. HandleMetaElement copies the
 * content text, then acts on the name and http-equiv attributes, passing the text on for charset,
 * link headers, refresh, cookies or cache fields. The parsers of refresh text, link headers and
 * charset parameters touch no document; the Apply functions act on what they return. Links made
 * from a header carry NODE_ORIGIN_SYSTEM_LINK, the mark by which a repeated handling recognises
 * them and RemoveHeaderLinks takes them out. Memory shortage is recorded in the state, not in
 * HandleMetaElement's result.
 */
#include "core/doctree/document/meta_elements.h"

#include "core/base/status/raise.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/text_buffer.h"
#include "core/doctree/attributes/token_attribute.h"
#include "core/doctree/document/element_hooks.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/builder/page_document_view.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/doctree/services/link_header_value.h"
#include "core/encodings/charsets/charset_registry.h"
#include "core/url/headers/name_value_list.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"

MetaHost::~MetaHost() = default;

namespace {

// Upper limit, in characters, on the refresh address and on the content-type text; what lies
// beyond is dropped.
constexpr size_t MAX_COPIED = 4095;

bool IsSpace(uni_char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

uni_char Upper(uni_char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<uni_char>(c - 32) : c; }

// The whole text equals the upper-case word, without regard to case.
bool EqualsWord(std::u16string_view text, std::string_view word) noexcept {
  // Only the text is folded, so a word with a lower-case letter would never match. Folding covers
  // a to z alone.
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (Upper(text[i]) != static_cast<uni_char>(word[i])) return false;
  return true;
}

bool StartsWithWord(std::u16string_view text, std::string_view word) noexcept {
  return text.size() >= word.size() && EqualsWord(text.substr(0, word.size()), word);
}

char LowerNarrow(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool EqualsNarrowNoCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerNarrow(a[i]) != LowerNarrow(b[i])) return false;
  return true;
}

bool StartsNarrowNoCase(std::string_view text, std::string_view prefix) noexcept {
  return text.size() >= prefix.size() && EqualsNarrowNoCase(text.substr(0, prefix.size()), prefix);
}

bool IsWideCharset(std::string_view name) noexcept {
  return StartsNarrowNoCase(name, "utf-16") || StartsNarrowNoCase(name, "utf-32");
}

// 8-bit characters: those past Latin-1 have no form there.
void AppendNarrow(std::u16string_view text, std::string* out) {
  // U+00E9 becomes the single byte E9, while U+20AC becomes a question mark. One byte goes out for
  // each unit, so the length is kept.
  for (uni_char c : text) out->push_back(c <= 0xFF ? static_cast<char>(c) : '?');
}

std::u16string_view View(const uni_char* text) noexcept {
  return text ? std::u16string_view(text) : std::u16string_view();
}

size_t SkipSpace(std::u16string_view text, size_t at) noexcept {
  while (at < text.size() && IsSpace(text[at])) ++at;
  return at;
}

// A copy of a text attribute's value; false when the element has none.
bool HtmlText(const MarkupNode* node, int32_t code, std::u16string* out) {
  if (!node->HasAttribute(code, 0, false)) return false;
  // The returned text may lie in this local buffer, so it is copied out before the buffer goes.
  TextBuffer buffer;
  *out = View(node->GetAttributeAsString(code, 0, false, false, &buffer));
  return true;
}

// The step's status or the one it raised; out of memory is recorded in the
// state.
template <typename F>
Status Guarded(MarkupDocState* state, F&& step) noexcept {
  // The frame turns a raise inside the step into a status, which lets the noexcept callers run
  // code that allocates.
  const Status status = RecoveryFrame::Run(step);
  if (status == STATUS_NO_MEMORY) state->SetOutOfMemory();
  return status;
}

int32_t ApplyContentType(std::u16string_view content, MarkupDocState* state, MetaHost* host) {
  std::string value;
  bool out_of_memory = false;
  if (!ContentTypeCharset(content, &value, &out_of_memory)) {
    // The charset is unknown, not absent: the shortage is reported.
    if (out_of_memory) state->SetOutOfMemory();
    return 1;
  }
  // Null when the registry does not know the name; the value itself is kept for that case.
  const char* canonical = CharsetRegistry::CanonicalNameOf(value.c_str());
  const char* decoding = host ? host->DecoderCharset() : nullptr;
  // With no host or no decoder charset the text counts as utf-16, and the next test then returns
  // before anything is stored.
  const std::string_view current = decoding ? decoding : "utf-16";
  // A meta tag that could be read byte by byte cannot be in a wide charset, and text already
  // decoded as wide cannot switch to a narrow one, so either case leaves things as they are.
  if (IsWideCharset(current) || (canonical && IsWideCharset(canonical))) return 1;
  UrlHandle url = state->GetDocumentUrl();
  ByteString url_charset;
  url.GetStringAttribute(URL_STR_CHARSET, &url_charset);
  // A charset already on the URL wins. As store writes to the same attribute, a second
  // content-type meta changes nothing once the first has set it.
  if (url_charset.Length() > 0) return 1;

  auto store = [&](std::string_view name, bool in_state) {
    if (!url.IsEmpty() && url.SetStringAttribute(URL_STR_CHARSET, name) == STATUS_NO_MEMORY)
      state->SetOutOfMemory();
    if (in_state) (void)state->SetCharacterSet(name);
  };
  const std::string_view forced = host ? host->ForcedEncoding() : std::string_view();
  // A forced name starting with AUTODETECT- selects detection, not a charset, so it does not count
  // as forced. With a real one the meta's own value is still recorded, but the result stays 1 and
  // the decoder is left alone.
  if (!forced.empty() && !StartsNarrowNoCase(forced, "AUTODETECT-")) {
    store(value, true);
    return 1;
  }
  if (host) host->StopCharsetDetection();
  // An unknown name is kept on the URL as written, but the state's character set is cleared so
  // that it does not hold a name no decoder is known for.
  if (!canonical) {
    store(value, false);
    state->ClearCharacterSet();
    return 1;
  }
  store(canonical, true);
  // The result is 0 only when the stored charset differs from the one now decoding: a meta naming
  // utf-8 gives 0 under iso-8859-1 and 1 under utf-8.
  return EqualsNarrowNoCase(canonical, current) ? 1 : 0;
}

// A link element of origin 5 from the header, the parent's last child,
// handled as a parsed link element; false when memory ran out.
bool AddHeaderLink(const LinkHeader& header, MarkupDocState* state, MarkupNode* parent) noexcept {
  // At most four entries are filled. They point into the header's text and carry lengths, as the
  // pieces are not null-terminated.
  TokenAttribute tokens[5];
  int32_t count = 0;
  auto add = [&](int32_t code, std::u16string_view value) {
    tokens[count].code = code;
    tokens[count].value = value.data();
    tokens[count].value_length = static_cast<int32_t>(value.size());
    ++count;
  };
  add(HTML_ATTRIBUTE_HREF, header.href);
  if (header.has_type) add(HTML_ATTRIBUTE_TYPE, header.type);
  if (header.has_rel) add(HTML_ATTRIBUTE_REL, header.rel);
  if (header.has_media) add(HTML_ATTRIBUTE_MEDIA, header.media);
  MarkupNode* link = MarkupNode::Create();
  if (!link) return false;
  if (link->Construct(state, XML_NS_INDEX_HTML, HTML_ELEMENT_LINK, tokens, NODE_ORIGIN_SYSTEM_LINK, false) !=
      STATUS_OK) {
    MarkupNode::DeleteSubtree(link);
    return false;
  }
  const DocumentContext context{state->PageView(), state};
  if (link->AppendTo(context, parent, false) != STATUS_OK) {
    // The append may have failed after linking the node in, so it is detached first, and deleted
    // only when the detach hands it back.
    if (link->DetachFromParent(context, nullptr)) MarkupNode::DeleteSubtree(link);
    return false;
  }
  return state->DocumentHooks().HandleStyleSheetLink(link) != STATUS_NO_MEMORY.Value();
}

bool SameHeaderValue(const MarkupNode* link, int32_t code, bool present,
                     std::u16string_view value) {
  std::u16string text;
  // An absent attribute matches only an absent parameter; one present with empty text is a
  // different link.
  if (!HtmlText(link, code, &text)) return !present;
  return present && text == value;
}

// A link the parent already holds from the same header.
bool HoldsHeaderLink(const MarkupNode* parent, const LinkHeader& header) {
  for (const MarkupNode* child = parent->FirstChildNode(); child;
       child = child->NextSiblingNode()) {
    if (child->Origin() != NODE_ORIGIN_SYSTEM_LINK ||
        !child->IsType(HTML_ELEMENT_LINK, XML_NS_TYPE_HTML))
      continue;
    if (SameHeaderValue(child, HTML_ATTRIBUTE_HREF, true, header.href) &&
        SameHeaderValue(child, HTML_ATTRIBUTE_TYPE, header.has_type, header.type) &&
        SameHeaderValue(child, HTML_ATTRIBUTE_REL, header.has_rel, header.rel) &&
        SameHeaderValue(child, HTML_ATTRIBUTE_MEDIA, header.has_media, header.media))
      return true;
  }
  return false;
}

// Handled again, a header whose link is still there is not made twice: its
// sheet would load and apply twice.
void ApplyLinkHeaders(std::u16string_view content, MarkupDocState* state, MarkupNode* parent,
                      bool again) {
  LinkHeaderReader reader(content);
  LinkHeader header;
  while (!state->OutOfMemory() && reader.Next(&header)) {
    // Only a repeated handling looks for existing links, so on the first pass a header that names
    // one sheet twice makes two elements.
    if (again && HoldsHeaderLink(parent, header)) continue;
    if (!AddHeaderLink(header, state, parent)) state->SetOutOfMemory();
  }
}

Status ResolveRefresh(const RefreshContent& refresh, MarkupDocState* state, UrlHandle* out) {
  UrlModule* urls = UrlModule::Current();
  UrlFacade* facade = urls ? urls->Facade() : nullptr;
  // With no URL module the status is still OK and the target stays empty, so the caller records a
  // refresh without an address.
  if (!facade) return STATUS_OK;
  const char* fragment = refresh.has_fragment ? refresh.fragment.c_str() : nullptr;
  // A relative URL without a base element resolves against the document.
  return facade->GetUrlRelativeWithAnchorNarrow(out, state->GetBaseUrl(), refresh.url, fragment, false);
}

void ApplyRefresh(std::u16string_view content, MarkupDocState* state, MetaHost* host) {
  if (host && WindowIgnoresRefresh(host->WindowType())) return;
  if (state->GetDocumentUrl().Type() == URL_TYPE_ATTACHMENT) return;
  const RefreshContent refresh = ParseRefreshContent(content);
  // The parser assigns no negative delay, so a negative one means the content did not start with a
  // number. The first refresh recorded in the state wins over later ones.
  if (refresh.seconds < 0 || state->RefreshDelay() >= 0) return;
  UrlHandle target;
  if (refresh.has_url && Guarded(state, [&] { return ResolveRefresh(refresh, state, &target); }) != STATUS_OK)
    return;
  state->SetRefresh(target, refresh.seconds);
}

}  // namespace

bool WindowIgnoresRefresh(int32_t window_type) noexcept {
  return window_type == 6 || window_type == 7 || window_type == 8 || window_type == 10;
}

RefreshContent ParseRefreshContent(std::u16string_view content) {
  // For "5; URL='a.html#top'" the delay is 5, the url a.html and the fragment top. The URL= prefix
  // is optional: "5; a.html" gives the same url with no fragment.
  RefreshContent out;
  size_t at = SkipSpace(content, 0);
  if (at == content.size() || !((content[at] >= '0' && content[at] <= '9') || content[at] == '.')) return out;
  int64_t seconds = 0;
  // Accumulation stops once the value passes INT32_MAX, so the 64-bit sum cannot overflow.
  // 99999999999 stops at 9999999999 and is clamped to 2147483647.
  for (; at < content.size() && content[at] >= '0' && content[at] <= '9'; ++at)
    if (seconds <= INT32_MAX) seconds = seconds * 10 + (content[at] - '0');
  out.seconds = seconds > INT32_MAX ? INT32_MAX : static_cast<int32_t>(seconds);

  while (at < content.size() && content[at] != ';' && !IsSpace(content[at])) ++at;
  at = SkipSpace(content, at);
  if (at < content.size() && content[at] == ';') ++at;
  at = SkipSpace(content, at);
  if (StartsWithWord(content.substr(at), "URL")) {
    at = SkipSpace(content, at + 3);
    // The word URL without an equals sign gives up the address but keeps the delay already read.
    if (at == content.size() || content[at] != '=') return out;
    at = SkipSpace(content, at + 1);
  }
  std::u16string_view part = content.substr(at);
  while (!part.empty() && IsSpace(part.back())) part.remove_suffix(1);
  if (part.empty()) return out;

  part = part.substr(0, MAX_COPIED);
  std::string text;
  for (uni_char c : part)
    if (c != '\t') AppendNarrow(std::u16string_view(&c, 1), &text);
  // A matching pair of quotes is removed whole. An unpaired single quote is dropped from the front
  // only, and an unpaired double quote stays.
  if (text.size() >= 2 && (text[0] == '\'' || text[0] == '"') && text.back() == text[0])
    text = text.substr(1, text.size() - 2);
  else if (!text.empty() && text[0] == '\'')
    text.erase(0, 1);
  // The split comes after the quotes are gone, otherwise the closing quote would end up in the
  // fragment. A trailing # yields a fragment that is present but empty.
  const size_t hash = text.find('#');
  if (hash != std::string::npos) {
    out.has_fragment = true;
    out.fragment = text.substr(hash + 1);
    text.resize(hash);
  }
  out.has_url = true;
  out.url = std::move(text);
  return out;
}

bool LinkHeaderReader::Next(LinkHeader* out) noexcept {
  *out = LinkHeader();
  at_ = SkipSpace(text_, at_);
  // The position does not move past a character other than '<', so every later call returns false
  // as well.
  if (at_ >= text_.size() || text_[at_] != '<') return false;
  const size_t close = text_.find(u'>', at_ + 1);
  if (close == std::u16string_view::npos) {
    at_ = text_.size();
    return false;
  }
  // This is a view into the reader's text, so the header content must outlive the LinkHeader.
  out->href = text_.substr(at_ + 1, close - at_ - 1);
  at_ = close + 1;
  // A link with no parameters, or with a bare semicolon at the very end, is complete with its href
  // alone.
  if (at_ >= text_.size() || text_[at_] != ';' || at_ + 1 >= text_.size()) return true;
  ++at_;
  int32_t taken = 0;
  for (;;) {
    at_ = SkipSpace(text_, at_);
    const std::u16string_view rest = text_.substr(at_);
    std::u16string_view* slot = nullptr;
    bool* has = nullptr;
    size_t name_length = 0;
    if (StartsWithWord(rest, "TYPE")) {
      slot = &out->type, has = &out->has_type, name_length = 4;
    } else if (StartsWithWord(rest, "REL")) {
      slot = &out->rel, has = &out->has_rel, name_length = 3;
    } else if (StartsWithWord(rest, "MEDIA")) {
      slot = &out->media, has = &out->has_media, name_length = 5;
    } else {
      // An unrecognised name ends the parameters but keeps the link, with the position left on
      // that name.
      return true;
    }
    at_ += name_length;
    int32_t length = 0;
    bool ends_link = false;
    const uni_char* value = ParseLinkHeaderValue(text_, &at_, &length, &ends_link);
    if (!value) return true;
    // Only the first three recognised parameters are stored; later ones are still read so that the
    // position moves past them. A repeated name overwrites its slot and uses up one of the three.
    if (taken < 3) {
      *slot = std::u16string_view(value, static_cast<size_t>(length));
      *has = true;
    }
    ++taken;
    if (ends_link || at_ >= text_.size()) return true;
  }
}

bool ContentTypeCharset(std::u16string_view content, std::string* out, bool* out_of_memory) {
  std::string narrow;
  AppendNarrow(content.substr(0, MAX_COPIED), &narrow);
  NameValueList list;
  const Status parsed = list.Parse(narrow, NV_PARSE_PARAMETERS);
  // False alone would look like a missing charset, so a shortage is told apart through the flag.
  if (parsed == STATUS_NO_MEMORY && out_of_memory) *out_of_memory = true;
  if (parsed != STATUS_OK) return false;
  const NameValueItem* item = list.FindByName("charset");
  if (!item) return false;
  out->assign(item->Value());
  return true;
}

int32_t HandleMetaElement(MarkupNode* meta, MarkupDocState* state, MarkupNode* parent,
                          MetaHost* host, bool again) noexcept {
  // Only the content-type step can change this; each other path, a failed one included, returns 1.
  int32_t result = 1;
  (void)Guarded(state, [&]() -> Status {
    std::u16string content;
    // Without a content attribute neither name nor http-equiv has any effect.
    if (!HtmlText(meta, HTML_ATTRIBUTE_CONTENT, &content)) return STATUS_OK;
    std::u16string name;
    if (HtmlText(meta, HTML_ATTRIBUTE_NAME, &name)) {
      if (EqualsWord(name, "DESCRIPTION"))
        (void)state->SetDescription(content);
      else if (EqualsWord(name, "VIEWPORT") && host)
        host->SetViewportMeta(content);
    }
    std::u16string equiv;
    // Name and http-equiv are handled one after the other, so one element can set the description
    // and a refresh.
    if (!HtmlText(meta, HTML_ATTRIBUTE_HTTP_EQUIV, &equiv)) return STATUS_OK;
    const UrlHandle& url = state->GetDocumentUrl();
    if (EqualsWord(equiv, "SET-COOKIE")) {
      if (host && !url.IsEmpty() && url.GetIntAttribute(URL_INT_HAS_SERVER)) {
        std::string text;
        AppendNarrow(content, &text);
        // Only out of memory counts; the store's other refusals are its own.
        if (host->SetCookie(url, text) == STATUS_NO_MEMORY) state->SetOutOfMemory();
      }
    } else if (EqualsWord(equiv, "CONTENT-TYPE")) {
      // Charset and link headers need the parent; the other fields are applied without one.
      if (parent) result = ApplyContentType(content, state, host);
    } else if (EqualsWord(equiv, "LINK")) {
      if (parent) ApplyLinkHeaders(content, state, parent, again);
    } else if (EqualsWord(equiv, "EXPIRES") || EqualsWord(equiv, "PRAGMA") || EqualsWord(equiv, "CACHE-CONTROL")) {
      if (!url.IsEmpty() && !content.empty()) {
        const int id = EqualsWord(equiv, "EXPIRES")  ? URL_STR_EXPIRES
                       : EqualsWord(equiv, "PRAGMA") ? URL_STR_PRAGMA
                                                     : URL_STR_META_CACHE_CONTROL;
        std::string text;
        AppendNarrow(content, &text);
        // The state's URL is a const reference, so the attribute is set through a copied handle. A
        // shortage returned here is recorded by Guarded.
        UrlHandle target = url;
        return target.SetStringAttribute(id, text);
      }
    } else if (EqualsWord(equiv, "REFRESH")) {
      ApplyRefresh(content, state, host);
    }
    return STATUS_OK;
  });
  return result;
}

void RemoveHeaderLinks(MarkupNode* element, MarkupDocState* state) noexcept {
  const DocumentContext context{state ? state->PageView() : nullptr, state};
  MarkupNode* child = element->FirstChildNode();
  while (child) {
    // The sibling is fetched first because the child may be deleted below.
    MarkupNode* next = child->NextSiblingNode();
    // Descendants go before their parent, so a marked link nested at any depth gets its own
    // RemoveElement call while it is still in the tree.
    RemoveHeaderLinks(child, state);
    if (child->Origin() == NODE_ORIGIN_SYSTEM_LINK) {
      if (state) state->DocumentHooks().RemoveElement(child);
      if (child->DetachFromParent(context, nullptr)) MarkupNode::DeleteSubtree(child);
    }
    child = next;
  }
}
