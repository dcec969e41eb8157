// The one routine that builds the sheet of a style element, a style link
// or an xml-stylesheet instruction, which the tree's hooks ask for (the
// page document's ParseStyleSheet and BuildStyleSheet reactions call it):
// the text of a style element's text children, or the loaded text handed
// in for a link, parsed into a new sheet with the element's base URL.
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/style/parser/css_parse.h"
#include "core/style/sheets/style_sheet.h"

class MarkupDocState;
class MarkupNode;

struct StyleSheetBuildRequest {
  MarkupNode* element = nullptr;
  MarkupDocState* doc_state = nullptr;  // may be null
  // A link's loaded text; for a style element (no pieces) its text
  // children are read.
  const CssTextPiece* pieces = nullptr;
  int32_t count = 0;
  bool xml = false;
  bool origin = false;
  StyleImportHost* import_host = nullptr;
  // For a sheet an @import loads at once: the importing sheet, and the
  // imported URL as the base.
  StyleSheet* importer = nullptr;
  const UrlHandle* base_url = nullptr;
};

// *out null when there was no text. A syntax error keeps the sheet with
// what parsed; STATUS_NO_MEMORY leaves *out null.
[[nodiscard]] Status CssBuildStyleSheet(const StyleSheetBuildRequest& request,
                                        Own<StyleSheet>* out) noexcept;
