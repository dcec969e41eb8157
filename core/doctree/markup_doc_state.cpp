/*
 * Records a document's charset and gives URL cleaning the settings it reads. Setting a charset
 * copies the name, derives the script family from the copy and may clear a flag in the
 * environment. Filling the URL settings later combines the stored charset with the document's URL
 * and with a preference looked up at that moment, not kept here.
 */
#include "core/doctree/markup_doc_state.h"

#include <cstring>

#include "core/doctree/markup_environment.h"
#include "core/doctree/text/attribute_url.h"
#include "core/base/encoding/url_unescape.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_module.h"
#include "core/prefs/pref_store.h"
#include "core/url/content_codes.h"
#include "core/url/url_attributes.h"

MarkupDocStateOwner::~MarkupDocStateOwner() = default;

Status MarkupDocState::SetCharacterSet(std::string_view name) {
  Own<char[]> copy = MakeOwnArray<char>(name.size() + 1);
  if (!copy) {
    out_of_memory_ = true;
    return STATUS_NO_MEMORY;
  }
  // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!name.empty()) memcpy(copy.get(), name.data(), name.size());
  copy[name.size()] = 0;
  // The old text ends here, and with it any pointer taken from CharacterSet(). A failed allocation
  // has returned before this, leaving the old charset in place.
  charset_ = std::move(copy);
  SetScriptFamily(charset_.get());
  if (name == "iso-8859-8" && environment_) environment_->ClearPageLayoutFlag();
  return STATUS_OK;
}

void MarkupDocState::SetScriptFamily(const char* charset) noexcept {
  // The classifier's "other" is the family a charset without one gets.
  ::ScriptFamily family = CharsetToScriptFamily(charset);
  // A charset classified as "other" keeps the family set before it.
  if (family != SCRIPT_FAMILY_OTHER) script_family_ = family;
}

namespace {

// The network group's "UTF8 Escape URLs".
constexpr int32_t NETWORK_UTF8_ESCAPE_URLS = 38;

// The preference for the URL's host; the core-wide flag without a
// preference store.
bool EscapesAsUtf8(const UrlHandle& url) noexcept {
  PrefModule* prefs = PrefModule::Current();
  PrefGroup* network = prefs && prefs->Store() ? prefs->Store()->Group(PREF_GROUP_NETWORK) : nullptr;
  if (!network) return Utf8EscapeUrls();
  UniString host;
  // An empty URL skips the host copy and asks with a null host.
  if (!url.IsEmpty() && url.CopyUniStringAttribute(URL_USTR_HOST, &host) != STATUS_OK)
    return Utf8EscapeUrls();
  return network->GetInt(NETWORK_UTF8_ESCAPE_URLS, host.Length() ? host.CStr() : nullptr) != 0;
}

}  // namespace

void MarkupDocState::FillAttributeUrlDocument(AttributeUrlDocument* document) const noexcept {
  const UrlHandle& url = GetDocumentUrl();
  document->charset = charset_ ? charset_.get() : "UTF-8";
  document->url_is_file = url.Type() == URL_TYPE_FILE;
  document->utf8_escape_urls = EscapesAsUtf8(url);
}
