/*
 * Turns a URL or local file into a parsed style sheet held by a detached link element. The file
 * path becomes a URL, the URL becomes a link's href, and the link is loaded: its bytes are
 * appended as text children, parsed, and the sheet is stored back on the link as a private
 * attribute. GetLinkedStyleSheet later reads that attribute. The sheet therefore lives as long as
 * its element, and callers keep the element to keep the sheet.
 */
#include "core/display/sheets/linked_style_sheet.h"

#include <cstring>
#include <string>

#include "core/base/memory/doc_memory_budget.h"
#include "core/base/memory/own.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/uni_string.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/attributes/attr_value_object.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/file/core_file.h"
#include "core/style/sheets/style_sheet_builder.h"
#include "core/url/resource/content_codes.h"
#include "core/url/resource/url_attributes.h"
#include "core/url/resource/url_handle.h"
#include "core/url/resource/url_reader.h"
#include "core/url/resource/url_resource.h"
#include "core/url/service/url_module.h"
#include "core/xml/xml_ns_registry.h"

namespace {

// What the budget is charged for a link element.
constexpr int32_t LINK_ELEMENT_BYTES = 48;
// The load had no data at hand.
const Status STATUS_NOT_LOADED{-7};

// The parsed sheet, owned by its element.
class HeldStyleSheet : public ElementObject {
 public:
  explicit HeldStyleSheet(Own<StyleSheet> held) : sheet(std::move(held)) {}
  Own<StyleSheet> sheet;
};

// An empty first handle matches nothing, so two empty URLs do not count as the same record.
bool SameRecord(const UrlHandle& a, const UrlHandle& b) {
  return !a.IsEmpty() && a.GetIntAttribute(URL_INT_ID) == b.GetIntAttribute(URL_INT_ID);
}

// The bytes as UTF-16 text children of the link.
Status AppendText(MarkupNode* link, const uint8_t* bytes, size_t count) {
  // Whole UTF-16 units only: 6 bytes make 3 units, and an odd last byte would be dropped.
  const size_t length = count / 2;
  Own<uni_char[]> text = MakeOwnArray<uni_char>(length);
  if (!text) return STATUS_NO_MEMORY;
  std::memcpy(text.get(), bytes, length * 2);
  MarkupNode* node =
      MarkupNode::CreateTextNode(nullptr, text.get(), int32_t(length), false, false, false);
  if (!node) return STATUS_NO_MEMORY;
  node->SetOrigin(NODE_ORIGIN_SYSTEM_LINK);
  node->AppendTo(link);
  return STATUS_OK;
}

}  // namespace

// The budget is charged before the element is made, so both failure paths give the 48 bytes back.
// Running out of memory for the element raises, while a failed href returns null.
MarkupNode* CreateStyleSheetLink(const uni_char* url_text) {
  DocMemoryBudget::IncreaseUsed(LINK_ELEMENT_BYTES, false);
  MarkupNode* link = MarkupNode::Create();
  if (!link) {
    DocMemoryBudget::DecreaseUsed(LINK_ELEMENT_BYTES);
    RaiseFailure(STATUS_NO_MEMORY);
  }
  link->SetType(HTML_ELEMENT_LINK);
  link->SetNamespaceIndex(XML_NS_INDEX_HTML);
  link->SetOrigin(NODE_ORIGIN_SYSTEM_LINK);
  Own<UrlAttrValue> href;
  if (UrlAttrValue::Create(url_text, &href) != STATUS_OK ||
      link->SetAttribute(HTML_ATTRIBUTE_HREF, ATTR_URL_TEXT,
                         reinterpret_cast<uintptr_t>(href.get()), true, 0, false, false, false,
                         true, false) < 0) {
    MarkupNode::DeleteSubtree(link);
    DocMemoryBudget::DecreaseUsed(LINK_ELEMENT_BYTES);
    return nullptr;
  }
  // The element holds the value once SetAttribute has succeeded. Until then href still owns it, so
  // a failure frees it.
  href.release();
  return link;
}

// STATUS_OK does not promise a sheet: several early exits return it with nothing attached, and
// GetLinkedStyleSheet then answers null.
Status LoadLinkedStyleSheet(MarkupDocState* document, MarkupNode* link, bool user_sheet) {
  const UrlHandle* href = link->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, document);
  if (!href || href->IsEmpty()) return STATUS_OK;
  const UrlHandle url = *href;
  MessageRouter* router = g_core.MainRouter();
  int started = 0;
  RETURN_IF_ERROR(url.StartLoad(router, UrlHandle(), &started));
  // Nothing waits here: data that is not complete straight after StartLoad counts as absent, and
  // the load is aborted.
  if (url.GetIntAttribute(URL_INT_LOAD_STATE) != URL_LOAD_STATE_LOADED) {
    url.AbortLoad(router);
    return STATUS_NOT_LOADED;
  }
  // After a redirect the checks and the read below use the final URL, so a sheet reached by
  // another address is still recognised as its own ancestor.
  const UrlHandle moved = url.GetUrlAttribute(URL_URL_REDIRECT, true);
  UrlHandle target = moved.IsEmpty() ? url : moved;
  // A sheet whose link lies inside a sheet of the same URL imports itself.
  for (MarkupNode* above = link->ParentNode(); above; above = above->ParentNode()) {
    const UrlHandle* theirs =
        above->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, document);
    if (theirs && SameRecord(*theirs, target)) return STATUS_OK;
  }
  if (target.GetIntAttribute(URL_INT_CONTENT_CODE) != CONTENT_CSS) {
    if (document && SameRecord(document->GetDocumentUrl(), target)) return STATUS_OK;
    // A local file is a style sheet because a link names it so.
    RETURN_IF_ERROR(target.SetStringAttribute(URL_STR_MIME_TYPE, "text/css"));
  }
  Own<UrlReader> reader;
  RETURN_IF_ERROR(target.GetReader(router, true, false, true, nullptr, CONTENT_CSS, 0, &reader));
  if (reader) {
    for (;;) {
      bool more = false;
      const size_t held = reader->FetchMore(&more);
      // A single leftover byte cannot form a UTF-16 unit, so it ends the loop just as empty data
      // does.
      if (held <= 1) break;
      // Caps the piece and clears its lowest bit. With 7 bytes held, 6 are taken and the remaining
      // one stops the next pass; with 70000 held, 65470 are taken first.
      const size_t piece =
          (held < size_t(LINKED_SHEET_PIECE_BYTES) ? held : size_t(LINKED_SHEET_PIECE_BYTES)) &
          ~size_t{1};
      RETURN_IF_ERROR(AppendText(link, reader->Data(), piece));
      reader->Discard(piece);
    }
  }
  reader.reset();
  StyleSheetBuildRequest request;
  request.element = link;
  request.doc_state = document;
  request.origin = user_sheet;
  Own<StyleSheet> sheet;
  RETURN_IF_ERROR(CssBuildStyleSheet(request, &sheet));
  // The builder can succeed without producing a sheet, in which case the link stays without one.
  if (!sheet) return STATUS_OK;
  Own<HeldStyleSheet> held = MakeOwn<HeldStyleSheet>(std::move(sheet));
  if (!held) return STATUS_NO_MEMORY;
  // The pointer is converted to ElementObject* before it becomes an integer, because
  // GetLinkedStyleSheet casts the integer back to exactly that type.
  if (link->SetAttribute(ATTR_PRIVATE_OBJECT, ATTR_OBJECT,
                         reinterpret_cast<uintptr_t>(static_cast<ElementObject*>(held.get())), true,
                         ATTR_GROUP_MARKUP, true, false, false, true, false) < 0) {
    return STATUS_NO_MEMORY;
  }
  // Released only after the attribute was set; on the failure path above, held still frees the
  // sheet.
  held.release();
  return STATUS_OK;
}

StyleSheet* GetLinkedStyleSheet(const MarkupNode* link) {
  if (!link) return nullptr;
  const uintptr_t value =
      link->GetAttribute(ATTR_PRIVATE_OBJECT, ATTR_OBJECT, 0, ATTR_GROUP_MARKUP, true);
  if (!value) return nullptr;
  // The dynamic cast yields null for an element object of another kind. The sheet returned stays
  // the element's property.
  auto* held = dynamic_cast<HeldStyleSheet*>(reinterpret_cast<ElementObject*>(value));
  return held ? held->sheet.get() : nullptr;
}

MarkupNode* LoadStyleSheetFromFile(const CoreFile& file, bool user_sheet) {
  if (!file.Exists()) return nullptr;
  UniString typed;
  RaiseIfError(typed.Set(u"file://"));
  RaiseIfError(typed.Append(file.GetFullPath()));
  UniString url_text;
  UrlModule* module = UrlModule::Current();
  UrlFacade* urls = module ? module->Facade() : nullptr;
  const std::u16string_view view(typed.CStr(), size_t(typed.Length()));
  if (!urls || !urls->NormalizeTypedAddressOrRaise(view, &url_text, 0)) {
    RaiseIfError(url_text.Set(typed.CStr()));
  }
  MarkupNode* link = CreateStyleSheetLink(url_text.CStr());
  if (!link) return nullptr;
  const Status status = LoadLinkedStyleSheet(nullptr, link, user_sheet);
  // The half-loaded link is deleted on any failure. Only memory exhaustion is raised; other
  // failures look like a missing file to the caller.
  if (status != STATUS_OK) {
    MarkupNode::DeleteSubtree(link);
    if (status == STATUS_NO_MEMORY) RaiseFailure(status);
    return nullptr;
  }
  return link;
}
