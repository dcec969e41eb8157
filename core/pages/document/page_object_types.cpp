#include "core/pages/document/page_object_types.h"

#include <string>

#include "core/base/strings/uni_cstring.h"
#include "core/doctree/document/markup_document.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/pages/document/page_document.h"
#include "core/pages/mime/mime_handler_list.h"
#include "core/pages/mime/mime_handler_module.h"
#include "core/url/resource/url_handle.h"

namespace {

// The list's handler of the type, or null.
MimeHandler* HandlerOf(std::u16string_view mime_type) {
  MimeHandlerList* list = MimeHandlerModule::Current();
  if (!list) return nullptr;
  // Types are ASCII header values; any other character names no handler.
  std::string narrow;
  for (char16_t c : mime_type) {
    if (c == 0 || c > 0x7E) return nullptr;
    narrow.push_back(static_cast<char>(c));
  }
  MimeHandler* handler = nullptr;
  if (list->FindByMimeType(narrow, &handler) == STATUS_NO_MEMORY) return nullptr;
  return handler;
}

}  // namespace

int32_t PageObjectTypes::HandlerContentCode(std::u16string_view mime_type) {
  MimeHandler* handler = HandlerOf(mime_type);
  return handler ? handler->content_code : -1;
}

bool PageObjectTypes::IsPluginType(std::u16string_view mime_type) {
  MimeHandler* handler = HandlerOf(mime_type);
  if (!handler || handler->action != MIME_ACTION_APPLICATION) return false;
  // An application the user chose opens the data outside the page: only a
  // plug-in registered for the type shows it in one.
  const uni_char* chosen = handler->handler.file_path.CStr();
  if (!chosen || !*chosen) return false;
  for (const MimePluginEntry* entry : handler->plugins) {
    const uni_char* path = entry->file_path.CStr();
    if (path && UniStrCompareNoCase(path, chosen) == 0) return true;
  }
  return false;
}

int32_t PageObjectTypes::Resolve(MarkupNode* element, bool may_wait, int32_t* kind) {
  MarkupDocument* document = page_->GetMarkupDocument();
  MarkupDocState* state = document ? document->State() : nullptr;
  const UrlHandle* data = element->GetResolvedUrlAttribute(HTML_ATTRIBUTE_DATA, 0, false, state);
  if (!data && element->HasAttribute(HTML_ATTRIBUTE_DATA, 0, false))
    return STATUS_NO_MEMORY.Value();
  const UrlHandle none;
  return element->ResolveObjectType(data ? *data : none, kind, may_wait, this);
}
