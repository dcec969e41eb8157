// The colours an element's own compiled style sets, read from the items the
// cascade stores on it: what a select's option or group row shows when no
// computed style is at hand.
//
// Core thread only.
#pragma once

#include <cstdint>

class MarkupNode;

// The text colour (0x00BBGGRR) the element's items set, or -1 when they set
// none or a keyword (inherit, currentColor, transparent) in its place.
[[nodiscard]] int32_t GetPresentationColor(const MarkupNode* element) noexcept;
// The background colour, likewise.
[[nodiscard]] int32_t GetPresentationBackgroundColor(const MarkupNode* element) noexcept;
