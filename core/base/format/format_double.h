// FormatDoubleC: the C conversions e, E, f, F, g and G of a double, laid out
// from dtoa-shaped digits. The core's printf engine and the script engine
// share it.
#pragma once

inline constexpr int FORMAT_DOUBLE_MAX_PRECISION = 100;
// Room for any conversion at FORMAT_DOUBLE_MAX_PRECISION, terminator included.
inline constexpr int FORMAT_DOUBLE_BUFFER_SIZE = 420;

// Writes the text of |value| (the caller writes the sign) into buffer,
// terminated within size, and answers the characters written. Infinity and
// NaN are written as "Infinity" and "NaN". An unknown conversion letter
// writes nothing; a precision outside 0 to FORMAT_DOUBLE_MAX_PRECISION
// answers the value of STATUS_OUT_OF_RANGE (-4) with the buffer empty. %g
// keeps its exponent-form mantissa zero-filled (1.5e20 is "1.50000e+20")
// but never pads the fixed form.
int FormatDoubleC(double value, char* buffer, int size, char conversion, int precision) noexcept;
