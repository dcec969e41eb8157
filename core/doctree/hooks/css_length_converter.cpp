/*
 * Keeps one converter pointer for the whole program and forwards conversions to it; while it is
 * null, callers get the same number as for an unknown unit.
 */
#include "core/doctree/hooks/css_length_converter.h"

namespace {

CssLengthConverter installed_converter = nullptr;

}  // namespace

void SetCssLengthConverter(CssLengthConverter converter) noexcept {
  installed_converter = converter;
}

int32_t CssLengthToPixels(const StyleDocumentView* view, float number, int32_t unit, bool vertical,
                          int32_t reference_length, int32_t font_size) noexcept {
  if (!installed_converter) return 2147483647;
  return installed_converter(view, number, unit, vertical, reference_length, font_size);
}
