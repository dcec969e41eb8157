/*
 * Builds the text of a CSS parse error from the message, the line number, an excerpt of the source
 * line, and dashes ending in a caret under the error.
 */
#include "core/style/parser/css_error_message.h"

#include <memory>

#include "core/base/memory/core_alloc.h"
#include "core/style/parser/style_tokenizer.h"

Status FormatCssErrorMessage(const StyleTokenizer& tokenizer, std::u16string_view text, UniString* out) {
  std::unique_ptr<uni_char, decltype(&CoreFree)> line(tokenizer.GetLineText(CSS_ERROR_EXCERPT_UNITS), CoreFree);
  if (!line) return STATUS_NO_MEMORY;
  for (uni_char* c = line.get(); *c; ++c) {
    // One column per tab keeps the caret aligned.
    if (*c == '\t') *c = ' ';
  }
  // With the line starting at 100 and the source at 105, five dashes put the caret under the sixth
  // unit.
  int32_t dashes = tokenizer.Source()->Offset() - tokenizer.LineStart();
  if (dashes > CSS_ERROR_EXCERPT_UNITS) dashes = CSS_ERROR_EXCERPT_UNITS;
  if (dashes < 0) dashes = 0;
  RETURN_IF_ERROR(out->Append(text.data(), static_cast<int>(text.size())));
  RETURN_IF_ERROR(out->AppendFormat(u"\n\nLine %d:\n  ", tokenizer.Line()));
  RETURN_IF_ERROR(out->Append(line.get()));
  RETURN_IF_ERROR(out->Append8("\n  "));
  for (int32_t i = 0; i < dashes; ++i) RETURN_IF_ERROR(out->AppendChar('-'));
  return out->AppendChar('^');
}
