/*
 * Forwards the terms of a declaration to a single file-level function pointer set through
 * SetStyleValueParser; while that pointer is null, each call returns 1 and leaves the list
 * untouched.
 */
#include "core/style/sheets/style_value_parser.h"

namespace {

StyleValueParser g_value_parser = nullptr;

}  // namespace

void SetStyleValueParser(StyleValueParser parser) noexcept { g_value_parser = parser; }

int32_t CssParseValueIntoList(StyleDeclList* list, int32_t property, bool important, bool origin,
                              const CssValueTerm* terms, int32_t count,
                              const StyleSourceBuffer& source) noexcept {
  return g_value_parser ? g_value_parser(list, property, important, origin, terms, count, source)
                        : 1;
}
