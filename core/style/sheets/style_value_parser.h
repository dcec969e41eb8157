// The declaration step of sheets: the property value parser that turns the
// terms of one declaration into typed declarations appended to a list. The
// value parser is installed at start-up (it lives beside the property
// tables); without one every value reads as invalid.
#pragma once

#include <cstdint>

#include "core/style/parser/css_value_term.h"

class StyleDeclList;
class StyleSourceBuffer;

// 0 declarations added, 1 an invalid value (nothing added), 2 out of
// memory (nothing added). origin goes into the declarations' origin bit.
using StyleValueParser = int32_t (*)(StyleDeclList* list, int32_t property, bool important,
                                     bool origin, const CssValueTerm* terms, int32_t count,
                                     const StyleSourceBuffer& source);

// Null removes.
void SetStyleValueParser(StyleValueParser parser) noexcept;
int32_t CssParseValueIntoList(StyleDeclList* list, int32_t property, bool important, bool origin,
                              const CssValueTerm* terms, int32_t count,
                              const StyleSourceBuffer& source) noexcept;
