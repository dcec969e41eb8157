// CSS value text: how a typed declaration (StyleDecl) is written back as CSS
// for the object model, the inspector and the computed-style queries, and
// the writers of its parts (numbers with units, strings, keywords, URLs,
// colours, property names). Text is written so that it reads back to the
// same value: strings are escaped, and texts that are written bare are
// escaped or quoted unless they are plain identifiers. Every writer raises
// STATUS_NO_MEMORY when the buffer cannot grow. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

class StyleDecl;
class TextBuffer;

// Item types of SerializeCssValueItem.
enum CssItemType : int32_t {
  CSS_ITEM_HASH_NAME = 0,  // text, written after "#"
  CSS_ITEM_INTEGER = 1,    // a signed 32-bit integer
  CSS_ITEM_COLOR = 2,      // an RGB colour word
  CSS_ITEM_STRING = 4,     // text, quoted
  CSS_ITEM_KEYWORD = 5,    // a keyword id
  CSS_ITEM_URL = 6,        // text, written url("...")
  CSS_ITEM_ATTR = 7,       // text, written attr(...)
  CSS_ITEM_SKIN = 8,       // "s:" and a skin name, written -n-skin("...")
  CSS_ITEM_COUNTER = 9,    // text, written counter(...)
  CSS_ITEM_COUNTERS = 10,  // text, written counters(...)
  CSS_ITEM_RAW = 11,       // text, quoted unless a plain identifier
};

// The value of a declaration, a blank first with leading_space.
void SerializeDeclarationValue(TextBuffer* buffer, const StyleDecl* decl, bool leading_space);

// One item; the value is an integer, colour or keyword id, or for the text
// types a terminated text (null writes nothing). A blank comes first with
// leading_space when anything is written.
void SerializeCssValueItem(uintptr_t value, int32_t type, TextBuffer* buffer, bool leading_space);
inline void SerializeCssTextItem(const uni_char* text, int32_t type, TextBuffer* buffer, bool leading_space) {
  SerializeCssValueItem(reinterpret_cast<uintptr_t>(text), type, buffer, leading_space);
}

// The number rounded to two decimals, in the script engine's shortest
// text (whole numbers of 1e21 and more in full), and the unit's suffix;
// the border-width unit (277) writes thin, medium or thick.
void SerializeCssNumber(double number, uint32_t unit, TextBuffer* buffer, bool leading_space);

// The text (length units, -1 to its terminator) as a double-quoted CSS
// string: line feed and vertical tab become \a, form feed \c, carriage
// return \d, a quote \" and a backslash \\. Other control characters are
// written as hex escapes ended by a blank.
void SerializeCssString(TextBuffer* buffer, const uni_char* text, int32_t length = -1);
// The prefix, the text quoted when forced or when it is not a plain
// identifier (else as it is), and the suffix; prefix and suffix may be null.
void SerializeCssStringValue(TextBuffer* buffer, const uni_char* text, const char* prefix, const char* suffix,
                             bool force_quotes);
// The text as one identifier, with escapes where a unit would not read back
// as part of it.
void SerializeCssIdentifierText(TextBuffer* buffer, const uni_char* text);
// Whether the text reads as one identifier as it is.
bool CssIsPlainIdentifier(const uni_char* text) noexcept;

// The lower-case name (id 208 is "color") and ": ".
void SerializePropertyName(int32_t property, TextBuffer* buffer);
// The lower-case name (id 208 is "color"), terminated, into out, which holds
// CSS_PROPERTY_NAME_LONGEST + 1 units; empty for an id without a name.
void CssLowerPropertyName(int32_t property, uni_char* out) noexcept;
// "numerator/denominator".
void SerializeRatio(int32_t numerator, int32_t denominator, TextBuffer* buffer);

// "thin", "medium" or "thick" for 1, 3 and 6 (after rounding down), else
// null.
const char* CssBorderWidthKeyword(double number) noexcept;
// The properties whose integer values are colours: fill, color (and the
// internal id 208), stroke, stop-color, solid-color, flood-color,
// outline-color, viewport-fill, lighting-color, background-color, the four
// border side colours and the eight scrollbar colours.
bool CssIsColorProperty(int32_t property) noexcept;
