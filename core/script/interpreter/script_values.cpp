/*
 * Applies the script language's value rules to tagged EngineValue operands, from conversions and
 * operators to typeof, Math and the splitting of time values. The operators lean on the
 * conversions at the top, chiefly ToNumber, and pass number pairs to the inline forms in the
 * header. Objects are not turned into primitives here: ToNumber answers NaN for one, and
 * ScriptEquals returns a code that asks the caller to convert and call again. Functions that may
 * create a string or wrapper take the engine globals to reach the heap and the ready-made strings.
 */
#include "core/script/interpreter/script_values.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>

#include "core/base/strings/integer_text.h"
#include "core/base/time/calendar.h"
#include "core/script/host_object.h"
#include "core/script/interpreter/property_table.h"
#include "core/script/script_date.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_identifier.h"
#include "core/script/script_number.h"
#include "core/script/script_string.h"

namespace {

// Common-string slots of the type words.
constexpr int TYPE_BOOLEAN = 1;
constexpr int TYPE_FALSE = 3;
constexpr int TYPE_FUNCTION = 4;
constexpr int TYPE_NULL = 5;
constexpr int TYPE_NUMBER = 6;
constexpr int TYPE_OBJECT = 7;
constexpr int TYPE_STRING = 8;
constexpr int TYPE_TRUE = 9;
constexpr int TYPE_UNDEFINED = 10;

// 100,000,000 days of 86,400,000 ms, the furthest a time value may lie from the epoch on either
// side.
constexpr double MAX_TIME = 8.64e15;

EngineValue NumberValue(double value) noexcept { return EngineValue::Number(value); }
// Keeps the double form even when the result is whole, unlike a value that should take the int32
// fast paths later.
EngineValue DoubleValue(double value) noexcept {
  EngineValue result;
  result.SetDouble(value);
  return result;
}
EngineValue UnsignedValue(uint32_t value) noexcept {
  EngineValue result;
  result.SetUnsigned(value);
  return result;
}

int32_t ToInt32Of(const EngineValue& value) noexcept {
  return value.IsInt32() ? value.AsInt32() : ScriptToInt32(value.ToNumber());
}
// The cast of a negative int32 wraps modulo 2^32, which is the conversion the language asks for:
// -1 becomes 4294967295.
uint32_t ToUint32Of(const EngineValue& value) noexcept {
  return value.IsInt32() ? static_cast<uint32_t>(value.AsInt32()) : ScriptToUint32(value.ToNumber());
}

// Neither this nor AsObject checks the tag; the caller must have tested it before the cast.
StringCell* AsString(const EngineValue& value) noexcept { return reinterpret_cast<StringCell*>(value.AsCell()); }
ScriptObjectCell* AsObject(const EngineValue& value) noexcept {
  return reinterpret_cast<ScriptObjectCell*>(value.AsCell());
}

}  // namespace

// ---- Conversions ----

bool EngineValue::OtherToBoolean() const noexcept {
  switch (Tag()) {
    case TAG_INT32:
    case TAG_BOOLEAN:
      return PayloadWord() != 0;
    case TAG_UNDEFINED:
    case TAG_NULL:
      return false;
    case TAG_STRING:
      return AsString(*this)->length != 0;
    case TAG_OBJECT:
      return !(AsCell()->header & CELL_LOOKS_UNDEFINED);
    case TAG_CELL:
      return true;
    default: {
      double value = AsDouble();
      // NaN and both zeros are false; -0 needs no case of its own because it compares equal to 0.
      return !(std::isnan(value) || value == 0);
    }
  }
}

double EngineValue::ToNumber() const noexcept {
  switch (Tag()) {
    case TAG_INT32:
      return AsInt32();
    case TAG_NULL:
      return 0;
    case TAG_BOOLEAN:
      return AsBoolean() ? 1 : 0;
    case TAG_STRING: {
      const StringCell* string = AsString(*this);
      // The small integer is held plus one so that 0 can mean there is none: 8 stands for the
      // number 7. Subtracting 1.0 also makes the result a double.
      if (uint32_t small = StringSmallInteger(string)) return small - 1.0;
      return StringToNumberValue(StringText(string), false, false);
    }
    case TAG_UNDEFINED:
    case TAG_CELL:
    case TAG_OBJECT:
      return std::nan("");
    default:
      return AsDouble();
  }
}

StringCell* EngineValue::ToString(ScriptEngineGlobals& globals) const {
  switch (Tag()) {
    case TAG_INT32: {
      int32_t value = AsInt32();
      if (value >= 0 && value < 100) return globals.NumberString(value);
      char text[DECIMAL_TEXT_SIZE];
      int length = FormatDecimal(value, text);
      return MakeString8(globals, std::string_view(text, static_cast<size_t>(length)));
    }
    case TAG_UNDEFINED:
      return globals.CommonString(TYPE_UNDEFINED);
    case TAG_NULL:
      return globals.CommonString(TYPE_NULL);
    case TAG_BOOLEAN:
      return globals.CommonString(AsBoolean() ? TYPE_TRUE : TYPE_FALSE);
    case TAG_STRING:
      return AsString(*this);
    case TAG_CELL:
    case TAG_OBJECT:
      // Objects reach here only converted; an internal record has no text.
      return globals.CommonString(TYPE_OBJECT);
    default: {
      double value = AsDouble();
      // Whole doubles share the strings of the equal int32 values, so 7.0 and 7 both read "7". -0
      // passes the test too and reads "0", while NaN fails every comparison and goes to the
      // formatter.
      if (value >= 0 && value < 100 && value == std::floor(value)) return globals.NumberString(static_cast<int>(value));
      char text[SCRIPT_NUMBER_BUFFER_SIZE];
      return MakeString8(globals, ScriptNumberToString(text, value));
    }
  }
}

bool IsArrayIndexNumber(const EngineValue& value) noexcept {
  if (value.IsInt32()) return value.AsInt32() >= 0;
  if (!value.IsDouble()) return false;
  double number = value.AsDouble();
  return number >= 0 && number < 4294967296.0 && number == std::floor(number);
}

// Brings equal keys to one form: a number that is an array index stays a number, and text that
// spells an index becomes one, so 12 and "12" name the same property. Everything else becomes a
// string key, for example -1 or 1.5. Numbers above 4294967294 are outside the index range and go
// by their text.
EngineValue EngineValue::ToPropertyKey(ScriptEngineGlobals& globals) const {
  if (IsInt32() && AsInt32() >= 0) return *this;
  if (IsDouble() && IsArrayIndexNumber(*this) && AsDouble() <= 4294967294.0) return *this;
  StringCell* string = ToString(globals);
  std::u16string_view text = StringText(string);
  uint32_t index = ParseArrayIndex(text.data(), text.data() + text.size());
  if (index != NOT_ARRAY_INDEX) return UnsignedValue(index);
  return EngineValue::Reference(TAG_STRING, string);
}

// An object answers with itself and a primitive gets a new wrapper. Undefined, null and internal
// cells give a null pointer, which the caller has to test for.
ScriptObjectCell* EngineValue::ToObject(ScriptEngineGlobals& globals, GlobalObjectCell* runtime) const {
  uint32_t object_class;
  int builtin;
  switch (Tag()) {
    case TAG_OBJECT:
      return AsObject(*this);
    case TAG_UNDEFINED:
    case TAG_NULL:
    case TAG_CELL:
      return nullptr;
    case TAG_BOOLEAN:
      object_class = OBJECT_CLASS_BOOLEAN;
      builtin = BUILTIN_BOOLEAN;
      break;
    case TAG_STRING:
      object_class = OBJECT_CLASS_STRING;
      builtin = BUILTIN_STRING;
      break;
    default:
      object_class = OBJECT_CLASS_NUMBER;
      builtin = BUILTIN_NUMBER;
      break;
  }
  auto* wrapper = static_cast<ScriptObjectCell*>(globals.heap.AllocateCell(
      sizeof(ScriptObjectCell), ClassBits(object_class) | KindBits(OBJECT_FLAGS_PLAIN)));
  // Clearing starts behind the ScriptCell header, which AllocateCell has just been given the class
  // and kind bits for. The property values are then set to a default EngineValue one by one rather
  // than left as zero bytes.
  std::memset(reinterpret_cast<char*>(wrapper) + sizeof(ScriptCell), 0, sizeof(ScriptObjectCell) - sizeof(ScriptCell));
  for (EngineValue& value : wrapper->properties.values) value = EngineValue();
  // Without a runtime the wrapper has no prototype.
  wrapper->prototype = static_cast<ScriptObjectCell*>(runtime ? runtime->prototypes[builtin] : nullptr);
  // Both entries fit the embedded block, so nothing below allocates.
  PropertyTable::AddName(globals.heap, wrapper->properties,
                         globals.Predefined(ScriptEngineGlobals::PREDEFINED_PRIMITIVE_SLOT), PROPERTY_DONT_ENUM, *this);
  if (IsString()) {
    PropertyTable::AddName(globals.heap, wrapper->properties, globals.Predefined(ScriptEngineGlobals::PREDEFINED_LENGTH),
                           PROPERTY_ATTRIBUTES, EngineValue::Number(AsString(*this)->length));
  }
  return wrapper;
}

EngineValue ScriptTruncate(const EngineValue& value) noexcept {
  if (!value.IsDouble()) return value;
  double number = value.AsDouble();
  if (!std::isfinite(number)) return EngineValue::Int32(0);
  return NumberValue(std::trunc(number));
}

// Returns the last object reached. A host object that is detached, fails to answer, or answers
// null or itself ends the walk, so the result is null only for a null argument.
ScriptObjectCell* ResolveHostProxy(ScriptObjectCell* object) {
  // Each answer is asked again until an object answers with itself.
  while (object && object->IsHost()) {
    HostObject* host = static_cast<HostObjectCell*>(object)->host;
    if (!host) break;
    ScriptObjectCell* identity = nullptr;
    if (host->GetIdentity(&identity) < 0 || !identity || identity == object) break;
    object = identity;
  }
  return object;
}

// ---- Arithmetic ----

EngineValue ScriptAdd(ScriptEngineGlobals& globals, const EngineValue& a, const EngineValue& b) {
  // The string test comes after the number pair and before the numeric fallback: one string on
  // either side is enough to join, so 1 and "2" give "12", while true and null give 1.
  if (a.IsNumber() && b.IsNumber()) return NumberAdd(a, b);
  if (a.IsString() || b.IsString()) {
    StringCell* left = a.ToString(globals);
    StringCell* right = b.ToString(globals);
    return EngineValue::Reference(TAG_STRING, MakeJoinedString(globals, left, right));
  }
  return NumberValue(a.ToNumber() + b.ToNumber());
}

// A string operand is made a number here and never joined: "5" and 1 give 6, where ScriptAdd would
// give "51".
EngineValue ScriptAddInt(const EngineValue& a, int32_t b) noexcept {
  if (a.IsNumber()) return NumberAddInt(a, b);
  return NumberValue(a.ToNumber() + b);
}

// Anything but a number is made one first; then the number forms.
EngineValue ScriptSubtract(const EngineValue& a, const EngineValue& b) noexcept {
  return NumberSubtract(NumberValue(a.ToNumber()), NumberValue(b.ToNumber()));
}
EngineValue ScriptMultiply(const EngineValue& a, const EngineValue& b) noexcept {
  return NumberMultiply(NumberValue(a.ToNumber()), NumberValue(b.ToNumber()));
}
EngineValue ScriptDivide(const EngineValue& a, const EngineValue& b) noexcept {
  return NumberDivide(NumberValue(a.ToNumber()), NumberValue(b.ToNumber()));
}
EngineValue ScriptModulo(const EngineValue& a, const EngineValue& b) noexcept {
  // The remainder takes the sign of the dividend, so -5 by 3 gives -2. For -4 by 2 the answer is
  // -0, which int32 cannot hold, so NumberModulo leaves that case to the double form.
  if (a.IsNumber() && b.IsNumber()) return NumberModulo(a, b);
  return DoubleModulo(a.ToNumber(), b.ToNumber());
}

EngineValue ScriptNegate(const EngineValue& a) noexcept {
  // Two int32 values must go through double: 0 negates to -0, and INT32_MIN to 2147483648, which
  // would overflow.
  if (a.IsInt32() && a.AsInt32() != 0 && a.AsInt32() != INT32_MIN) return EngineValue::Int32(-a.AsInt32());
  return NumberValue(-a.ToNumber());
}

// ---- Bitwise ----

EngineValue ScriptBitAnd(const EngineValue& a, const EngineValue& b) noexcept {
  return EngineValue::Int32(ToInt32Of(a) & ToInt32Of(b));
}
EngineValue ScriptBitOr(const EngineValue& a, const EngineValue& b) noexcept {
  return EngineValue::Int32(ToInt32Of(a) | ToInt32Of(b));
}
EngineValue ScriptBitXor(const EngineValue& a, const EngineValue& b) noexcept {
  return EngineValue::Int32(ToInt32Of(a) ^ ToInt32Of(b));
}
EngineValue ScriptBitNot(const EngineValue& a) noexcept { return EngineValue::Int32(~ToInt32Of(a)); }

EngineValue ScriptShiftLeft(const EngineValue& a, const EngineValue& b) noexcept {
  // Shifting the unsigned form keeps bits that reach or pass the sign bit well defined. Only the
  // low five bits of the count matter, so 1 shifted by 33 gives 2.
  uint32_t shifted = static_cast<uint32_t>(ToInt32Of(a)) << (ToUint32Of(b) & 31);
  return EngineValue::Int32(static_cast<int32_t>(shifted));
}
EngineValue ScriptShiftRight(const EngineValue& a, const EngineValue& b) noexcept {
  // The left operand stays signed, so the sign is copied in from the top: -8 shifted by 1 gives
  // -4.
  return EngineValue::Int32(ToInt32Of(a) >> (ToUint32Of(b) & 31));
}
EngineValue ScriptShiftRightUnsigned(const EngineValue& a, const EngineValue& b) noexcept {
  // The result can exceed the int32 range, as -1 shifted by 0 gives 4294967295, so it is stored
  // through the unsigned form.
  return UnsignedValue(ToUint32Of(a) >> (ToUint32Of(b) & 31));
}

// ---- Relations and equality ----

bool ScriptCompare(RelationalOperator op, const EngineValue& a, const EngineValue& b) noexcept {
  if (a.IsInt32() && b.IsInt32()) return NumberCompare(op, a, b);
  // Only a pair of strings is compared as text; one string against a number is compared as
  // numbers. An undefined operand becomes NaN, so even undefined >= undefined is false.
  if (a.IsString() && b.IsString()) return RelationHolds(op, CompareStrings(AsString(a), AsString(b)));
  return DoubleCompare(op, a.ToNumber(), b.ToNumber());
}

bool ScriptStrictEquals(const EngineValue& a, const EngineValue& b) {
  if (a.Tag() == b.Tag()) {
    switch (a.Tag()) {
      case TAG_INT32:
      case TAG_BOOLEAN:
        return a.PayloadWord() == b.PayloadWord();
      case TAG_UNDEFINED:
      case TAG_NULL:
        return true;
      case TAG_STRING:
        return StringsEqual(AsString(a), AsString(b));
      case TAG_OBJECT:
        // Both sides are resolved first, so two host objects standing for the same engine object
        // are equal although their cells differ.
        return ResolveHostProxy(AsObject(a)) == ResolveHostProxy(AsObject(b));
      case TAG_CELL:
        return a.AsCell() == b.AsCell();
      default:
        // Plain double comparison gives the language's rule: NaN differs from itself, and 0 equals
        // -0.
        return a.AsDouble() == b.AsDouble();
    }
  }
  // Differing tags can still hold equal numbers, such as int32 1 and double 1.0.
  if (a.IsNumber() && b.IsNumber()) return a.AsNumber() == b.AsNumber();
  return false;
}

LooseEquality ScriptEquals(const EngineValue& a, const EngineValue& b) {
  auto answer = [](bool equal) { return equal ? LOOSE_EQUAL : LOOSE_UNEQUAL; };
  if (a.Tag() == b.Tag() || (a.IsNumber() && b.IsNumber())) return answer(ScriptStrictEquals(a, b));
  bool a_missing = a.IsUndefined() || a.IsNull();
  bool b_missing = b.IsUndefined() || b.IsNull();
  if (a_missing && b_missing) return LOOSE_EQUAL;
  // This has to come before the numeric conversions: null converts to 0, yet null and 0 are
  // unequal.
  if (a_missing || b_missing) return LOOSE_UNEQUAL;
  // Booleans and strings against numbers compare as numbers.
  if (a.IsBoolean() || (a.IsString() && b.IsNumber())) return ScriptEquals(EngineValue::Number(a.ToNumber()), b);
  if (b.IsBoolean() || (b.IsString() && a.IsNumber())) return ScriptEquals(a, EngineValue::Number(b.ToNumber()));
  // The operands keep their order through the recursion, so the code still names the caller's own
  // operand. An object against true arrives here as the object against 1 and asks for the first to
  // be converted.
  if (a.IsObject() && (b.IsNumber() || b.IsString())) return LOOSE_CONVERT_FIRST;
  if (b.IsObject() && (a.IsNumber() || a.IsString())) return LOOSE_CONVERT_SECOND;
  return LOOSE_UNEQUAL;
}

StringCell* ScriptTypeOf(ScriptEngineGlobals& globals, const EngineValue& value) {
  // Int32 and double values match no case below and keep this slot.
  int slot = TYPE_NUMBER;
  switch (value.Tag()) {
    case TAG_UNDEFINED:
      slot = TYPE_UNDEFINED;
      break;
    case TAG_NULL:
      slot = TYPE_OBJECT;
      break;
    case TAG_BOOLEAN:
      slot = TYPE_BOOLEAN;
      break;
    case TAG_STRING:
      slot = TYPE_STRING;
      break;
    case TAG_CELL:
      slot = TYPE_OBJECT;
      break;
    case TAG_OBJECT: {
      ScriptObjectCell* object = AsObject(value);
      if (object->ObjectClass() != OBJECT_CLASS_FUNCTION) {
        slot = TYPE_OBJECT;
      } else if (!object->IsHost()) {
        slot = TYPE_FUNCTION;
      } else if (object->header & CELL_LOOKS_UNDEFINED) {
        slot = TYPE_UNDEFINED;
      } else {
        HostObject* host = static_cast<HostObjectCell*>(object)->host;
        slot = host && host->ReportsAsObject() ? TYPE_OBJECT : TYPE_FUNCTION;
      }
      break;
    }
    default:
      break;
  }
  return globals.CommonString(slot);
}

// ---- Math ----

EngineValue ScriptMax(const EngineValue& a, const EngineValue& b) noexcept {
  if (a.IsInt32() && b.IsInt32()) return a.AsInt32() >= b.AsInt32() ? a : b;
  double x = a.ToNumber();
  double y = b.ToNumber();
  // A NaN in b is returned at once; a NaN in a makes the condition below false, so a itself is
  // returned. ScriptMin works the same way.
  if (std::isnan(y)) return NumberValue(y);
  return NumberValue(!std::isnan(x) && y > x ? y : x);
}

EngineValue ScriptMin(const EngineValue& a, const EngineValue& b) noexcept {
  if (a.IsInt32() && b.IsInt32()) return a.AsInt32() <= b.AsInt32() ? a : b;
  double x = a.ToNumber();
  double y = b.ToNumber();
  if (std::isnan(y)) return NumberValue(y);
  return NumberValue(!std::isnan(x) && y < x ? y : x);
}

EngineValue ScriptAbs(const EngineValue& a) noexcept {
  // INT32_MIN has no positive int32 counterpart and takes the double path, giving 2147483648.
  if (a.IsInt32() && a.AsInt32() != INT32_MIN) return EngineValue::Int32(a.AsInt32() < 0 ? -a.AsInt32() : a.AsInt32());
  return DoubleValue(std::fabs(a.ToNumber()));
}

// An operand that is not a double comes back unchanged, strings included, as no conversion to
// number happens here. ScriptCeil and ScriptRound do the same.
EngineValue ScriptFloor(const EngineValue& a) noexcept {
  return a.IsDouble() ? NumberValue(std::floor(a.AsDouble())) : a;
}

EngineValue ScriptCeil(const EngineValue& a) noexcept { return a.IsDouble() ? NumberValue(std::ceil(a.AsDouble())) : a; }

EngineValue ScriptRound(const EngineValue& a) noexcept {
  if (!a.IsDouble()) return a;
  double x = a.AsDouble();
  if (std::isnan(x)) return a;
  // From 2^52 on every double is whole, and adding 0.5 would round away.
  if (std::fabs(x) >= 4503599627370496.0) return NumberValue(x);
  // Halves go up: 2.5 gives 3, and -2.5 gives floor(-2.0), which is -2.
  if (x > 0 || x < -0.5) return NumberValue(std::floor(x + 0.5));
  // What is left lies from -0.5 to 0 and rounds to a zero that keeps its sign. Adding 0.5 to -0.3
  // and flooring would give +0 instead of -0.
  return NumberValue(std::copysign(0.0, x));
}

EngineValue ScriptMathFunction(MathFunction function, const EngineValue& a) noexcept {
  // Out-of-domain operands need no check, since the C library answers NaN, for example for the
  // square root of -1.
  double x = a.ToNumber();
  double result = 0;
  switch (function) {
    case MATH_SIN:
      result = std::sin(x);
      break;
    case MATH_COS:
      result = std::cos(x);
      break;
    case MATH_TAN:
      result = std::tan(x);
      break;
    case MATH_ASIN:
      result = std::asin(x);
      break;
    case MATH_ACOS:
      result = std::acos(x);
      break;
    case MATH_ATAN:
      result = std::atan(x);
      break;
    case MATH_EXP:
      result = std::exp(x);
      break;
    case MATH_LOG:
      result = std::log(x);
      break;
    case MATH_SQRT:
      result = std::sqrt(x);
      break;
  }
  return DoubleValue(result);
}

EngineValue ScriptAtan2(const EngineValue& y, const EngineValue& x) noexcept {
  return DoubleValue(std::atan2(y.ToNumber(), x.ToNumber()));
}

EngineValue ScriptPow(const EngineValue& base, const EngineValue& exponent) noexcept {
  // The C library's answer stands, NaN included: its range errors are
  // already infinities and zeros.
  return NumberValue(std::pow(base.ToNumber(), exponent.ToNumber()));
}

EngineValue ScriptCopySign(const EngineValue& magnitude, const EngineValue& sign) noexcept {
  if (magnitude.IsInt32() && sign.IsInt32()) {
    int32_t m = magnitude.AsInt32();
    // Zero and INT32_MIN are left to the double path, because -0 and 2147483648 do not fit int32.
    // Otherwise 5 with the sign of -3 gives -5 without leaving int32.
    if (m != 0 && m != INT32_MIN) {
      int32_t size = m < 0 ? -m : m;
      return EngineValue::Int32(sign.AsInt32() < 0 ? -size : size);
    }
  }
  return NumberValue(std::copysign(magnitude.ToNumber(), sign.ToNumber()));
}

double ScriptRandom(ScriptEngineGlobals& globals) noexcept {
  uint32_t r1 = globals.random.Next();
  uint32_t r2 = globals.random.Next();
  uint32_t r3 = globals.random.Next();
  // The third draw fills the bits from 0, the second those from 8 and the first those from 20,
  // overlapping by exclusive or; the top three bits of the first fall off. The largest result,
  // 4294967295, still scales to just below 1.
  uint32_t bits = r3 ^ ((r2 ^ (r1 << 12)) << 8);
  return bits * (1.0 / 4294967296.0);
}

// ---- Date pieces ----

namespace {

// Division, not a product with the reciprocal: 3600000 * (1 / 3600000) is
// just below 1, which would put every full hour in the hour before.
int32_t PieceOf(double time, double unit, double count) noexcept {
  // Flooring before the remainder keeps times before the epoch in the right piece. For the hour at
  // -1 ms, the floor is -1 and the remainder -1, and adding 24 gives 23.
  int32_t piece = ScriptToInt32(std::fmod(std::floor(time / unit), count));
  return piece < 0 ? piece + static_cast<int32_t>(count) : piece;
}

double PositiveFmod(double time, double unit) noexcept {
  double rest = std::fmod(time, unit);
  // fmod keeps the sign of the time, so a negative rest is moved up by one unit: -1 ms lies
  // 86399999 ms into its day.
  return rest < 0 ? rest + unit : rest;
}

}  // namespace

// The floor puts -1 ms in day -1, where truncation would put it in day 0.
double ScriptDay(double time) noexcept { return std::floor(time * (1.0 / 86400000.0)); }
int32_t ScriptHourFromTime(double time) noexcept { return PieceOf(time, 3600000.0, 24); }
int32_t ScriptMinFromTime(double time) noexcept { return PieceOf(time, 60000.0, 60); }
int32_t ScriptSecFromTime(double time) noexcept { return PieceOf(time, 1000.0, 60); }
double ScriptMsFromTime(double time) noexcept { return PositiveFmod(time, 1000); }
double ScriptTimeWithinDay(double time) noexcept { return PositiveFmod(time, 86400000); }

double ScriptMakeDateChecked(double day, double time) noexcept {
  // One NaN or infinite part makes the whole date NaN before the calendar arithmetic runs; the two
  // functions below guard their parts likewise.
  if (!std::isfinite(day) || !std::isfinite(time)) return std::nan("");
  return MakeDate(day, time);
}

double ScriptMakeDayChecked(double year, double month, double date) noexcept {
  if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return std::nan("");
  return ScriptMakeDay(year, month, date);
}

double ScriptMakeTimeChecked(double hours, double minutes, double seconds, double ms) noexcept {
  if (!std::isfinite(hours) || !std::isfinite(minutes) || !std::isfinite(seconds) || !std::isfinite(ms)) {
    return std::nan("");
  }
  return MakeTime(hours, minutes, seconds, ms);
}

double ScriptLocalTime(double time) noexcept {
  if (!std::isfinite(time) || std::fabs(time) > MAX_TIME) return std::nan("");
  return LocalTime(time);
}

double ScriptUtcTime(double time) noexcept {
  // The limit is applied to the local time as given, before its offset to UTC is taken into
  // account.
  if (!std::isfinite(time) || std::fabs(time) > MAX_TIME) return std::nan("");
  return UtcFromLocal(time);
}
