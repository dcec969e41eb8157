// The value rules the interpreter's instructions follow: conversions, the
// arithmetic, bitwise, relational and equality operators with their int32
// fast paths (each gives what the double arithmetic gives), typeof, Math and
// the date pieces. Operands are primitives where a rule says so; objects
// reach a primitive through the run driver's conversion first.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>

#include "core/script/interpreter/engine_value.h"

struct ScriptEngineGlobals;
struct ScriptObjectCell;
struct StringCell;

bool IsArrayIndexNumber(const EngineValue& value) noexcept;
// Toward zero; 0 for NaN and the infinities; int32 and non-numbers as they are.
EngineValue ScriptTruncate(const EngineValue& value) noexcept;

// Follows host objects to the engine object they stand for.
ScriptObjectCell* ResolveHostProxy(ScriptObjectCell* object);

EngineValue ScriptAdd(ScriptEngineGlobals& globals, const EngineValue& a, const EngineValue& b);
EngineValue ScriptAddInt(const EngineValue& a, int32_t b) noexcept;
EngineValue ScriptSubtract(const EngineValue& a, const EngineValue& b) noexcept;
EngineValue ScriptMultiply(const EngineValue& a, const EngineValue& b) noexcept;
EngineValue ScriptDivide(const EngineValue& a, const EngineValue& b) noexcept;
EngineValue ScriptModulo(const EngineValue& a, const EngineValue& b) noexcept;
EngineValue ScriptNegate(const EngineValue& a) noexcept;

EngineValue ScriptBitAnd(const EngineValue& a, const EngineValue& b) noexcept;
EngineValue ScriptBitOr(const EngineValue& a, const EngineValue& b) noexcept;
EngineValue ScriptBitXor(const EngineValue& a, const EngineValue& b) noexcept;
EngineValue ScriptBitNot(const EngineValue& a) noexcept;
EngineValue ScriptShiftLeft(const EngineValue& a, const EngineValue& b) noexcept;
EngineValue ScriptShiftRight(const EngineValue& a, const EngineValue& b) noexcept;
EngineValue ScriptShiftRightUnsigned(const EngineValue& a, const EngineValue& b) noexcept;

enum RelationalOperator { RELATION_LESS, RELATION_LESS_OR_EQUAL, RELATION_GREATER, RELATION_GREATER_OR_EQUAL };
bool ScriptCompare(RelationalOperator op, const EngineValue& a, const EngineValue& b) noexcept;

bool ScriptStrictEquals(const EngineValue& a, const EngineValue& b);
// Loose equality may first need an object turned into a primitive (default
// hint); the caller does that and asks again.
enum LooseEquality { LOOSE_UNEQUAL, LOOSE_EQUAL, LOOSE_CONVERT_FIRST, LOOSE_CONVERT_SECOND };
LooseEquality ScriptEquals(const EngineValue& a, const EngineValue& b);

// One of the common strings.
StringCell* ScriptTypeOf(ScriptEngineGlobals& globals, const EngineValue& value);

EngineValue ScriptMax(const EngineValue& a, const EngineValue& b) noexcept;
EngineValue ScriptMin(const EngineValue& a, const EngineValue& b) noexcept;
EngineValue ScriptAbs(const EngineValue& a) noexcept;
EngineValue ScriptFloor(const EngineValue& a) noexcept;
EngineValue ScriptCeil(const EngineValue& a) noexcept;
EngineValue ScriptRound(const EngineValue& a) noexcept;
// The math library's function, stored as a double.
enum MathFunction { MATH_SIN, MATH_COS, MATH_TAN, MATH_ASIN, MATH_ACOS, MATH_ATAN, MATH_EXP, MATH_LOG, MATH_SQRT };
EngineValue ScriptMathFunction(MathFunction function, const EngineValue& a) noexcept;
EngineValue ScriptAtan2(const EngineValue& y, const EngineValue& x) noexcept;
EngineValue ScriptPow(const EngineValue& base, const EngineValue& exponent) noexcept;
EngineValue ScriptCopySign(const EngineValue& magnitude, const EngineValue& sign) noexcept;
// In [0, 1), from three 15-bit draws.
double ScriptRandom(ScriptEngineGlobals& globals) noexcept;

// Date pieces of a time value in milliseconds.
double ScriptDay(double time) noexcept;
int32_t ScriptHourFromTime(double time) noexcept;
int32_t ScriptMinFromTime(double time) noexcept;
int32_t ScriptSecFromTime(double time) noexcept;
double ScriptMsFromTime(double time) noexcept;
double ScriptTimeWithinDay(double time) noexcept;
double ScriptMakeDateChecked(double day, double time) noexcept;
double ScriptMakeDayChecked(double year, double month, double date) noexcept;
double ScriptMakeTimeChecked(double hours, double minutes, double seconds, double ms) noexcept;
double ScriptLocalTime(double time) noexcept;
double ScriptUtcTime(double time) noexcept;

// The number forms of the operators above, inline so that the dispatch loop
// runs them without leaving it; both operands are numbers.
inline bool FitsSmallFactor(int32_t value) noexcept { return value >= -32768 && value <= 32767; }

inline EngineValue NumberAdd(const EngineValue& a, const EngineValue& b) noexcept {
  int32_t sum;
  if (a.IsInt32() && b.IsInt32() && !__builtin_add_overflow(a.AsInt32(), b.AsInt32(), &sum)) {
    return EngineValue::Int32(sum);
  }
  return EngineValue::Number(a.AsNumber() + b.AsNumber());
}
inline EngineValue NumberAddInt(const EngineValue& a, int32_t b) noexcept {
  int32_t sum;
  if (a.IsInt32() && !__builtin_add_overflow(a.AsInt32(), b, &sum)) return EngineValue::Int32(sum);
  return EngineValue::Number(a.AsNumber() + b);
}
inline EngineValue NumberSubtract(const EngineValue& a, const EngineValue& b) noexcept {
  int32_t difference;
  if (a.IsInt32() && b.IsInt32() && !__builtin_sub_overflow(a.AsInt32(), b.AsInt32(), &difference)) {
    return EngineValue::Int32(difference);
  }
  return EngineValue::Number(a.AsNumber() - b.AsNumber());
}
inline EngineValue NumberMultiply(const EngineValue& a, const EngineValue& b) noexcept {
  if (a.IsInt32() && b.IsInt32() && FitsSmallFactor(a.AsInt32()) && FitsSmallFactor(b.AsInt32())) {
    int32_t x = a.AsInt32();
    int32_t y = b.AsInt32();
    bool negative_zero = (x == 0 && y < 0) || (y == 0 && x < 0);
    if (!negative_zero) return EngineValue::Int32(x * y);
  }
  return EngineValue::Number(a.AsNumber() * b.AsNumber());
}
inline EngineValue NumberDivide(const EngineValue& a, const EngineValue& b) noexcept {
  if (a.IsInt32() && b.IsInt32()) {
    int32_t x = a.AsInt32();
    int32_t y = b.AsInt32();
    if (y != 0 && !(x == INT32_MIN && y == -1) && x % y == 0 && !(x == 0 && y < 0)) return EngineValue::Int32(x / y);
  }
  // A double quotient stays a double, integral or not.
  EngineValue quotient;
  quotient.SetDouble(a.AsNumber() / b.AsNumber());
  return quotient;
}
inline EngineValue DoubleModulo(double x, double y) noexcept {
  if (std::isinf(y) && std::isfinite(x)) return EngineValue::Number(x);
  return EngineValue::Number(std::fmod(x, y));
}
inline EngineValue NumberModulo(const EngineValue& a, const EngineValue& b) noexcept {
  if (a.IsInt32() && b.IsInt32()) {
    int32_t x = a.AsInt32();
    int32_t y = b.AsInt32();
    if (y != 0) {
      int32_t remainder = y == -1 ? 0 : x % y;
      if (!(remainder == 0 && x < 0)) return EngineValue::Int32(remainder);
    }
  }
  return DoubleModulo(a.AsNumber(), b.AsNumber());
}
inline bool RelationHolds(RelationalOperator op, int order) noexcept {
  switch (op) {
    case RELATION_LESS: return order < 0;
    case RELATION_LESS_OR_EQUAL: return order <= 0;
    case RELATION_GREATER: return order > 0;
    case RELATION_GREATER_OR_EQUAL: return order >= 0;
  }
  return false;
}
// NaN on either side answers false.
inline bool DoubleCompare(RelationalOperator op, double x, double y) noexcept {
  if (std::isnan(x) || std::isnan(y)) return false;
  return RelationHolds(op, (x > y) - (x < y));
}
inline bool NumberCompare(RelationalOperator op, const EngineValue& a, const EngineValue& b) noexcept {
  if (a.IsInt32() && b.IsInt32()) return RelationHolds(op, (a.AsInt32() > b.AsInt32()) - (a.AsInt32() < b.AsInt32()));
  return DoubleCompare(op, a.AsNumber(), b.AsNumber());
}
inline bool NumberStrictEquals(const EngineValue& a, const EngineValue& b) noexcept {
  if (a.IsInt32() && b.IsInt32()) return a.AsInt32() == b.AsInt32();
  return a.AsNumber() == b.AsNumber();
}
