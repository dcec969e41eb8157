/*
 * Wraps the caller's text in a source buffer on the stack and runs one StyleSheetParser over it.
 * RunParse is the common path: the setup callback gives the parser its start code, property or
 * target rule, then Parse runs in a recovery frame that turns a raise into a Status. Rules go
 * straight into the target, while a declaration list is taken from the parser before its
 * destructor would release it. Segments are allocated before they are added, and the text must
 * stay in place until the call returns.
 */
#include "core/style/parser/css_parse.h"

#include "core/base/status/raise.h"
#include "core/doctree/parse/markup_doc_state.h"
#include "core/style/names/css_token_codes.h"
#include "core/style/parser/style_sheet_parser.h"
#include "core/style/parser/style_source_buffer.h"

namespace {

// Parses the buffer with the parser set up by setup; the declarations it
// built are handed out when wanted (and not out of memory).
template <class Setup>
Status RunParse(StyleParseTarget* target, StyleSourceBuffer* source, const UrlHandle& base_url,
                MarkupDocState* doc_state, Setup setup, StyleHandle* declarations) {
  StyleSheetParser parser(target, source, base_url, doc_state);
  // Setup comes first because Parse runs the grammar to its end.
  setup(parser);
  const Status status = RecoveryFrame::Run([&] { parser.Parse(); });
  // A syntax error still hands out the declarations built before it; after STATUS_NO_MEMORY the
  // caller's null stays.
  if (declarations && status != STATUS_NO_MEMORY) {
    *declarations = parser.TakeDeclarationList();
    if (*declarations) target->RemoveOverridden(*declarations);
  }
  return status;
}

StyleHandle ParseDeclarations(StyleParseTarget* target, int32_t start_code, int16_t property, const uni_char* text,
                              int32_t length, const UrlHandle& base_url, MarkupDocState* doc_state,
                              Status* status) {
  StyleSourceBuffer source;
  if (!source.AllocSegments(1)) {
    *status = STATUS_NO_MEMORY;
    return nullptr;
  }
  source.AddSegment(text, length);
  StyleHandle declarations = nullptr;
  *status = RunParse(
      target, &source, base_url, doc_state,
      [&](StyleSheetParser& parser) {
        parser.SetStartCode(start_code);
        parser.SetPropertyId(property);
      },
      &declarations);
  return declarations;
}

}  // namespace

Status CssParseStyleSheet(StyleParseTarget* sheet, const UrlHandle& base_url, MarkupDocState* doc_state,
                          const CssTextPiece* pieces, int32_t count) {
  StyleSourceBuffer source;
  // An empty sheet needs no segments and is still parsed.
  if (count > 0 && !source.AllocSegments(count)) return STATUS_NO_MEMORY;
  for (int32_t i = 0; i < count; ++i) source.AddSegment(pieces[i].text, pieces[i].length);
  // No list is asked for, since a sheet's declarations belong to its rules.
  return RunParse(sheet, &source, base_url, doc_state, [](StyleSheetParser&) {}, nullptr);
}

Status CssParseText(StyleParseTarget* sheet, const UrlHandle& base_url, MarkupDocState* doc_state,
                    StyleHandle rule_position, StyleHandle parent_rule, bool replace, int32_t start_code,
                    const uni_char* text, int32_t length) {
  StyleSourceBuffer source;
  if (!source.AllocSegments(1)) return STATUS_NO_MEMORY;
  source.AddSegment(text, length);
  return RunParse(
      sheet, &source, base_url, doc_state,
      [&](StyleSheetParser& parser) {
        parser.SetStartCode(start_code);
        parser.SetTargetRule(rule_position, parent_rule, replace);
      },
      nullptr);
}

StyleHandle CssParseStyleAttribute(StyleParseTarget* target, const uni_char* text, int32_t length,
                                   const UrlHandle& base_url, MarkupDocState* doc_state, Status* status) {
  // Without a document state the quirks start code is chosen.
  const bool strict = doc_state && doc_state->StandardsMode();
  // Property -1 stands for a whole attribute; error messages use it to tell an attribute from a
  // single property.
  return ParseDeclarations(target, strict ? CSS_START_STYLE_ATTR_STRICT : CSS_START_STYLE_ATTR_QUIRKS, -1, text,
                           length, base_url, doc_state, status);
}

StyleHandle CssParsePropertyValue(StyleParseTarget* target, int16_t property, const uni_char* text,
                                  int32_t length, const UrlHandle& base_url, MarkupDocState* doc_state,
                                  Status* status) {
  // Read before the override below, which would hide the mode to be restored.
  const bool strict = doc_state && doc_state->StandardsMode();
  if (doc_state) doc_state->ApplyCompatOverride(false);
  StyleHandle declarations =
      ParseDeclarations(target, CSS_START_PROPERTY_VALUE, property, text, length, base_url, doc_state, status);
  // Restored on every path, out of memory included: the document's mode
  // must not change because one value was parsed.
  if (doc_state) doc_state->SetStandardsMode(strict);
  return declarations;
}
