// Enumerated HTML attributes are stored as numbers: a keyword of the value
// maps, per element and attribute, to the stored number, and many stored
// numbers are the style system's keyword ids.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

// The style keyword ids that stored attribute values use.
enum CssKeywordId : int32_t {
  CSS_KEYWORD_JUSTIFY = 64,
  CSS_KEYWORD_LEFT = 65,
  CSS_KEYWORD_RIGHT = 66,
  CSS_KEYWORD_CENTER = 67,
  CSS_KEYWORD_TOP = 68,
  CSS_KEYWORD_BOTTOM = 69,
  CSS_KEYWORD_BASELINE = 80,
  CSS_KEYWORD_MIDDLE = 84,
  CSS_KEYWORD_TEXT_BOTTOM = 85,
  CSS_KEYWORD_DISC = 96,
  CSS_KEYWORD_CIRCLE = 97,
  CSS_KEYWORD_SQUARE = 98,
  CSS_KEYWORD_LTR = 184,
  CSS_KEYWORD_RTL = 185,
  CSS_KEYWORD_DECIMAL = 352,
  CSS_KEYWORD_LOWER_ROMAN = 353,
  CSS_KEYWORD_UPPER_ROMAN = 354,
  CSS_KEYWORD_LOWER_ALPHA = 355,
  CSS_KEYWORD_UPPER_ALPHA = 356,
  CSS_KEYWORD_LOWER_GREEK = 357,
  CSS_KEYWORD_ARMENIAN = 358,
  CSS_KEYWORD_GEORGIAN = 359,
  CSS_KEYWORD_LOWER_LATIN = 360,
  CSS_KEYWORD_UPPER_LATIN = 361,
};

// The id's name ("text-bottom"), or null for an id outside the set.
const uni_char* GetCssKeywordName(int32_t id) noexcept;
// The name of an input type code ("datetime-local"); null outside 1 to 25.
const uni_char* GetInputTypeName(int32_t code) noexcept;
// The list style of a stored list type as markup writes it ("i", "A");
// "1" for any other value.
const uni_char* GetListTypeText(int32_t value) noexcept;

// The stored number of an HTML attribute whose value is the keyword of that
// number (0 for none); 0 unless the attribute's rules give another.
int32_t MapAttributeKeyword(int32_t element_type, int32_t attribute_code, int32_t keyword) noexcept;

// HTML attributes whose numbers may be percentages, stored negated.
bool IsPercentAttribute(int32_t element_type, int32_t code) noexcept;
// HTML attributes whose text scripts read as a URL resolved against the base.
bool IsResolvedUrlAttribute(int32_t element_type, int32_t code) noexcept;
