/*
 * Each call lexes from the caller's cursor to the next union operator at depth zero, or to the
 * end, and reports that stretch. The cursor carries the position from one call to the next, so
 * callers repeat until STATUS_XPATH_BLOCKED or an error.
 */
#include "core/xslt/xpath/xpath_pattern_alternatives.h"

#include "core/base/status/raise.h"
#include "core/xslt/xpath/xpath_lexer.h"

Status SplitPatternAlternativesTrapped(const uni_char* text, int32_t length, int32_t* cursor,
                                       int32_t* start, int32_t* alternative_length,
                                       UniString* error_text) noexcept {
  if (*cursor >= length) return STATUS_XPATH_BLOCKED;
  // Token offsets hold 16 bits: a longer rest could not be cut exactly.
  if (length - *cursor > 0xFFFE) return STATUS_ERROR;
  XPathLexer lexer;
  lexer.Init(text + *cursor, length - *cursor);
  lexer.error_text = error_text;
  Status found = STATUS_XPATH_BLOCKED;
  const Status status = RecoveryFrame::Run([&] {
    int32_t depth = 0;
    bool any = false;
    for (;;) {
      const XPathToken& token = lexer.PeekToken().Current();
      if (token.kind == XPATH_TOKEN_END) break;
      if (token.kind == XPATH_TOKEN_PUNCTUATION && (token.Is("(") || token.Is("["))) ++depth;
      if (token.kind == XPATH_TOKEN_PUNCTUATION && (token.Is(")") || token.Is("]"))) {
        if (depth == 0) RaiseFailure(STATUS_ERROR);
        --depth;
      }
      // Token offsets count from the old cursor, so the start is stored before the cursor moves.
      // For "a|b" from 0, the operator spans 1 to 2, giving start 0, length 1, cursor 2.
      if (token.code == XPATH_CODE_UNION && depth == 0) {
        *start = *cursor;
        *alternative_length = static_cast<int32_t>(token.Start());
        *cursor += static_cast<int32_t>(token.End());
        found = STATUS_XPATH_DONE;
        return;
      }
      any = true;
      lexer.Consume();
    }
    // A rest without tokens is no alternative, so found stays STATUS_XPATH_BLOCKED.
    if (any) {
      *start = *cursor;
      *alternative_length = length - *cursor;
      found = STATUS_XPATH_DONE;
    }
    *cursor = length;
  });
  // A raise leaves the lambda before the cursor or outputs change, so the frame's status outranks
  // found.
  if (status != STATUS_OK) return status;
  return found;
}
