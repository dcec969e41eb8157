// The CSS length converter of the style code, which the tree asks when it
// turns a CSS length into pixels (MarkupNode::LengthToPixels). The style
// code stands above the tree, so app/ installs the converter at start-up.
#pragma once

#include <cstdint>

class StyleDocumentView;

// (view, number, unit code, vertical, reference length, font size) -> px:
// 256 and 259 times the font size, 260 times half of it, 257 a percentage
// of the reference length, 261 px, 262 to 266 by the view's resolution for
// the direction the vertical flag chooses; any other unit 2147483647.
using CssLengthConverter = int32_t (*)(const StyleDocumentView* view, float number, int32_t unit,
                                       bool vertical, int32_t reference_length, int32_t font_size);

// Null uninstalls.
void SetCssLengthConverter(CssLengthConverter converter) noexcept;
// 2147483647 without a converter.
int32_t CssLengthToPixels(const StyleDocumentView* view, float number, int32_t unit, bool vertical,
                          int32_t reference_length, int32_t font_size) noexcept;
