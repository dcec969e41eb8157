/*
 * Maps the name written after `%` in library sources to the instruction it stands for, with the
 * numbers of literals and stack values it takes. The parser looks a name up while it reads an
 * intrinsic, checks the written arguments against the entry and packs the literals into the
 * instruction's operand. The table is constant, so the pointers handed out stay valid for the
 * whole run and need no release.
 */
#include "core/script/compiler/script_intrinsic_names.h"

namespace {

// One token gives both the text and the opcode, so they cannot drift apart: I(CharAt, 0, 2)
// becomes {"CharAt", Opcode::CharAt, 0, 2}.
#define I(name, literals, arguments) {#name, Opcode::name, literals, arguments}
constexpr ScriptIntrinsic kIntrinsics[] = {
    // Strings.
    I(StringLength, 0, 1), I(CharAt, 0, 2), I(CharCodeAt, 0, 2), I(IndexOf, 0, 3), I(LastIndexOf, 0, 3),
    I(Substring, 0, 3), I(FromCharCode, 0, 1), I(CompareSubstrings, 0, 5), I(IsEscapeSafe, 0, 1),
    I(ToLowerCase, 0, 1), I(ToUpperCase, 0, 1), I(ParseInt, 0, 2), I(ParseFloat, 0, 1), I(UriEncode, 0, 2),
    I(UriDecode, 0, 2), I(RegExpMatch, 1, 2), I(RegExpCompile, 0, 3), I(NewRegExp, 0, 2), I(PushNativeCodeText, 0, 1),
    // Number text.
    I(NumberToPrecision, 0, 2), I(NumberToFixed, 0, 2), I(NumberToExponential, 0, 2), I(NumberToRadixString, 0, 2),
    // Math.
    I(Max, 0, 2), I(Min, 0, 2), I(Abs, 0, 1), I(Floor, 0, 1), I(Acos, 0, 1), I(Asin, 0, 1), I(Atan, 0, 1),
    I(Atan2, 0, 2), I(Ceil, 0, 1), I(Cos, 0, 1), I(Exp, 0, 1), I(Log, 0, 1), I(Pow, 0, 2), I(Random, 0, 0),
    I(Round, 0, 1), I(Sin, 0, 1), I(Sqrt, 0, 1), I(Tan, 0, 1), I(CopySign, 0, 2),
    // Dates.
    I(PushCurrentTime, 0, 0), I(UtcTime, 0, 1), I(LocalTime, 0, 1), I(MakeDate, 0, 2), I(MakeDay, 0, 3),
    I(MakeTime, 0, 4), I(ParseDate, 0, 1), I(YearFromTime, 0, 1), I(MonthFromTime, 0, 1), I(DateFromTime, 0, 1),
    I(WeekDay, 0, 1), I(HourFromTime, 0, 1), I(MinFromTime, 0, 1), I(SecFromTime, 0, 1), I(MsFromTime, 0, 1),
    I(TimeClip, 0, 1), I(Day, 0, 1), I(TimeWithinDay, 0, 1), I(DateToString, 0, 1), I(DateToUtcString, 0, 1),
    I(DateToDateString, 0, 1), I(DateToTimeString, 0, 1), I(DateToLocaleString, 0, 1),
    I(DateToLocaleDateString, 0, 1), I(DateToLocaleTimeString, 0, 1),
    // Objects, properties and calls.
    I(GetObjectMeta, 1, 1), I(SetObjectMeta, 1, 2), I(HasOwnProperty, 1, 2), I(DefineGetter, 0, 3),
    I(DefineSetter, 0, 3), I(LookupGetter, 0, 2), I(LookupSetter, 0, 2), I(PushArgCount, 0, 0),
    I(GetArgument, 0, 1), I(CallWithArrayArgs, 0, 3), I(Call, 0, INTRINSIC_VARIADIC), I(Eval, 1, 1),
    I(NewObjectOfClass, 1, 0), I(NewError, 2, 0), I(IsThisGlobal, 0, 0), I(IsOwnGlobalOf, 0, 2),
    // Types and conversions.
    I(TestType, 1, 1), I(CheckType, 1, 1), I(ToInteger, 0, 1), I(ToInt32, 0, 1), I(ToUint32, 0, 1),
    I(ToObject, 0, 1), I(ToPrimitiveHint, 1, 1), I(ToPrimitiveString, 1, 1), I(ToPrimitiveNumber, 1, 1),
};
#undef I

}  // namespace

// The match is exact and case-sensitive, and an empty name finds nothing.
const ScriptIntrinsic* FindScriptIntrinsic(std::u16string_view name) noexcept {
  for (const ScriptIntrinsic& entry : kIntrinsics) {
    std::string_view own(entry.name);
    // Comparing lengths first keeps the loop below inside name, and stops Day from matching DayX.
    if (own.size() != name.size()) continue;
    bool same = true;
    // The table's names are ASCII, so widening a char gives its UTF-16 unit.
    for (size_t i = 0; i < own.size() && same; ++i) same = name[i] == static_cast<char16_t>(own[i]);
    if (same) return &entry;
  }
  return nullptr;
}

const ScriptIntrinsic* ScriptIntrinsics(uint32_t* count) noexcept {
  *count = sizeof kIntrinsics / sizeof kIntrinsics[0];
  return kIntrinsics;
}
