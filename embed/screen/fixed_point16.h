// 16.16 fixed-point arithmetic of the screen and its viewport: a signed
// 32-bit integer whose low 16 bits are the fraction (1.0 is 0x10000).
#pragma once

#include <cstdint>

inline constexpr int32_t FIXED16_ONE = 0x10000;

// The 64-bit product shifted right by 16 (rounding toward minus infinity),
// kept to its low 32 bits.
constexpr int32_t FixedMul16(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>((int64_t{a} * b) >> 16));
}

// a / b truncated toward zero, with the sign of a x b; a quotient beyond 15
// integer bits wraps modulo 2^32. A zero divisor answers 0 rather than
// trapping: callers check their divisors, and a slip must not end the process.
constexpr int32_t FixedDiv16(int32_t a, int32_t b) {
  if (a == 0 || b == 0) return 0;
  const uint64_t magnitude_a = a < 0 ? uint64_t(-int64_t{a}) : uint64_t(a);
  const uint64_t magnitude_b = b < 0 ? uint64_t(-int64_t{b}) : uint64_t(b);
  const uint32_t quotient = static_cast<uint32_t>((magnitude_a << 16) / magnitude_b);
  return static_cast<int32_t>((a < 0) != (b < 0) ? 0u - quotient : quotient);
}

// A whole number as 16.16, wrapping like the device's shift.
constexpr int32_t ToFixed16(int32_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) << 16);
}
