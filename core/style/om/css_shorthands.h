// The shorthand properties the style objects put together from their
// longhands, with the way each writes its value, and the longhand values
// that count as initial (and so are left out of a shorthand's text).
#pragma once

#include <cstdint>

class StyleDecl;

// How a shorthand's value is written.
inline constexpr int32_t CSS_SHORTHAND_LIST = 1;
inline constexpr int32_t CSS_SHORTHAND_BORDER = 2;
inline constexpr int32_t CSS_SHORTHAND_FONT = 3;
inline constexpr int32_t CSS_SHORTHAND_BOX = 4;
inline constexpr int32_t CSS_SHORTHAND_OVERFLOW = 5;

// The most longhands a shorthand has (border's twelve).
inline constexpr int32_t CSS_SHORTHAND_MAX_PARTS = 12;

bool CssIsShorthand(int32_t property) noexcept;
// The longhand ids in order, their count and the kind; count 0 and kind
// -1 for any other id. Answers the property.
int32_t CssGetShorthandParts(int32_t property, const int32_t** ids, int32_t* count,
                             int32_t* kind) noexcept;
bool CssIsInitialValue(const StyleDecl* decl) noexcept;
