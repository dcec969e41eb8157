/*
 * Resets a composition to empty with its default flags, replaces its text, and hands out the one
 * highlight record, which is built on first use.
 */
#include "core/widgets/text/ime_composition.h"

void ImeComposition::Init() {
  caret_ = 0;
  clause_start_ = 0;
  clause_length_ = 0;
  text_.Free();
  show_caret = true;
  underline = true;
  last_value = 255;
}

Status ImeComposition::SetText(const uni_char* text, int32_t count) {
  text_.Free();
  if (text == nullptr || count <= 0) return STATUS_OK;
  return text_.Set(text, count);
}

CompositionHighlight* CompositionHighlight::Shared() {
  static CompositionHighlight shared;
  return &shared;
}
