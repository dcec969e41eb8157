#include <gtest/gtest.h>

#include <string>

#include "core/base/memory/core_alloc.h"
#include "core/script/tests/compiler_compile_support.h"
#include "core/script/tests/interpreter_machine.h"

namespace {

// The generator's code of  function f() { return <expression>; }, before
// the optimisation pass (which cannot look past a PushDouble's data words
// and never sees the top level).
std::string Generated(const std::string& expression) {
  Compilation compiled = Compile("function f() { return " + expression + "; }");
  EXPECT_EQ(compiled.status, STATUS_OK) << expression << " error " << compiled.error;
  return compiled.functions.size() > 1 ? compiled.functions[1] : "";
}

struct Row {
  const char* expression;
  const char* code;
};

TEST(CompilerConversionsTest, OperandsKnownToBeNumbersOrPrimitivesGetNoConversion) {
  const Row rows[] = {
      // Literals.
      {"a * 0.5", "GetName 0; ToPrimitiveNumber 0; PushDouble 0.5; Multiply; Return"},
      {"1 + 'x'", "PushInt 1; PushStringConstant 0; Add; Return"},
      {"a < 'x'", "GetName 1; ToPrimitiveHint 2; PushStringConstant 0; Less; Return"},
      {"null + a", "PushNull; GetName 0; ToPrimitiveHint 0; Add; Return"},
      // Results of arithmetic, ++ and --, and the number-making unary operators.
      {"a - -b", "GetName 0; ToPrimitiveNumber 0; GetName 1; ToPrimitiveNumber 0; Negate; Subtract; Return"},
      {"(a * b) % c++",
       "GetName 0; ToPrimitiveNumber 0; GetName 1; ToPrimitiveNumber 0; Multiply; GetName 2; ToPrimitiveNumber 0; Dup; "
       "AddInt 1; PutName 2; Modulo; Return"},
      {"~(a | 0) * +b",
       "GetName 0; ToPrimitiveNumber 0; PushInt 0; BitOr; BitNot; GetName 1; ToPrimitiveNumber 0; Multiply; Return"},
      {"++a / 2", "GetName 0; ToPrimitiveNumber 0; AddInt 1; Dup; PutName 0; PushInt 2; Divide; Return"},
      // Assignments, commas, conditionals and logical operators give what their parts give.
      {"(x = 3) * y", "PushInt 3; Dup; PutName 0; GetName 1; ToPrimitiveNumber 0; Multiply; Return"},
      {"(x -= 1) >> 1",
       "GetName 0; ToPrimitiveNumber 0; PushInt 1; Subtract; Dup; PutName 0; PushInt 1; ShiftRight; Return"},
      {"(a, 2) * (c ? 1 : 2)",
       "GetName 0; Pop; PushInt 2; GetName 1; ToBoolean; JumpIfFalse 3; PushInt 1; Multiply; Return; PushInt 2; "
       "JumpBack 4"},
      {"(1 && 2) * (c || 3)",
       "PushInt 1; Dup; ToBoolean; JumpIfFalse 2; Pop; PushInt 2; GetName 0; Dup; ToBoolean; JumpIfTrue 2; Pop; "
       "PushInt 3; ToPrimitiveNumber 0; Multiply; Return"},
      // Primitives that are not numbers still become numbers.
      {"-'3'", "PushStringConstant 0; ToPrimitiveNumber 0; Negate; Return"},
      {"true * a", "PushBoolean 1; ToPrimitiveNumber 0; GetName 0; ToPrimitiveNumber 0; Multiply; Return"},
      {"(a + b) * 2", "GetName 0; ToPrimitiveHint 0; GetName 1; ToPrimitiveHint 0; Add; ToPrimitiveNumber 0; PushInt 2; "
                      "Multiply; Return"},
      {"(x = '4') - 1", "PushStringConstant 0; Dup; PutName 1; ToPrimitiveNumber 0; PushInt 1; Subtract; Return"},
      {"(c ? 1 : o) * 2",
       "GetName 0; ToBoolean; JumpIfFalse 5; PushInt 1; ToPrimitiveNumber 0; PushInt 2; Multiply; Return; GetName 1; "
       "JumpBack 6"},
      // Compound + may give a string, a primitive all the same.
      {"(s += 1) < typeof t",
       "GetName 0; ToPrimitiveHint 0; PushInt 1; Add; Dup; PutName 0; GetNameOrUndefined 1; TypeOf; Less; Return"},
      // Keys and type checks keep their words.
      {"o[1.5] instanceof F",
       "GetName 0; ToObject; PushDouble 1.5; ToPropertyKey; GetElement; GetName 1; CheckType 0; InstanceOf; Return"},
  };
  for (const Row& row : rows) EXPECT_EQ(Generated(row.expression), row.code) << row.expression;
}

// The code of f after the optimisation pass, in slot mode.
std::string Optimised(const std::string& function) {
  Options options;
  options.optimise = true;
  Compilation compiled = Compile(function, options);
  EXPECT_EQ(compiled.status, STATUS_OK) << function << " error " << compiled.error;
  return compiled.functions.size() > 1 ? compiled.functions[1] : "";
}

TEST(CompilerConversionsTest, VariablesOnlyEverGivenPrimitivesAreReadWithoutAHint) {
  const Row rows[] = {
      // i is stored 0 and i + 1; the parameter n may be anything.
      {"function f(n) { for (var i = 0; i < n; i++); }",
       "PushInt 0; PutScopedVar 1; GetLocal 1; GetLocal 0; ToPrimitiveHint 2; Less; JumpIfTrue 2; PushUndefined; "
       "Return; GetLocal 1; ToPrimitiveNumber 0; AddInt 1; PutScopedVar 1; JumpBack 12"},
      // Never stored: undefined, a primitive.
      {"function f() { var u; return u < 1; }", "GetLocal 0; PushInt 1; Less; Return"},
      // An object, a call's result and a value from another block keep it.
      {"function f() { var o = {}, p = 'x'; return o < p; }",
       "NewObject; PutScopedVar 0; PushStringConstant 0; PutScopedVar 1; GetLocal 0; ToPrimitiveHint 2; GetLocal 1; "
       "Less; Return"},
      {"function f(g) { var c = g(); return c + 1; }",
       "GetScopedVarWithThis 0; Call 0; PutScopedVar 1; GetLocal 1; ToPrimitiveHint 0; PushInt 1; Add; Return"},
      {"function f(a) { var x = a ? 1 : 2; return x < 3; }",
       "GetLocal 0; ToBoolean; JumpIfFalse 7; PushInt 1; PutScopedVar 1; GetLocal 1; ToPrimitiveHint 2; PushInt 3; "
       "Less; Return; PushInt 2; JumpBack 8"},
      // A closure or arguments could store anything.
      {"function f() { var i = 0; function h() { i = {}; } h(); return i < 1; }",
       "NewClosure 1; PutScopedVar 1; PushInt 0; PutScopedVar 0; GetScopedVarWithThis 1; Call 0; Pop; GetLocal 0; "
       "ToPrimitiveHint 2; PushInt 1; Less; Return"},
  };
  for (const Row& row : rows) EXPECT_EQ(Optimised(row.expression), row.code) << row.expression;
}

// The values these operators give, so that a conversion left out where it
// mattered shows as a wrong result, in one long run and a unit at a time.
TEST(CompilerConversionsTest, TheShortenedOperatorsGiveTheSameValues) {
  const Row rows[] = {
      {"-'3' + 1", "-2"},
      {"'5' * 2 + true * 3", "13"},
      {"var x; (x = '4') * 2 + x", "84"},
      {"var x = '7'; (x -= 1) + 1", "7"},
      {"var s = 'a'; (s += 1) + 2", "a12"},
      {"var c = 0; (c ? 1 : '9') * 2", "18"},
      {"(1 && '5') * 2 + (0 || 3) * 2", "16"},
      {"1 + 2 + '3' + 4 * 5", "3320"},
      {"'3' - - '2'", "5"},
      {"var a = '2'; (a++) + a", "5"},
      {"(2, '6') / 2 + (3, 4) % 3", "4"},
      {"~'1' * +'2.5' + (null + 1)", "-4"},
      {"'10' < 9 == false", "true"},
      {"function f(n) { return n * 0.5 + -n + typeof n; } f('4')", "-2string"},
      {"function f(n) { var s = 0, t = ''; for (var i = 0; i < n; i++) { s = (s + i * 7) % 11; t += i; } "
       "var u; return s + t + (u < 1) + (u + 1); } f('5')",
       "401234falseNaN"},
      {"function f(o) { var x = o; var y = 2; return (x < y) + ',' + (y < x); } f({ valueOf: 3 })", "false,true"},
  };
  for (const Row& row : rows) {
    for (int32_t budget : {1000000, 1}) {
      interpreter_test::Machine machine;
      ASSERT_TRUE(machine.ready);
      EXPECT_EQ(machine.Evaluate(row.expression, budget), row.code) << row.expression << " budget " << budget;
    }
  }
}

}  // namespace
