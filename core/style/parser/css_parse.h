// The ways the rest of the system has CSS text parsed: a whole style sheet,
// a fragment for the object model, a style attribute and the value of one
// property. Each parses inside its own recovery frame and answers the
// status: STATUS_NO_MEMORY, STATUS_CSS_PARSE_ERROR after a syntax error
// (what was built before stays), a failed target step's status, or OK.
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/style/parser/style_parse_target.h"

class MarkupDocState;
class UrlHandle;

// One piece of a sheet's text; pieces are read in place, not copied.
struct CssTextPiece {
  const uni_char* text;
  int32_t length;
};

[[nodiscard]] Status CssParseStyleSheet(StyleParseTarget* sheet, const UrlHandle& base_url,
                                        MarkupDocState* doc_state, const CssTextPiece* pieces, int32_t count);

// start_code is one of CSS_START_RULE .. CSS_START_MEDIA_QUERY; the rule
// position is the rule replaced, or the one a new rule goes before (null
// appends); the parent rule is the @media rule around it.
[[nodiscard]] Status CssParseText(StyleParseTarget* sheet, const UrlHandle& base_url, MarkupDocState* doc_state,
                                  StyleHandle rule_position, StyleHandle parent_rule, bool replace,
                                  int32_t start_code, const uni_char* text, int32_t length);

// The declarations of a style attribute, overridden ones removed; the
// caller holds one reference. Null when there were none or memory ran out.
StyleHandle CssParseStyleAttribute(StyleParseTarget* target, const uni_char* text, int32_t length,
                                   const UrlHandle& base_url, MarkupDocState* doc_state, Status* status);

// The declarations of one property's value, parsed in quirks mode.
StyleHandle CssParsePropertyValue(StyleParseTarget* target, int16_t property, const uni_char* text,
                                  int32_t length, const UrlHandle& base_url, MarkupDocState* doc_state,
                                  Status* status);
