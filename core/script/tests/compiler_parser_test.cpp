/*
 * Compiles short scripts through the Compile helper and compares the printed instructions,
 * statuses and error numbers with expected values. The first tests pin whole listings, with
 * functions[0] as the top-level code and nested functions after it. Later ones pin the unwinding
 * done by jumps, the error codes and the loose syntax that is accepted, and the last ones stress
 * depth, length and memory. A listing is compared as text, so a changed constant index or jump
 * distance fails it as surely as a changed instruction.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/script/compiler/script_parser.h"
#include "core/script/tests/compiler_compile_support.h"

namespace {

// Returns the listing of the top-level code. The checks here are EXPECT, because a fatal ASSERT
// needs a function that returns void. An empty function list gives an empty string, so the
// caller's comparison fails instead of reading past the end.
std::string Top(std::string_view source) {
  Compilation c = Compile(source);
  EXPECT_EQ(c.status, STATUS_OK) << source << " error " << c.error;
  return c.functions.empty() ? "" : c.functions[0];
}

// An expression leaves one value, which the statement then pops; the listing ends in PushUndefined
// and Return unless it throws first. Where Dup stands decides which value is left: x++ copies
// before AddInt and so yields the old number, ++b copies after it and yields the new one.
TEST(ScriptParserTest, ExpressionStatementsCompileToTheirSequences) {
  struct Case {
    // Some sources are accepted although they look wrong. "1 = 2;" compiles, evaluates both sides
    // and then throws at run time, with no Return after the Throw because nothing can reach it.
    const char* source;
    // Constant indices follow the order in which code is emitted, not the order in the source, and
    // the declarations are emitted after the body although they stand in front of it. In "var a, b
    // = 1, c;" the initialiser gives b index 0 first, then the declarations give a index 1 and c
    // index 2, hence DeclareVar 1, 0, 2.
    const char* code;
  };
  // A store into an object must leave its value behind. For o.x += 1 the stack before SinkTop3 is
  // object, value, value; sinking the top gives value, object, value, so PutProperty takes two and
  // one stays. With a key there is one entry more, hence SinkTop4. Calls want the function below
  // its this value: o.m(x) swaps the two, (1)() pushes null, and new duplicates the constructor,
  // marked by the second operand 2. An element key of 16777216, which is 2 to the 24th, is stored
  // by PutElement rather than PutIndex.
  const Case cases[] = {
      {"x++;", "HostNotify 1; GetName 0; ToPrimitiveNumber 0; Dup; AddInt 1; PutName 0; Pop; PushUndefined; Return"},
      {"x--", "HostNotify 1; GetName 0; ToPrimitiveNumber 0; Dup; AddInt -1; PutName 0; Pop; PushUndefined; Return"},
      {"a\n++b", "HostNotify 1; GetName 0; Pop; GetName 1; ToPrimitiveNumber 0; AddInt 1; Dup; PutName 1; Pop; "
                 "PushUndefined; Return"},
      {"a = b = 1;", "HostNotify 1; PushInt 1; Dup; PutName 0; Dup; PutName 1; Pop; PushUndefined; Return"},
      {"o.x += 1;", "HostNotify 1; GetName 0; ToObject; Dup; GetProperty 1; ToPrimitiveHint 0; PushInt 1; "
                    "Add; Dup; SinkTop3; PutProperty 1; Pop; PushUndefined; Return"},
      {"o[k] -= 2;", "HostNotify 1; GetName 0; ToObject; GetName 1; ToPropertyKey; Dup2; GetElement; "
                     "ToPrimitiveNumber 0; PushInt 2; Subtract; Dup; SinkTop4; PutElement; Pop; "
                     "PushUndefined; Return"},
      {"o.n++;", "HostNotify 1; GetName 0; ToObject; Dup; GetProperty 1; ToPrimitiveNumber 0; Dup; SinkTop3; "
                 "AddInt 1; PutProperty 1; Pop; PushUndefined; Return"},
      {"1 = 2;", "HostNotify 1; PushInt 1; Pop; PushInt 2; Pop; NewError 56:3; Throw"},
      {"typeof u;", "HostNotify 1; GetNameOrUndefined 0; TypeOf; Pop; PushUndefined; Return"},
      {"typeof (1);", "HostNotify 1; PushInt 1; TypeOf; Pop; PushUndefined; Return"},
      {"delete 5;", "HostNotify 1; PushInt 5; Pop; PushBoolean 1; Pop; PushUndefined; Return"},
      {"delete x;", "HostNotify 1; DeleteName 0; Pop; PushUndefined; Return"},
      {"void 0;", "HostNotify 1; PushInt 0; Pop; PushUndefined; Pop; PushUndefined; Return"},
      {"-a * ~b;", "HostNotify 1; GetName 0; ToPrimitiveNumber 0; Negate; GetName 1; "
                   "ToPrimitiveNumber 0; BitNot; Multiply; Pop; PushUndefined; Return"},
      {"a == b;", "HostNotify 1; GetName 0; GetName 1; Equals; Pop; PushUndefined; Return"},
      {"a < b, c;", "HostNotify 1; GetName 0; ToPrimitiveHint 2; GetName 1; ToPrimitiveHint 2; Less; Pop; GetName 2; "
                    "Pop; PushUndefined; Return"},
      {"a instanceof b;", "HostNotify 1; GetName 0; GetName 1; CheckType 0; InstanceOf; Pop; PushUndefined; Return"},
      {"k in o;", "HostNotify 1; GetName 0; ToPropertyKey; GetName 1; CheckType 0; In; Pop; PushUndefined; Return"},
      {"a - b - c;", "HostNotify 1; GetName 0; ToPrimitiveNumber 0; GetName 1; ToPrimitiveNumber 0; Subtract; "
                     "GetName 2; ToPrimitiveNumber 0; Subtract; Pop; PushUndefined; Return"},
      {"a + b * c;", "HostNotify 1; GetName 0; ToPrimitiveHint 0; GetName 1; ToPrimitiveNumber 0; GetName 2; "
                     "ToPrimitiveNumber 0; Multiply; Add; Pop; PushUndefined; Return"},
      {"[1 2];", "HostNotify 1; NewArray; Dup; PushInt 1; PutIndex 0; Dup; PushInt 2; PutIndex 1; Pop; PushUndefined; "
                 "Return"},
      {"[1,,2];", "HostNotify 1; NewArray; Dup; PushInt 1; PutIndex 0; Dup; PushInt 2; PutIndex 2; Dup; PushInt 3; "
                  "PutProperty 0; Pop; PushUndefined; Return"},
      {"[1,];", "HostNotify 1; NewArray; Dup; PushInt 1; PutIndex 0; Pop; PushUndefined; Return"},
      {"({get: 1, 7: 2, '8': 3, 1.5: 4, 16777216: 5});",
       "HostNotify 1; NewObject; Dup; PushInt 1; PutProperty 0; Dup; PushInt 2; PutIndex 7; Dup; PushInt 3; "
       "PutIndex 8; Dup; PushInt 4; PutProperty 1; Dup; PushStringConstant 2; ToPropertyKey; PushInt 5; PutElement; "
       "Pop; PushUndefined; Return"},
      {"f(1, 2);", "HostNotify 1; GetNameWithThis 0; PushInt 1; PushInt 2; Call 2; Pop; PushUndefined; Return"},
      {"o.m(x);", "HostNotify 1; GetName 0; ToObject; Dup; GetProperty 1; CheckType 0; Swap; GetName 2; Call 1:1; Pop; "
                  "PushUndefined; Return"},
      {"o[k]();", "HostNotify 1; GetName 0; ToObject; Dup; GetName 1; ToPropertyKey; GetElement; CheckType 0; Swap; "
                  "Call 0:1; Pop; PushUndefined; Return"},
      {"new C(1);", "HostNotify 1; GetName 0; CheckType 0; Dup; PushInt 1; Call 1:2; Pop; PushUndefined; Return"},
      {"new C;", "HostNotify 1; GetName 0; CheckType 0; Dup; Call 0:2; Pop; PushUndefined; Return"},
      {"(f)();", "HostNotify 1; GetNameWithThis 0; Call 0; Pop; PushUndefined; Return"},
      {"(1)();", "HostNotify 1; PushInt 1; CheckType 0; PushNull; Call 0; Pop; PushUndefined; Return"},
      {"'s'; /r/g; this; null; true; 2.5;",
       "HostNotify 1; PushStringConstant 0; Pop; PushRegExpLiteral 1; Pop; PushThis; Pop; PushNull; Pop; "
       "PushBoolean 1; Pop; PushDouble 2.5; Pop; PushUndefined; Return"},
      {"x = 1 var y = 2", "DeclareVar 1:2; HostNotify 1; PushInt 1; Dup; PutName 0; Pop; PushInt 2; Dup; PutName 1; "
                          "Pop; PushUndefined; Return"},
      {"var a, b = 1, c;", "DeclareVar 1:2; DeclareVar 0:2; DeclareVar 2:2; HostNotify 1; PushInt 1; Dup; PutName 0; "
                           "Pop; PushUndefined; Pop; PushUndefined; Return"},
      {"var a;", "DeclareVar 0:2; HostNotify 1; PushUndefined; Return"},
      {"const c = 1; c = 2;", "DeclareVar 0:2; HostNotify 1; PushInt 1; Dup; PutName 0; Pop; PushInt 2; Dup; "
                              "PutName 0; Pop; PushUndefined; Return"},
      // Its event, like every other, is laid out only with debug info.
      {"debugger;", "HostNotify 1; PushUndefined; Return"},
  };
  for (const Case& c : cases) EXPECT_EQ(Top(c.source), c.code) << c.source;
}

// Jump distances count words from the one after the jump, forwards or backwards. In "if (a) b;
// else c;" JumpIfFalse 4 passes GetName 1, Pop, PushUndefined and Return to reach GetName 2, and
// JumpBack 5 at word 10 counts from word 11 and lands on PushUndefined at word 6. Any instruction
// added or removed between a jump and its target changes the number.
TEST(ScriptParserTest, StatementsCompileToTheirShapes) {
  struct Case {
    const char* source;
    // A finally body is laid out once and called from two places. In "try { a; } finally { b; }"
    // normal flow runs LeaveTry and CallFinally 2, which reaches GetName 1. An exception enters at
    // Nop13, 9 words after EnterTry, is parked in activation variable 1, calls the same body with
    // CallFinallyBack 6, and is then thrown again.
    const char* code;
  };
  // Branches that meet must leave the stack equally deep. In the switch, the tested value is
  // popped both on a match and on the way to the default. In a || b && c, both jumps arrive at the
  // final Pop with the deciding value still on the stack. For eval(s), the direct path is taken
  // when the name still holds the global's own eval; an argument that fails TestType 11 skips Eval
  // and is itself the result.
  const Case cases[] = {
      {"if (a) b;", "HostNotify 1; GetName 0; ToBoolean; JumpIfFalse 2; GetName 1; Pop; PushUndefined; Return"},
      {"if (a) b; else c;", "HostNotify 1; GetName 0; ToBoolean; JumpIfFalse 4; GetName 1; Pop; PushUndefined; "
                            "Return; GetName 2; Pop; JumpBack 5"},
      // The condition is parsed first and compiled after the body.
      {"while (a) b;", "HostNotify 1; GetName 1; ToBoolean; JumpIfTrue 2; PushUndefined; Return; GetName 0; Pop; "
                       "JumpBack 8"},
      {"do a; while (b)", "HostNotify 1; GetName 0; Pop; GetName 1; ToBoolean; JumpBackIfTrue 5; PushUndefined; "
                          "Return"},
      {"for (;;) break;", "HostNotify 1; PushUndefined; Return"},
      {"with (o) x;", "HostNotify 1; GetName 0; ToObject; PushWithScope; GetName 1; Pop; PopScope; PushUndefined; "
                      "Return"},
      {"throw e;", "HostNotify 1; GetName 0; Throw"},
      {"switch (d) { case 1: a; default: b; }",
       "HostNotify 1; GetName 2; Dup; PushInt 1; StrictEquals; JumpIfFalse 7; Pop; GetName 0; Pop; GetName 1; Pop; "
       "PushUndefined; Return; Pop; JumpBack 6"},
      {"try { a; } finally { b; }",
       "HostNotify 1; EnterTry 9; GetName 0; Pop; LeaveTry; CallFinally 2; PushUndefined; Return; GetName 1; Pop; "
       "ReturnFromFinally; Nop13; PutActivationVar 1; CallFinallyBack 6; GetActivationVar 1; DeleteActivationVar 1; "
       "Throw"},
      // Leaving the try on the way out calls its finally first.
      {"L: for (;;) { try { break L; } finally {} }",
       "HostNotify 1; EnterTry 5; LeaveTry; CallFinally 2; PushUndefined; Return; ReturnFromFinally; Nop13; "
       "PutActivationVar 1; CallFinallyBack 4; GetActivationVar 1; DeleteActivationVar 1; Throw"},
      {"eval(s);", "HostNotify 1; FindNameBase 0; Dup; GetProperty 0; IsOwnGlobalOf; JumpIfFalse 8; GetName 1; Dup; "
                   "TestType 11; JumpIfFalse 1; Eval 0; Pop; PushUndefined; Return; GetNameWithThis 0; GetName 1; "
                   "Call 1; JumpBack 7"},
      {"[a, b] = c;", "HostNotify 1; GetName 0; Dup; ToObject; PutActivationVar 1; GetActivationVar 1; ToObject; "
                      "PushInt 0; ToPropertyKey; GetElement; Dup; PutName 1; Pop; GetActivationVar 1; ToObject; "
                      "PushInt 1; ToPropertyKey; GetElement; Dup; PutName 2; Pop; DeleteActivationVar 1; Pop; "
                      "PushUndefined; Return"},
      {"a || b && c;", "HostNotify 1; GetName 0; Dup; ToBoolean; JumpIfTrue 7; Pop; GetName 1; Dup; ToBoolean; "
                       "JumpIfFalse 2; Pop; GetName 2; Pop; PushUndefined; Return"},
      {"c ? 1 : 2;", "HostNotify 1; GetName 0; ToBoolean; JumpIfFalse 4; PushInt 1; Pop; PushUndefined; Return; "
                     "PushInt 2; JumpBack 5"},
      {"delete o.p;", "HostNotify 1; GetName 0; Dup; TestType 0; JumpIfFalse 5; PushStringConstant 1; DeleteElement; "
                      "Pop; PushUndefined; Return; Pop; PushBoolean 1; JumpBack 6"},
      // Declared functions are made before the body runs, wherever they stand.
      {"if (x) { function h() {} }", "DeclareVar 2:2; NewClosure 1; PutName 2; HostNotify 1; GetName 0; ToBoolean; "
                                     "JumpIfFalse 0; PushUndefined; Return"},
      {"function o.m() {}", "DeclareVar 2:2; NewClosure 0; PutName 2; HostNotify 1; GetName 1; ToObject; GetName 2; "
                            "Dup; SinkTop3; PutProperty 3; Pop; PushUndefined; Return"},
  };
  for (const Case& c : cases) EXPECT_EQ(Top(c.source), c.code) << c.source;
}

// Each function gets a listing of its own, with its own constant indices starting at 0, so the
// same number in two listings may mean different constants. Unlike the top level, a function has
// no HostNotify.
TEST(ScriptParserTest, FunctionsCompileIntoTheirOwnUnits) {
  struct Case {
    const char* source;
    // Expected listings in the order they are reported: the top level first, then a function
    // before the ones nested in it, as the wrapper of the named expression g comes before g
    // itself.
    std::vector<std::string> functions;
  };
  // When a return leaves a try, the value waits in activation variable 1 while the finally runs,
  // and the exception path uses variable 2, so the two cannot overwrite each other. A line break
  // after return ends the statement, so the 1 on the next line is never compiled into f.
  const Case cases[] = {
      {"function f(a, a) { return a }",
       {"DeclareVar 1:2; NewClosure 0; PutName 1; HostNotify 1; PushUndefined; Return", "GetName 0; Return"}},
      {"function f() { return\n1 }",
       {"DeclareVar 1:2; NewClosure 0; PutName 1; HostNotify 1; PushUndefined; Return", "PushUndefined; Return"}},
      // A named expression is a call of a wrapper that makes and returns it.
      {"(function g() { return g; });",
       {"HostNotify 1; NewClosure 0; CheckType 0; PushNull; Call 0; Pop; PushUndefined; Return",
        "DeclareVar 1:2; NewClosure 0; PutName 1; GetName 1; Return", "GetName 0; Return"}},
      // The value is kept aside while the finally runs.
      {"function f() { try { return 1 } finally { x = 2 } }",
       {"DeclareVar 1:2; NewClosure 0; PutName 1; HostNotify 1; PushUndefined; Return",
        "EnterTry 12; PushInt 1; PutActivationVar 1; LeaveTry; CallFinally 3; GetActivationVar 1; "
        "DeleteActivationVar 1; Return; PushInt 2; Dup; PutName 0; Pop; ReturnFromFinally; Nop13; "
        "PutActivationVar 2; CallFinallyBack 8; GetActivationVar 2; DeleteActivationVar 2; Throw"}},
      {"({get a() { return 1 }});",
       {"HostNotify 1; NewObject; Dup; PushStringConstant 1; ToPropertyKey; NewClosure 0; DefineGetter; Pop; Pop; "
        "PushUndefined; Return",
        "PushInt 1; Return"}},
      {"x = function (p) { var q = p; };",
       {"HostNotify 1; NewClosure 0; Dup; PutName 1; Pop; PushUndefined; Return",
        "DeclareVar 1:2; GetName 0; Dup; PutName 1; Pop; PushUndefined; Return"}},
  };
  for (const Case& c : cases) {
    Compilation compiled = Compile(c.source);
    // A failed compile stops the test here, before listings that mean nothing are compared.
    ASSERT_EQ(compiled.status, STATUS_OK) << c.source << " error " << compiled.error;
    EXPECT_EQ(compiled.functions, c.functions) << c.source;
  }
}

// With keep_completion the script returns the value of its last expression statement instead of
// undefined. That value lives in activation variable 1, which starts as undefined, so an empty or
// value-free script still has something to return.
TEST(ScriptParserTest, AKeptCompletionValueSurvivesDebuggerAndSwitch) {
  Options options;
  options.keep_completion = true;
  options.debug_info = true;
  Compilation compiled = Compile("1; debugger;", options);
  ASSERT_EQ(compiled.status, STATUS_OK);
  // The 1 is stored by PutActivationVar where other listings have Pop. The DebugEvent that follows
  // leaves the variable alone, so 1 is what gets returned.
  EXPECT_EQ(compiled.functions[0],
            "HostNotify 1; PushUndefined; PutActivationVar 1; PushInt 1; PutActivationVar 1; DebugEvent 1@6; "
            "GetActivationVar 1; DeleteActivationVar 1; Return");
  compiled = Compile("switch (1) { case 1: 5 }", options);
  ASSERT_EQ(compiled.status, STATUS_OK);
  // The switch saves the completion value in variable 2 before its cases and puts it back after
  // them. Here variable 1 starts undefined, the matching case sets it to 5, and the copy from
  // variable 2 makes it undefined again before the Return.
  EXPECT_EQ(compiled.functions[0],
            "HostNotify 1; PushUndefined; PutActivationVar 1; GetActivationVar 1; PutActivationVar 2; PushInt 1; Dup; "
            "PushInt 1; StrictEquals; JumpIfFalse 9; Pop; PushInt 5; PutActivationVar 1; GetActivationVar 2; "
            "PutActivationVar 1; DeleteActivationVar 2; GetActivationVar 1; DeleteActivationVar 1; Return; Pop; "
            "JumpBack 5");
}

// A jump out of a block must undo, from the inside outwards, what entering the block set up;
// otherwise a handler or scope would stay active at the target.
TEST(ScriptParserTest, JumpsOutUnwindWhatTheyLeave) {
  struct Case {
    const char* source;
    const char* unwinding;  // in order, between the body's start and the jump
  };
  // In the third row the catch has its own try region and a scope for e, so break closes both and
  // then calls the finally part, even though the source writes none. In the last row, continue
  // leaves a finally without reaching ReturnFromFinally, so the frame of that call has to be
  // dropped.
  const Case cases[] = {
      {"try { goto out; } finally { x = 2 } out: ;", "LeaveTry; CallFinally"},
      {"with (o) { goto out; } out: ;", "PopScope"},
      {"for (;;) { try { } catch (e) { break; } }", "LeaveTry; PopScope; CallFinally"},
      {"for (;;) { try { } finally { continue; } }", "DropFinallyFrame"},
  };
  for (const Case& c : cases) {
    std::string code = Top(c.source);
    // A substring search leaves distances open: the last name in a pattern matches whatever
    // operand follows it.
    EXPECT_NE(code.find(c.unwinding), std::string::npos) << c.source << ": " << code;
  }
}

// The initialiser runs once, before the collection is read.
TEST(ScriptParserTest, AForInDeclaratorIsInitialisedOnce) {
  // Variable 1 holds the object, 2 the enumeration and 3 the position. Null and undefined jump
  // straight to the clean-up at the end: JumpIfTrue 30 and JumpIfTrue 26 both land on the Pop
  // there, as does the jump taken when ForInNext answers false. Every key is tested again with In
  // before it is assigned, so one deleted during the loop is skipped; its path, JumpBack 16, and
  // the normal one, JumpBack 19, both return to the read of variable 2.
  EXPECT_EQ(Top("for (var i = 0 in o) ;"),
            "DeclareVar 0:2; HostNotify 1; PushInt 0; Dup; PutName 0; Pop; GetName 1; Dup; PushNull; StrictEquals; "
            "JumpIfTrue 30; Dup; PushUndefined; StrictEquals; JumpIfTrue 26; ToObject; Dup; PutActivationVar 1; "
            "ForInStart; PutActivationVar 2; PushInt 0; PutActivationVar 3; GetActivationVar 2; GetActivationVar 3; "
            "ForInNext; Dup; PushBoolean 0; StrictEquals; JumpIfTrue 12; GetActivationVar 3; AddInt 1; "
            "PutActivationVar 3; Dup; GetActivationVar 1; In; JumpIfTrue 2; Pop; JumpBack 16; ToPrimitiveString 0; "
            "PutName 0; JumpBack 19; Pop; DeleteActivationVar 3; DeleteActivationVar 2; DeleteActivationVar 1; "
            "PushUndefined; Return");
}

// Every row fails with the same status, so the number and the detail are what tell the errors
// apart. Scripts and hosts may see these numbers, which makes a renumbering a visible change.
TEST(ScriptParserTest, ErrorsCarryTheirNumbers) {
  struct Case {
    const char* source;
    int32_t error;
    // Nonzero only in the rows for error 1, where it narrows down the syntax error; a second
    // default clause, for example, gives 55 whether or not a case stands between the two.
    int32_t detail;
  };
  // Labels have several failures. Error 34 is a break or continue whose target does not enclose it
  // or, for continue, is not a loop; 35 is a goto to an unknown label. Error 36 covers a label
  // nested in itself and a goto with two candidates, and 37 a goto into a try or with body, which
  // would skip the set-up of that body.
  const Case cases[] = {
      {"x = 1 y = 2", 1, 82},
      {"x = (1;", 1, 77},
      {"a ? b c", 1, 74},
      {"[1, 2", 1, 81},
      {"({a: 1", 1, 79},
      {"try {}", 1, 56},
      {"do x; y", 1, 72},
      {"switch (d) { default: a; case 1: default: b; }", 1, 55},
      {"switch (d) { default: default: }", 1, 55},
      {"var 5;", 2, 0},
      {"var a = );", 3, 0},
      {"x = /abc", 3, 0},
      {")", 4, 0},
      {"x = );", 4, 0},
      {"for (var a, b in o);", 5, 0},
      {"L /* open", 7, 0},
      {"return 1;", 8, 0},
      {"for (f() in o);", 9, 0},
      {"const c;", 10, 0},
      {"[a, b] += x;", 13, 0},
      {"({get a() {return 1}, a: 2});", 19, 0},
      {"({set 3(v) {}, 3: 2});", 19, 0},
      {"continue;", 34, 0},
      {"L: ; break L;", 34, 0},
      {"L: { continue L; }", 34, 0},
      {"goto M;", 35, 0},
      {"function f() { goto X; }", 35, 0},
      {"L: L: ;", 36, 0},
      {"L: ; L: ; goto L;", 36, 0},
      {"goto L; L: ; L: ;", 36, 0},
      {"goto L; try { L: ; } finally {}", 37, 0},
      {"try { L: ; } catch (e) {} goto L;", 37, 0},
      {"with (o) { L: ; } goto L;", 37, 0},
  };
  for (const Case& c : cases) {
    Compilation compiled = Compile(c.source);
    EXPECT_EQ(compiled.status, STATUS_COMPILE_ERROR) << c.source;
    EXPECT_EQ(compiled.error, c.error) << c.source;
    EXPECT_EQ(compiled.detail, c.detail) << c.source;
  }
}

// Checks acceptance alone, so a change that makes the grammar stricter shows up here even when no
// listing covers the form.
TEST(ScriptParserTest, ExtensionsAndLooseFormsCompile) {
  // Several entries are the accepted twins of rows in the error table. "L: ; L: ;" repeats a label
  // but has no goto to make it ambiguous, and "try { goto out; }" jumps out of a block, not into
  // one.
  const char* sources[] = {
      "x = 1 var y = 2",
      "[1 2]",
      "L: while (1) continue L;",
      "L: M: for (;;) { continue L; }",
      "goto L; L: ;",
      "try { goto out; } finally { x = 2 } out: ;",
      "L: ; L: ;",
      "for (var i = 0 in o) ;",
      "for (k in null) ;",
      "({get: 1, set: 2, get a() { return 1 }, set a(v) {}})",
      "a\n++b",
      "function f() { return\n1 }",
      "eval('1'); eval(); eval(5, 6)",
      "function f() { try { return 1 } finally { x = 2 } }",
      "var o = {a: [1, {b: function () {}}]}",
      "<!-- comment\nx",
  };
  for (const char* source : sources) {
    Compilation compiled = Compile(source);
    EXPECT_EQ(compiled.status, STATUS_OK) << source << " error " << compiled.error << " " << compiled.detail;
  }
}

// The parser must count its depth and give up with an ordinary error; running out of stack would
// end the whole test program instead of failing one check.
TEST(ScriptParserTest, DeepNestingIsError550NotAStackOverflow) {
  struct Case {
    const char* open;
    const char* close;
  };
  // One row for each way of nesting: parentheses, arrays, blocks, prefix operators, nested
  // statements and right-associative assignment. Rows with an empty close nest without any closing
  // text.
  const Case cases[] = {{"(", ")"}, {"[", "]"}, {"{", "}"}, {"-", ""}, {"if (1) ", ""}, {"a = ", "1"}};
  for (const Case& c : cases) {
    std::string source;
    for (int i = 0; i < 100000; ++i) source += c.open;
    source += "1";
    for (int i = 0; i < 100000; ++i) source += c.close;
    Compilation compiled = Compile(source);
    EXPECT_EQ(compiled.status, STATUS_COMPILE_ERROR) << c.open;
    EXPECT_EQ(compiled.error, COMPILE_ERROR_LIMIT) << c.open;
  }
}

// The counterpart of the depth test: 301 operands joined at one level are long but not nested, so
// the depth limit must not reject them.
TEST(ScriptParserTest, LongFlatChainsCompile) {
  for (const char* joint : {" + ", ", ", "; "}) {
    std::string source = "a";
    for (int i = 0; i < 300; ++i) source += std::string(joint) + "a";
    Compilation compiled = Compile(source);
    EXPECT_EQ(compiled.status, STATUS_OK) << joint << " error " << compiled.error;
  }
}

// Runs the same compile again and again while allocations are made to fail. Each run must end in
// success or STATUS_NO_MEMORY, and no memory may stay behind.
TEST(ScriptParserTest, ExhaustedMemoryAnswersMinusTwoAndLeaksNothing) {
  // The script mixes literals, accessors, closures, try with catch and finally, for-in, switch,
  // labels and eval, so that failures strike in many parts of the compiler.
  const char* source =
      "var o = {a: [1, 2.5, 'x'], get b() { return this.a }};\n"
      "function f(p, q) { try { return p + q } catch (e) { throw e } finally { o.n++ } }\n"
      "for (var k in o) switch (k) { case 'a': f(1, 2); break; default: L: while (k) { k = !k; continue L; } }\n"
      "x = function g() { return g; }; delete o.a; typeof z; eval(k);";
  // Proves that the script compiles when memory suffices. It also runs before the baseline is
  // read, so anything a first compile keeps for later is not counted as a leak.
  ASSERT_EQ(Compile(source).status, STATUS_OK);
  size_t before = CoreAllocator::BytesInUse();
  uint64_t failures = SweepAllocationFailures([&] {
    // Just the status leaves the lambda; the Compilation and its strings are destroyed inside it.
    Status status = RecoveryFrame::Run([&] { return Compile(source).status; });
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY) << status.Value();
  });
  // Guards against a sweep that tests nothing: with few or no injected failures the checks above
  // would pass trivially.
  EXPECT_GT(failures, 50u);
  EXPECT_EQ(CoreAllocator::BytesInUse(), before);
}

}  // namespace
