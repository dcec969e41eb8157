/*
 * Checks the interpreter's built-in instructions for strings, numbers, URIs and dates one at a
 * time, mostly without compiling any source. RunOne stores the operands as globals, builds a
 * record that loads them, applies the instruction and returns, and gives the outcome as text.
 * RunCases does this for a table of cases with a new Machine for each. Where the table form does
 * not fit, a test compiles a throwaway program and overwrites its code words, or calls the C++
 * function directly. The date tests share a fixture that installs a manual clock, which fixes both
 * the time and the zone offset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/base/time/core_clock.h"
#include "core/script/interpreter/script_intrinsics.h"
#include "core/script/tests/interpreter_machine.h"

namespace {

using interpreter_test::Machine;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// An operand: a number or, when text is set, a string.
struct Operand {
  Operand(double n) : number(n) {}  // NOLINT: the tables read best without wrappers
  Operand(int n) : number(n) {}  // NOLINT
  Operand(const char* t) : text(t) {}  // NOLINT
  double number = 0;
  // Null means that number is the operand; an empty string is still a string operand, as the URI
  // cases need.
  const char* text = nullptr;
};

// Runs one instruction over operands read from globals a0, a1, ... and
// answers the result as the run's text (or its error).
std::string RunOne(Machine& machine, Opcode op, const std::vector<Operand>& operands, uint32_t operand = 0) {
  // For three operands the record is five words: GetName 0, GetName 1, GetName 2, the instruction
  // under test, Return. The loads run in order, so the last operand ends on top of the stack.
  std::vector<uint32_t> words;
  std::vector<ScriptCell*> names;
  for (size_t i = 0; i < operands.size(); ++i) {
    std::string name = "a" + std::to_string(i);
    EngineValue value = operands[i].text
                            ? EngineValue::Reference(TAG_STRING, MakeString8(machine.globals, operands[i].text))
                            : EngineValue::Number(operands[i].number);
    machine.DefineGlobal(name, value);
    names.push_back(machine.Name(name));
    // The index is a position in the constant list, so names has to grow in step with the words.
    words.push_back(MakeIndexCountInstruction(Opcode::GetName, static_cast<uint32_t>(i), 0));
  }
  words.push_back(MakeInstruction(op, operand));
  words.push_back(MakeInstruction(Opcode::Return));
  CompiledFunctionCell* record = machine.MakeRecord(words, names, static_cast<uint32_t>(operands.size() + 2));
  if (!machine.Prepare(record)) return "no frame";
  int code = machine.RunToEnd();
  if (code == RUN_HOST_ENTRY_RETURNED) {
    // The raw stack value is read here because machine.result has lost the type. The quotes keep
    // the string "3" apart from the number 3 in the expected texts.
    EngineValue top = *machine.context.stack_top;
    if (top.IsString()) return "\"" + interpreter_test::Narrow(StringText(static_cast<StringCell*>(top.AsCell()))) + "\"";
    return machine.result;
  }
  return code == RUN_ERROR ? machine.error : "run code " + std::to_string(code);
}

struct Case {
  Opcode op;
  std::vector<Operand> operands;
  const char* expected;
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A new machine per case keeps the globals a0, a1 and so on of one case from reaching the
    // next.
    Machine machine;
    ASSERT_TRUE(machine.ready);
    SCOPED_TRACE(std::string(FindOpcodeInfo(static_cast<unsigned>(c.op))->name) + " -> " + c.expected);
    EXPECT_EQ(RunOne(machine, c.op, c.operands), c.expected);
  }
}

// Positions are clamped, not rejected: Substring of "hello" with 4 and 1 swaps them and takes
// units 1 to 3, "ell", while -3 and NaN both become 0 and give an empty string. LastIndexOf treats
// NaN as a search from the end, hence 5, but infinity as 0. Character codes wrap at 65536, so 65 +
// 65536 is again 65, "A".
TEST(InterpreterIntrinsicsTest, StringPieces) {
  RunCases({
      {Opcode::StringLength, {"abc"}, "3"},
      {Opcode::CharAt, {"abc", 1}, "\"b\""},
      {Opcode::CharAt, {"abc", NaN}, "\"a\""},
      {Opcode::CharAt, {"abc", 1.5}, "\"\""},
      {Opcode::CharAt, {"abc", 3}, "\"\""},
      {Opcode::CharAt, {"abc", -1}, "\"\""},
      {Opcode::CharCodeAt, {"abc", 2}, "99"},
      {Opcode::CharCodeAt, {"abc", 3}, "NaN"},
      {Opcode::IndexOf, {"abcabc", "c", 3}, "5"},
      {Opcode::IndexOf, {"abcabc", "c", -7}, "2"},
      {Opcode::IndexOf, {"abc", "", 10}, "3"},
      {Opcode::IndexOf, {"abcabc", "c", 3.9}, "5"},
      // The infinities count as 0, as NaN does.
      {Opcode::IndexOf, {"abcabc", "a", INF}, "0"},
      {Opcode::IndexOf, {"abc", "x", 0}, "-1"},
      {Opcode::LastIndexOf, {"abcabc", "c", NaN}, "5"},
      {Opcode::LastIndexOf, {"abcabc", "c", 4}, "2"},
      {Opcode::LastIndexOf, {"abcabc", "a", INF}, "0"},
      {Opcode::Substring, {"hello", 4, 1}, "\"ell\""},
      {Opcode::Substring, {"hello", -3, NaN}, "\"\""},
      {Opcode::Substring, {"hello", 2, 99}, "\"llo\""},
      {Opcode::FromCharCode, {65 + 65536}, "\"A\""},
      {Opcode::FromCharCode, {-65536 + 66}, "\"B\""},
      {Opcode::CompareSubstrings, {"abcd", 1, "xbcy", 1, 2}, "0"},
      {Opcode::CompareSubstrings, {"abcd", 1, "xbdy", 1, 2}, "-1"},
      {Opcode::CompareSubstrings, {"ab", 0, "abc", 0, 3}, "-1"},
      {Opcode::ToUpperCase, {"aBc-1"}, "\"ABC-1\""},
      {Opcode::ToLowerCase, {"aBC-1"}, "\"abc-1\""},
      {Opcode::PushNativeCodeText, {0}, "\"[ecmascript code]\""},
  });
}

TEST(InterpreterIntrinsicsTest, CaseMappingReachesBeyondAscii) {
  Machine second;
  second.DefineGlobal("a0", EngineValue::Reference(TAG_STRING, MakeString(second.globals, u"\u00c0\u0391x")));
  std::vector<uint32_t> words = {MakeIndexCountInstruction(Opcode::GetName, 0, 0), MakeInstruction(Opcode::ToLowerCase),
                                 MakeInstruction(Opcode::Return)};
  // The source only has to yield a record with at least three words and a0 as a constant; its own
  // code never runs.
  CompiledFunctionCell* record = second.Compile("a0; a0; a0;");
  ASSERT_NE(record, nullptr);
  ASSERT_GE(record->code_length, 3u);
  // Replace the code with the three words; the name constant a0 is the first.
  std::memcpy(record->code, words.data(), words.size() * sizeof(uint32_t));
  ASSERT_TRUE(second.Prepare(record));
  ASSERT_EQ(second.RunToEnd(), RUN_HOST_ENTRY_RETURNED);
  EXPECT_EQ(StringText(static_cast<StringCell*>(second.context.stack_top->AsCell())), u"\u00e0\u03b1x");
}

TEST(InterpreterIntrinsicsTest, EscapeSafeCharacters) {
  const char* safe = "AZaz09@*_+-./";
  // Walks the string up to its terminator, so each listed character is checked by itself and named
  // on failure.
  for (const char* p = safe; *p; ++p) EXPECT_TRUE(IsEscapeSafe(static_cast<unsigned char>(*p))) << *p;
  for (uint32_t code : {0x20u, 0x21u, 0x25u, 0x3au, 0x7eu, 0xe9u, 0x4e00u}) EXPECT_FALSE(IsEscapeSafe(code)) << code;
  RunCases({{Opcode::IsEscapeSafe, {64}, "true"}, {Opcode::IsEscapeSafe, {126}, "false"}});
}

// Radix 0 lets the text decide, so "0x1f" reads as hexadecimal and "12px" as decimal up to the
// first bad character. A radix outside 2 to 36 gives NaN, as 1 and 37 show. In base 36 z is the
// digit 35, so "-z" is -35.
TEST(InterpreterIntrinsicsTest, ParseIntAndParseFloat) {
  RunCases({
      {Opcode::ParseInt, {" 0x1f", 16}, "31"},
      {Opcode::ParseInt, {"0x1f", 0}, "31"},
      {Opcode::ParseInt, {"12px", 0}, "12"},
      {Opcode::ParseInt, {"-z", 36}, "-35"},
      {Opcode::ParseInt, {"12", 37}, "NaN"},
      {Opcode::ParseInt, {"12", 1}, "NaN"},
      {Opcode::ParseInt, {"x", 10}, "NaN"},
      {Opcode::ParseFloat, {"  3.5e2x"}, "350"},
      {Opcode::ParseFloat, {"-Infinityx"}, "-Infinity"},
      {Opcode::ParseFloat, {"."}, "NaN"},
  });
}

TEST(InterpreterIntrinsicsTest, UriCoding) {
  // The second operand of UriEncode lists the punctuation to leave as it is. With this set "/"
  // survives; with the shorter set in the second case it becomes %2F.
  const char* uri_keep = ";/?:@&=+$,-_.!~*'()#";
  // For UriDecode the second operand lists characters whose escapes must stay: %23 is "#", so it
  // remains when "#" is listed, while %41 becomes "A" either way. The malformed cases expect null:
  // cut-off escapes, bad hex digits, a missing or wrong continuation byte, a stray continuation
  // byte, a five-byte lead and a value above U+10FFFF.
  RunCases({
      {Opcode::UriEncode, {"a b/~", uri_keep}, "\"a%20b/~\""},
      {Opcode::UriEncode, {"a b/~", "-_.!~*'()"}, "\"a%20b%2F~\""},
      {Opcode::UriDecode, {"%23%41", ";/?:@&=+$,#"}, "\"%23A\""},
      {Opcode::UriDecode, {"%23%41", ""}, "\"#A\""},
      {Opcode::UriDecode, {"%", ""}, "null"},
      {Opcode::UriDecode, {"%4", ""}, "null"},
      {Opcode::UriDecode, {"%zz", ""}, "null"},
      {Opcode::UriDecode, {"%C3", ""}, "null"},
      {Opcode::UriDecode, {"%C3%41", ""}, "null"},
      {Opcode::UriDecode, {"%80", ""}, "null"},
      {Opcode::UriDecode, {"%F8%80%80%80", ""}, "null"},
      {Opcode::UriDecode, {"%F4%90%80%80", ""}, "null"},
  });
  Machine machine;
  ScriptEngineGlobals& g = machine.globals;
  // The three characters cover UTF-8 lengths of two, three and four bytes, the last from a
  // surrogate pair that has to be joined before it is encoded.
  StringCell* encoded = ScriptUriEncode(g, u"\u00e9\u20ac\U0001F600", u"");
  ASSERT_NE(encoded, nullptr);
  EXPECT_EQ(StringText(encoded), u"%C3%A9%E2%82%AC%F0%9F%98%80");
  StringCell* decoded = ScriptUriDecode(g, StringText(encoded), u"");
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(StringText(decoded), u"\u00e9\u20ac\U0001F600");
  // A lone surrogate of either half cannot be written as UTF-8.
  EXPECT_EQ(ScriptUriEncode(g, u"a\xd800", u""), nullptr);
  EXPECT_EQ(ScriptUriEncode(g, u"\xd800x", u""), nullptr);
  EXPECT_EQ(ScriptUriEncode(g, u"\xdc00", u""), nullptr);
}

// A digit count of -1 for NumberToExponential means as many digits as the value needs. A radix of
// 40 is out of range and falls back to decimal, so 255 stays "255". The values 4294967296 and
// -2147483648 lie at the edges of 32-bit arithmetic.
TEST(InterpreterIntrinsicsTest, NumberText) {
  RunCases({
      {Opcode::NumberToFixed, {1.5, 2}, "\"1.50\""},
      {Opcode::NumberToFixed, {-0.0005, 3}, "\"-0.001\""},
      {Opcode::NumberToFixed, {NaN, 2}, "\"NaN\""},
      {Opcode::NumberToPrecision, {123.456, 4}, "\"123.5\""},
      {Opcode::NumberToPrecision, {5, 0}, "error 2 41"},
      {Opcode::NumberToExponential, {123456, 2}, "\"1.23e+5\""},
      {Opcode::NumberToExponential, {123456, -1}, "\"1.23456e+5\""},
      {Opcode::NumberToRadixString, {255, 16}, "\"ff\""},
      {Opcode::NumberToRadixString, {-255, 2}, "\"-11111111\""},
      {Opcode::NumberToRadixString, {0, 2}, "\"0\""},
      {Opcode::NumberToRadixString, {35, 36}, "\"z\""},
      {Opcode::NumberToRadixString, {4294967296.0, 16}, "\"100000000\""},
      {Opcode::NumberToRadixString, {-2147483648.0, 16}, "\"-80000000\""},
      {Opcode::NumberToRadixString, {255, 40}, "\"255\""},
  });
}

class InterpreterDateTest : public ::testing::Test {
 protected:
  // The clock is a member, so it exists before this body installs it, and the destructor body
  // removes it before the member is destroyed.
  InterpreterDateTest() : clock_(0, 0) { SetCoreClock(&clock_); }
  ~InterpreterDateTest() override { SetCoreClock(nullptr); }
  ManualClock clock_;
};

TEST_F(InterpreterDateTest, DateTextsFollowTheLocalOffset) {
  struct OffsetCase {
    int32_t bias_seconds;  // positive west
    Opcode op;
    double time;
    const char* expected;
  };
  // The printed offset has the opposite sign to the bias: -3600 gives GMT+0100 and 01:00:00 for
  // time 0. A bias of 19800 seconds is 5 hours 30 minutes west, so midnight UTC reads 18:30:00
  // GMT-0530.
  const OffsetCase cases[] = {
      {-3600, Opcode::DateToUtcString, 0, "\"Thu, 01 Jan 1970 00:00:00 GMT\""},
      {-3600, Opcode::DateToString, 0, "\"Thu, 01 Jan 1970 01:00:00 GMT+0100\""},
      {-3600, Opcode::DateToDateString, 0, "\"Thu, 01 Jan 1970\""},
      {-3600, Opcode::DateToTimeString, 0, "\"01:00:00 GMT+0100\""},
      {-3600, Opcode::DateToLocaleString, 0, "\"Thursday January 01, 01:00:00 GMT+0100 1970\""},
      {-3600, Opcode::DateToLocaleDateString, 0, "\"Thursday January 01, 1970\""},
      {-3600, Opcode::DateToLocaleTimeString, 0, "\"01:00:00 GMT+0100\""},
      {1800, Opcode::DateToTimeString, 0, "\"23:30:00 GMT-0030\""},
      {0, Opcode::DateToTimeString, 0, "\"00:00:00 GMT+0000\""},
      {-5400, Opcode::DateToTimeString, 0, "\"01:30:00 GMT+0130\""},
      {19800, Opcode::DateToTimeString, 0, "\"18:30:00 GMT-0530\""},
      // 0999-12-31T00:00:00Z: years below 1000 take four digits.
      {0, Opcode::DateToUtcString, -30610310400000.0, "\"Tue, 31 Dec 0999 00:00:00 GMT\""},
      {0, Opcode::DateToString, NaN, "\"NaN\""},
      // Every full hour is that hour.
      {0, Opcode::DateToUtcString, 7 * 3600000.0, "\"Thu, 01 Jan 1970 07:00:00 GMT\""},
  };
  for (const OffsetCase& c : cases) {
    // The bias is set before the machine is built, so the whole run sees one offset.
    clock_.SetTimeZoneBiasSeconds(c.bias_seconds);
    Machine machine;
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(RunOne(machine, c.op, {c.time}), c.expected);
  }
}

TEST_F(InterpreterDateTest, DatePieces) {
  // 2001-02-03T04:05:06.789Z, a Saturday.
  const double t = 981173106789.0;
  RunCases({
      {Opcode::YearFromTime, {t}, "2001"},
      {Opcode::MonthFromTime, {t}, "1"},
      {Opcode::DateFromTime, {t}, "3"},
      {Opcode::WeekDay, {t}, "6"},
      {Opcode::HourFromTime, {t}, "4"},
      {Opcode::MinFromTime, {t}, "5"},
      {Opcode::SecFromTime, {t}, "6"},
      {Opcode::MsFromTime, {t}, "789"},
      {Opcode::MsFromTime, {-1}, "999"},
      {Opcode::HourFromTime, {-1}, "23"},
      {Opcode::HourFromTime, {3600000}, "1"},
      {Opcode::MinFromTime, {-60000}, "59"},
      {Opcode::YearFromTime, {NaN}, "NaN"},
      {Opcode::Day, {t}, "11356"},
      {Opcode::TimeWithinDay, {-1}, "86399999"},
      {Opcode::TimeClip, {8.64e15 + 1}, "NaN"},
      {Opcode::TimeClip, {1.9}, "1"},
      {Opcode::MakeDay, {2001, 1, 3}, "11356"},
      {Opcode::MakeDay, {2001, NaN, 3}, "NaN"},
      {Opcode::MakeTime, {4, 5, 6, 789}, "14706789"},
      {Opcode::MakeTime, {4, 5, INF, 789}, "NaN"},
      {Opcode::MakeDate, {11356, 14706789}, "981173106789"},
      {Opcode::ParseDate, {"Sat, 03 Feb 2001 04:05:06 GMT"}, "981173106000"},
      {Opcode::ParseDate, {"no date"}, "NaN"},
  });
}

TEST_F(InterpreterDateTest, LocalAndUtcTimeAndTheClock) {
  // A bias of -7200 seconds puts local time 7200000 ms ahead of UTC, which is what LocalTime adds
  // and UtcTime takes away.
  clock_.SetTimeZoneBiasSeconds(-7200);
  clock_.SetWallMs(1234567.0);
  RunCases({
      {Opcode::LocalTime, {0}, "7200000"},
      {Opcode::UtcTime, {7200000}, "0"},
      {Opcode::LocalTime, {9e15}, "NaN"},
  });
  Machine machine;
  // PushCurrentTime takes no operand, so two words replace the start of the compiled code. The
  // result must equal the wall time given to the manual clock.
  std::vector<uint32_t> words = {MakeInstruction(Opcode::PushCurrentTime), MakeInstruction(Opcode::Return)};
  CompiledFunctionCell* record = machine.Compile("1; 2;");
  ASSERT_NE(record, nullptr);
  std::memcpy(record->code, words.data(), words.size() * sizeof(uint32_t));
  ASSERT_TRUE(machine.Prepare(record));
  ASSERT_EQ(machine.RunToEnd(), RUN_HOST_ENTRY_RETURNED);
  EXPECT_EQ(machine.result, "1234567");
}

}  // namespace
