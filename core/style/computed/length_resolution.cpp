/*
 * Converts CSS numbers with units into whole pixels. ResolveLength does the arithmetic, and the
 * other converters prepare its arguments from style items, declaration lists or the tree, then
 * clamp or replace its result. Callers that pass out_unit skip the conversion and get the
 * specified number with its unit.
 */
#include "core/style/computed/length_resolution.h"

#include <cmath>

#include "core/base/format/rounding.h"
#include "core/style/computed/style_document_view.h"
#include "core/style/computed/style_value_list.h"
#include "core/style/parser/css_value_term.h"

namespace {

// One below the unknown-unit answer, so a huge length can never equal it.
constexpr int32_t LARGEST_LENGTH = LENGTH_UNKNOWN_UNIT - 1;

int32_t Saturate(int32_t px) noexcept { return px > LARGEST_LENGTH ? LARGEST_LENGTH : px; }

// Drops the fraction toward zero. The range is tested before the cast, since casting NaN or an
// out-of-range number is undefined; the tests use double because float cannot hold the limit
// exactly.
int32_t TruncateSaturated(double x) noexcept {
  if (std::isnan(x)) return 0;
  if (x >= double(LARGEST_LENGTH)) return LARGEST_LENGTH;
  if (x <= double(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(x);
}

int32_t Rounded(float x) noexcept { return Saturate(RoundHalfUp(double(x))); }

int32_t Clamp(int32_t r, int32_t minimum, int32_t maximum) noexcept {
  if (r < minimum) return minimum;
  if (r > maximum) return maximum;
  return r;
}

int32_t Resolution(const StyleDocumentView* view, bool horizontal) noexcept {
  if (!view) return LENGTH_DEFAULT_RESOLUTION;
  return horizontal ? view->GetHorizontalResolution() : view->GetVerticalResolution();
}

}  // namespace

int32_t ResolveLength(const StyleDocumentView* view, float value, int32_t unit, bool horizontal,
                      int32_t percentage_base, int32_t font_size) noexcept {
  const float size = float(font_size);
  switch (unit) {
    // A bare number is a multiple of the font size, just like em: 1.5 at size 13 is 19.5 and
    // rounds to 20.
    case CSS_VALUE_NUMBER:
    case CSS_VALUE_EMS:
      return Rounded(value * size);
    // Percentages, ex and px are truncated, unlike em and the physical units: 50% of 25 gives 12,
    // and 1ex at size 13 gives 6.
    case CSS_VALUE_PERCENTAGE:
      return TruncateSaturated(double(value * float(percentage_base)) * 0.01);
    case CSS_VALUE_EXS:
      return TruncateSaturated(value * size * 0.5f);
    case CSS_VALUE_PX:
      return TruncateSaturated(value);
    case CSS_VALUE_CM:
    case CSS_VALUE_MM:
    case CSS_VALUE_IN:
    case CSS_VALUE_PT:
    case CSS_VALUE_PC: {
      // Physical units depend on the device resolution along the given axis. At 96 dots per inch,
      // 10pt is 13.33 and gives 13, and 1pc, which is 12pt, gives 16.
      const float dpi = float(Resolution(view, horizontal));
      switch (unit) {
        case CSS_VALUE_CM:
          return Rounded(dpi * value * 0.3937008f);
        case CSS_VALUE_MM:
          return Rounded(dpi * value * 0.03937008f);
        case CSS_VALUE_IN:
          return Rounded(dpi * value);
        case CSS_VALUE_PT:
          return Rounded(dpi * value * (1.0f / 72.0f));
        default:
          return Rounded(dpi * value * 12.0f * (1.0f / 72.0f));
      }
    }
    default:
      return LENGTH_UNKNOWN_UNIT;
  }
}

int32_t DeclarationUnitOfItemUnit(int32_t item_unit, bool keep_units) noexcept {
  switch (item_unit) {
    case 0:
      return CSS_VALUE_NUMBER;
    case 1:
      return CSS_VALUE_EMS;
    case 2:
      return CSS_VALUE_PX;
    case 3:
      return CSS_VALUE_EXS;
    case 4:
      return CSS_VALUE_CM;
    case 5:
      return CSS_VALUE_MM;
    case 6:
      return CSS_VALUE_IN;
    case 7:
      return CSS_VALUE_PT;
    case 8:
      return CSS_VALUE_PC;
    case 10:
      // Item unit 10 is reported as a keyword to callers that keep units, but measured as pixels
      // for the rest. Codes without a case of their own count as percentages.
      return keep_units ? CSS_VALUE_IDENT : CSS_VALUE_PX;
    default:
      return CSS_VALUE_PERCENTAGE;
  }
}

int32_t ResolveStyleLength(int32_t item_unit, int32_t value, bool percentage, bool hundredths,
                           int32_t font_size, int32_t percentage_base, bool horizontal,
                           int32_t minimum, int32_t maximum, const StyleDocumentView* view,
                           uint16_t* out_unit) noexcept {
  // Zero needs no unit, so it returns before the limits apply. A caller with out_unit goes on,
  // because the unit must still be written.
  if (value == 0 && !out_unit) return 0;
  const int32_t unit =
      percentage ? CSS_VALUE_PERCENTAGE : DeclarationUnitOfItemUnit(item_unit, out_unit != nullptr);
  // Pixels stay in integers, since a float loses exactness above 16777216. 1250 hundredths give
  // 12.
  if (item_unit == 2 && !percentage && !out_unit) {
    return Clamp(hundredths ? value / 100 : value, minimum, maximum);
  }
  float number = float(value);
  if (hundredths) number *= 0.01f;
  // The specified number is neither converted nor clamped, and its fraction is dropped: 250
  // hundredths of an em return 2 with the em unit.
  if (out_unit) {
    *out_unit = static_cast<uint16_t>(unit);
    return TruncateSaturated(number);
  }
  const int32_t r = ResolveLength(view, number, unit, horizontal, percentage_base, font_size);
  if (r == LENGTH_UNKNOWN_UNIT) return maximum;
  return Clamp(r, minimum, maximum);
}

int32_t ResolveListLength(const StyleDecl* list, int32_t index, const StyleDocumentView* view,
                          int32_t default_value, int32_t minimum, int32_t maximum, bool horizontal,
                          int32_t font_size, uint16_t* out_unit) noexcept {
  const StyleValueEntry entry = StyleValueAt(list, index);
  // Returns before out_unit is written, so a caller must give that variable a value of its own for
  // the auto case.
  if (entry.type == STYLE_VALUE_AUTO) return default_value;
  if (out_unit) {
    *out_unit = entry.type;
    return TruncateSaturated(entry.number);
  }
  // No percentage base is known here, so a percentage falls back to the default; with out_unit it
  // was already returned as a plain number above.
  if (entry.type == CSS_VALUE_PERCENTAGE) return default_value;
  const int32_t r = ResolveLength(view, entry.number, entry.type, horizontal, 0, font_size);
  if (r == LENGTH_UNKNOWN_UNIT) return default_value;
  return Clamp(r, minimum, maximum);
}

int32_t ResolveLengthForView(const StyleDocumentView* view, float value, int32_t unit,
                             bool horizontal, int32_t percentage_base, int32_t font_size) noexcept {
  return ResolveLength(view, value, unit, horizontal, percentage_base, font_size);
}

int32_t CssLengthToPixelsForTree(const StyleDocumentView* view, float number, int32_t unit,
                                 bool vertical, int32_t reference_length,
                                 int32_t font_size) noexcept {
  // The flag is inverted because ResolveLength asks for horizontal; passing it straight would pick
  // the other axis's resolution.
  return ResolveLength(view, number, unit, !vertical, reference_length, font_size);
}
