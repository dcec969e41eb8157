// The value rules the interpreter's instructions follow: conversions, the
// arithmetic, bitwise, relational and equality operators with their int32
// fast paths (each gives what the double arithmetic gives), typeof, Math and
// the date pieces. Operands are primitives where a rule says so; objects
// reach a primitive through the run driver's conversion first.
#pragma once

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
