#include "core/doctree/markup_doc_state.h"

#include <cstring>

#include "core/doctree/markup_environment.h"
#include "core/doctree/text/attribute_url.h"
#include "core/url/content_codes.h"

MarkupDocStateOwner::~MarkupDocStateOwner() = default;

Status MarkupDocState::SetCharacterSet(std::string_view name) {
  Own<char[]> copy = MakeOwnArray<char>(name.size() + 1);
  if (!copy) {
    out_of_memory_ = true;
    return STATUS_NO_MEMORY;
  }
  if (!name.empty()) memcpy(copy.get(), name.data(), name.size());
  copy[name.size()] = 0;
  charset_ = std::move(copy);
  SetScriptFamily(charset_.get());
  if (name == "iso-8859-8" && environment_) environment_->ClearPageLayoutFlag();
  return STATUS_OK;
}

void MarkupDocState::SetScriptFamily(const char* charset) noexcept {
  // The classifier's "other" is the family a charset without one gets.
  ::ScriptFamily family = CharsetToScriptFamily(charset);
  if (family != SCRIPT_FAMILY_OTHER) script_family_ = family;
}

void MarkupDocState::FillAttributeUrlDocument(AttributeUrlDocument* document) const noexcept {
  document->charset = charset_ ? charset_.get() : "UTF-8";
  document->url_is_file = GetDocumentUrl().Type() == URL_TYPE_FILE;
}
