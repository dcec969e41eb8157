// The one scale of number, range, date and time controls: a double. Here
// are the strict grammar of form numbers in attributes and values, the
// writing of a double back into short text without binary noise, the
// limits of number and range inputs, and stepping by whole steps on the grid
// of a step base and a step within limits.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

inline constexpr int32_t FORM_NUMBER_BUFFER_LENGTH = 32;
// No limit is the extreme finite double.
inline constexpr double FORM_NUMBER_NO_MINIMUM = -1.7976931348623157e308;
inline constexpr double FORM_NUMBER_NO_MAXIMUM = 1.7976931348623157e308;

bool IsNaNDouble(double value) noexcept;
bool IsInfiniteDouble(double value) noexcept;
bool IsIntegralDouble(double value) noexcept;
// The nearest integer; halves go to the lower one (2.5 is 2, -2.5 is -3).
double RoundHalfDown(double value) noexcept;

// True when the whole text is a form number: an optional "-", digits, an
// optional point with digits, an optional "e" with an optional "-" and at
// most 300. *out is 0 when nothing was read.
[[nodiscard]] bool ParseFormNumber(std::u16string_view text, double* out) noexcept;
// The shortest text of the number with binary noise trimmed, cut to and
// terminated in a buffer of FORM_NUMBER_BUFFER_LENGTH characters.
[[nodiscard]] Status FormatFormNumber(double value, uni_char* buffer) noexcept;
// Trims, in place, the tail that binary arithmetic leaves on a decimal
// text (0.30000000000000004 is 0.3, 0.7999999999999999 is 0.8). Only a
// text of 16 or more significant digits whose last digits follow one long
// run of zeros or nines is trimmed, before an exponent too; digits a
// person typed stay. The text lies in a buffer of at least 32 bytes.
void TrimFloatNoise(char* text) noexcept;

struct NumberLimits {
  double minimum = FORM_NUMBER_NO_MINIMUM;
  double maximum = FORM_NUMBER_NO_MAXIMUM;
  double base = 0;
  double step = 1;  // 0: "any"
};

// The limits of an input from its min, max and step attribute texts (null
// when absent); a range input defaults to 0 to 100.
NumberLimits ReadNumberLimits(bool is_range, const std::u16string_view* min, const std::u16string_view* max,
                              const std::u16string_view* step) noexcept;

// value moved onto the grid of base and step, down for direction -1 and
// up for +1 when it lies off it, without binary noise.
double SnapToStep(double value, double base, double step, int32_t direction) noexcept;

// STATUS_NO_STEP when the step is 0 or vanishes at this magnitude;
// STATUS_OUT_OF_RANGE when the result would leave the limits, miss the grid
// (strict) or not move in the asked direction.
// count is a signed whole number of steps; wrap brings a step past one
// limit round to the other, lenient clamps and snaps instead of refusing.
[[nodiscard]] Status StepNumber(double value, double minimum, double maximum, double base, double step,
                                int32_t count, bool wrap, bool lenient, double* out) noexcept;
