/*
 * Ties a window to its WML context: it creates and drops the context, enters a card once its deck
 * is parsed, tells whether a load leaves the last deck's origin, and builds the URL a go task
 * loads. The window passes itself to the context as owner, so calls run both ways: BuildGoUrl asks
 * the context to substitute variables, while the context calls back through BeginNewContext. The
 * current URL comes from the host, and last_deck_ carries the previous one between origin checks.
 * Without a context or a current URL, the URL builders answer STATUS_OK with an empty handle, so
 * callers must test the handle too.
 */
#include "core/doctree/wml/wml_deck_window.h"

#include <new>

#include "core/base/strings/byte_string.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"

WmlDeckHost::~WmlDeckHost() = default;

WmlDeckWindow::~WmlDeckWindow() = default;

namespace {

const uni_char* WmlText(const MarkupNode* node, int32_t code) noexcept {
  return reinterpret_cast<const uni_char*>(
      node->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_WML, false));
}

// The comparison ignores ASCII case, so "POST" and "Post" both match. A shorter text stops the
// loop at its terminating zero, which differs from the expected letter, so nothing past the end is
// read; the last test rejects longer words such as "poster".
bool IsPost(const MarkupNode* go) noexcept {
  const uni_char* method = WmlText(go, WML_ATTRIBUTE_METHOD);
  if (!method) return false;
  const char16_t post[] = u"post";
  for (int i = 0; i < 4; ++i) {
    const uni_char c = method[i];
    if ((c >= u'A' && c <= u'Z' ? c + 32 : c) != post[i]) return false;
  }
  return method[4] == 0;
}

// A name or value as a form sends it: its UTF-8 bytes, letters, digits
// and ".-_" as they are, a space as '+', the rest as %XX.
Status AppendFormEncoded(ByteString* out, std::u16string_view text) noexcept {
  ByteString bytes;
  RETURN_IF_ERROR(bytes.SetUtf8(text.data(), static_cast<int>(text.size())));
  static constexpr char HEX[] = "0123456789ABCDEF";
  for (int i = 0; i < bytes.Length(); ++i) {
    // The unsigned cast keeps bytes above 127 from becoming negative, which would break the index
    // into HEX: é is the bytes C3 A9 and comes out as "%C3%A9".
    const auto byte = static_cast<uint8_t>(bytes.CStr()[i]);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || byte == '.' || byte == '-' || byte == '_';
    if (plain) {
      RETURN_IF_ERROR(out->AppendChar(static_cast<char>(byte)));
    } else if (byte == ' ') {
      RETURN_IF_ERROR(out->AppendChar('+'));
    } else {
      const char escaped[] = {'%', HEX[byte >> 4], HEX[byte & 15], 0};
      RETURN_IF_ERROR(out->Append(escaped, 3));
    }
  }
  return STATUS_OK;
}

}  // namespace

Status WmlDeckWindow::CreateWmlContext() {
  // A repeated call keeps the existing context, and with it the variables of earlier decks.
  if (context_) return STATUS_OK;
  context_.reset(new (std::nothrow) WmlContext(this));
  return context_ ? STATUS_OK : STATUS_NO_MEMORY;
}

void WmlDeckWindow::DropContext() noexcept {
  context_.reset();
  // With the last deck forgotten, the next load counts as the first and crosses no origin.
  last_deck_ = UrlHandle();
}

// The scheme, host and port make a deck's origin; the first deck crosses
// none.
bool WmlDeckWindow::LoadCrossesOrigin() {
  const UrlHandle* url = host_->CurrentUrl();
  // The old URL is copied before last_deck_ moves on, so each call with a current URL changes what
  // the next one compares against: ask once per load and keep the answer.
  const UrlHandle last = last_deck_;
  if (url) last_deck_ = *url;
  if (last.IsEmpty() || !url) return false;
  if (last.Type() != url->Type()) return true;
  // Two file URLs count as one origin, whatever their paths.
  if (last.Type() == URL_TYPE_FILE) return false;
  return !last.SameServer(*url, 1);
}

void WmlDeckWindow::DeckParsed() noexcept {
  // Both tests matter: a card is entered only after it has begun, and a second call for the same
  // card does nothing.
  if (context_ && context_->IsCardBegun() && !context_->IsCardEntered()) context_->EnterCard();
}

void WmlDeckWindow::BeginNewContext() { host_->ClearHistoryBehind(); }

Status WmlDeckWindow::ResolveAgainstCurrent(std::u16string_view text, UrlHandle* out) {
  *out = UrlHandle();
  const UrlHandle* current = host_->CurrentUrl();
  UrlModule* urls = UrlModule::Current();
  if (!current || !urls) return STATUS_OK;
  return urls->Facade()->GetUrlRelative(out, *current, text, false);
}

// The href with its references escaped; a get sends the postfields as the
// query before the fragment, a post as a form body of its own request.
Status WmlDeckWindow::BuildGoUrl(MarkupNode* go, UrlHandle* out) {
  *out = UrlHandle();
  if (!go || !context_) return STATUS_OK;
  const uni_char* href = WmlText(go, WML_ATTRIBUTE_HREF);
  const uni_char* substituted = nullptr;
  int32_t length =
      context_->SubstituteVariables(href ? href : u"", -1, true, nullptr, &substituted);
  // The substituted text lasts only until the next SubstituteVariables call, so it is copied
  // before the fields are read. For the same reason each name below is appended before its value
  // is substituted.
  UniString target;
  RETURN_IF_ERROR(target.Set(substituted, length));

  ByteString fields;
  const uni_char* name = nullptr;
  const uni_char* value = nullptr;
  for (MarkupNode* field = WmlContext::NextTaskField(go, nullptr, false, &name, &value); field;
       field = WmlContext::NextTaskField(go, field, false, &name, &value)) {
    if (!name || !*name) continue;
    if (!fields.IsEmpty()) RETURN_IF_ERROR(fields.AppendChar('&'));
    // References are not escaped by default here, unlike in the href, because AppendFormEncoded
    // does the escaping and a value would otherwise be encoded twice.
    length = context_->SubstituteVariables(name, -1, false, nullptr, &substituted);
    RETURN_IF_ERROR(
        AppendFormEncoded(&fields, std::u16string_view(substituted, static_cast<size_t>(length))));
    RETURN_IF_ERROR(fields.AppendChar('='));
    length = context_->SubstituteVariables(value ? value : u"", -1, false, nullptr, &substituted);
    RETURN_IF_ERROR(
        AppendFormEncoded(&fields, std::u16string_view(substituted, static_cast<size_t>(length))));
  }

  const bool post = IsPost(go);
  if (!post && !fields.IsEmpty()) {
    const std::u16string_view text(target.CStr() ? target.CStr() : u"",
                                   static_cast<size_t>(target.Length()));
    // With the fields "a=x+y", "p.wml?n=1#c" becomes "p.wml?n=1&a=x+y#c", and "p.wml" becomes
    // "p.wml?a=x+y". Without a '#', substr takes the whole text.
    const size_t hash = text.find(u'#');
    const std::u16string_view before = text.substr(0, hash);
    UniString joined;
    RETURN_IF_ERROR(joined.Set(before.data(), static_cast<int>(before.size())));
    RETURN_IF_ERROR(joined.Append(before.find(u'?') == std::u16string_view::npos ? u"?" : u"&"));
    UniString query;
    RETURN_IF_ERROR(query.SetFrom8(fields.CStr()));
    RETURN_IF_ERROR(joined.Append(query.CStr()));
    if (hash != std::u16string_view::npos)
      RETURN_IF_ERROR(joined.Append(text.data() + hash, static_cast<int>(text.size() - hash)));
    RETURN_IF_ERROR(target.Set(joined.CStr(), joined.Length()));
  }
  UrlHandle resolved;
  RETURN_IF_ERROR(ResolveAgainstCurrent(target.CStr() ? target.CStr() : u"", &resolved));
  if (!post || resolved.IsEmpty()) {
    *out = resolved;
    return STATUS_OK;
  }
  // Each post is a request of its own, never shared with a get of the
  // same address.
  UrlHandle request;
  RETURN_IF_ERROR(UrlModule::Current()->Facade()->GetUrlRelative(&request, resolved, u"", true));
  if (request.IsEmpty()) return STATUS_OK;
  RETURN_IF_ERROR(
      request.SetRequestBody(std::string_view(fields.CStr(), fields.Length()), true, false));
  RETURN_IF_ERROR(request.SetIntAttribute(URL_INT_METHOD, 1));
  RETURN_IF_ERROR(
      request.SetStringAttribute(URL_STR_BODY_TYPE, "application/x-www-form-urlencoded"));
  RETURN_IF_ERROR(request.SetIntAttribute(URL_INT_NEVER_SHARE, 1));
  *out = request;
  return STATUS_OK;
}
