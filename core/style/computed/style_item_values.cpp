#include "core/style/computed/style_item_values.h"

#include <cmath>

#include "core/base/format/rounding.h"
#include "core/style/parser/css_value_term.h"

namespace {

int32_t Saturate(int64_t value, int32_t lowest, int32_t highest) noexcept {
  if (value < lowest) return lowest;
  if (value > highest) return highest;
  return static_cast<int32_t>(value);
}

}  // namespace

uint32_t StyleItemUnitOfDeclarationUnit(int32_t unit) noexcept {
  switch (unit) {
    case CSS_VALUE_PERCENTAGE:
      return STYLE_UNIT_PERCENT;
    case CSS_VALUE_EMS:
      return STYLE_UNIT_EM;
    case CSS_VALUE_EXS:
      return STYLE_UNIT_EX;
    case CSS_VALUE_PX:
      return STYLE_UNIT_PX;
    case CSS_VALUE_CM:
      return STYLE_UNIT_CM;
    case CSS_VALUE_MM:
      return STYLE_UNIT_MM;
    case CSS_VALUE_IN:
      return STYLE_UNIT_IN;
    case CSS_VALUE_PT:
      return STYLE_UNIT_PT;
    case CSS_VALUE_PC:
      return STYLE_UNIT_PC;
    default:
      return STYLE_UNIT_NUMBER;
  }
}

int32_t SaturateSingle(int64_t value) noexcept {
  return Saturate(value, STYLE_SINGLE_MIN, STYLE_SINGLE_MAX);
}
int32_t SaturatePair(int64_t value) noexcept {
  return Saturate(value, STYLE_PAIR_MIN, STYLE_PAIR_MAX);
}
int32_t SaturateQuad(int64_t value) noexcept {
  return Saturate(value, STYLE_QUAD_MIN, STYLE_QUAD_MAX);
}

StyleHundredths EncodeHundredths(double number) noexcept {
  if (std::isnan(number)) return {0, false};
  // Beyond what any field holds; saturation then gives the field's bound.
  constexpr double LIMIT = 1e15;
  if (number > LIMIT) return {int64_t(LIMIT), false};
  if (number < -LIMIT) return {-int64_t(LIMIT), false};
  if (number == std::trunc(number)) return {int64_t(number), false};
  const double scaled = number * 100;
  if (scaled > double(INT32_MAX) || scaled < double(INT32_MIN)) {
    return {int64_t(std::floor(scaled / 100 + 0.5)), false};
  }
  return {RoundHalfUp(scaled), true};
}

uint32_t SaturateFontSize(double px) noexcept {
  if (!(px > 0)) return 0;
  if (px >= double(STYLE_FONT_SIZE_LARGEST)) return STYLE_FONT_SIZE_LARGEST;
  return static_cast<uint32_t>(px);
}
