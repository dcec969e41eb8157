/*
 * Turns the text of an element, or text pieces the caller hands in, into a parsed StyleSheet.
 * Without handed-in pieces, the element's text children are gathered into an owning list and then
 * copied into one contiguous array for the parser. The new sheet gets its settings and base URL
 * before CssParseStyleSheet runs on it. Ownership passes to the caller only at the very end, so
 * each earlier return leaves the output null.
 */
#include "core/style/sheets/style_sheet_builder.h"

#include "core/base/containers/ptr_vector.h"
#include "core/doctree/attributes/attr_values.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/doctree/parse/markup_doc_state.h"

namespace {

Status AddTextPiece(const MarkupNode* node, PtrVector<CssTextPiece>* pieces) {
  const TextNodeText* text = node->GetTextRecord();
  if (!text || !text->text || text->Length() == 0) return STATUS_OK;
  Own<CssTextPiece> piece = MakeOwn<CssTextPiece>(CssTextPiece{text->text, text->Length()});
  if (!piece) return STATUS_NO_MEMORY;
  // The piece stays owned here until Add succeeds, so a failed Add still frees it.
  RETURN_IF_ERROR(pieces->Add(piece.get()));
  piece.release();
  return STATUS_OK;
}

// The text children in document order, one piece each. Text that arrived in
// several chunks sits in a text group, whose records are its own children.
Status CollectTextPieces(const MarkupNode* element, PtrVector<CssTextPiece>* pieces) {
  for (const MarkupNode* child = element->FirstChildNode(); child;
       child = child->NextSiblingNode()) {
    if (child->Type() != NODE_TYPE_TEXT_GROUP) {
      RETURN_IF_ERROR(AddTextPiece(child, pieces));
      continue;
    }
    for (const MarkupNode* part = child->FirstChildNode(); part; part = part->NextSiblingNode())
      RETURN_IF_ERROR(AddTextPiece(part, pieces));
  }
  return STATUS_OK;
}

}  // namespace

Status CssBuildStyleSheet(const StyleSheetBuildRequest& request, Own<StyleSheet>* out) noexcept {
  out->reset();
  MarkupNode* element = request.element;
  PtrVector<CssTextPiece> owned;
  const CssTextPiece* pieces = request.pieces;
  int32_t count = request.count;
  if (!pieces && element) {
    const Status collected = CollectTextPieces(element, &owned);
    if (!collected.IsOk()) {
      // Cleanup is not declared yet at this point, so the pieces gathered before the failure are
      // freed by hand.
      for (CssTextPiece* piece : owned) delete piece;
      return collected;
    }
  }
  // Declared before joined and sheet and therefore destroyed after them, so the collected pieces
  // live until parsing is over.
  struct Cleanup {
    PtrVector<CssTextPiece>* list;
    ~Cleanup() {
      for (CssTextPiece* piece : *list) delete piece;
    }
  } cleanup{&owned};
  Own<CssTextPiece[]> joined;
  if (!pieces) {
    count = owned.GetCount();
    // An element without text, or no element at all, is a success without a sheet.
    if (count == 0) return STATUS_OK;
    joined = MakeOwnArray<CssTextPiece>(static_cast<size_t>(count));
    if (!joined) return STATUS_NO_MEMORY;
    for (int32_t i = 0; i < count; ++i) joined[i] = *owned.Get(i);
    pieces = joined.get();
  }
  if (count == 0) return STATUS_OK;
  Own<StyleSheet> sheet = MakeOwn<StyleSheet>(element, request.origin);
  if (!sheet) return STATUS_NO_MEMORY;
  sheet->SetXml(request.xml);
  sheet->SetImportHost(request.import_host);
  sheet->SetImporter(request.importer);
  // A link's sheet resolves against its own URL, a style element's against
  // the document's base.
  UrlHandle base;
  if (request.base_url) {
    base = *request.base_url;
  } else if (element && element->Type() == HTML_ELEMENT_LINK) {
    // A link whose href does not resolve keeps the default-constructed base; it does not fall back
    // to the document's.
    if (const UrlHandle* href =
            element->GetResolvedUrlAttribute(HTML_ATTRIBUTE_HREF, 0, false, request.doc_state))
      base = *href;
  } else if (request.doc_state) {
    base = request.doc_state->GetBaseUrl();
  }
  RETURN_IF_ERROR(sheet->SetBaseUrl(&base));
  const Status parsed = CssParseStyleSheet(sheet.get(), base, request.doc_state, pieces, count);
  if (parsed == STATUS_NO_MEMORY) return parsed;
  *out = std::move(sheet);
  return STATUS_OK;
}
