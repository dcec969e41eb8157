/*
 * Checks the optimisation pass in two ways. Most tests compile source with the optimise option and
 * compare the listing of a function, which the Optimised helper takes from index 1 because index 0
 * is the top-level code declaring it. One test instead hands instruction words straight to
 * ScriptPeephole and prints what is left, which reaches operand limits that are awkward to produce
 * from source. The expected texts also pin cases where a rule must hold back, and these matter as
 * much as the rewrites.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory/core_alloc.h"
#include "core/script/tests/compiler_compile_support.h"

namespace {

// The code of f in  function f() { <body> }, after the optimisation pass.
std::string Optimised(const std::string& body) {
  // The size check also covers a failed compile, which then yields an empty string and a failed
  // comparison instead of a read out of range.
  Options options;
  options.optimise = true;
  Compilation compiled = Compile("function f() { " + body + " }", options);
  EXPECT_EQ(compiled.status, STATUS_OK) << body << " error " << compiled.error;
  return compiled.functions.size() > 1 ? compiled.functions[1] : "";
}

// A rewrite may drop unused results but not effects. In "a + b;" the Add becomes two Pops, while
// the ToPrimitiveHint conversions stay because they can run script code. "a - 3" turns into AddInt
// -3, but "a - 0" is left alone: negative zero minus 0 is negative zero, whereas adding 0 would
// give positive zero. A typeof comparison becomes TestType for a known type name; 'xml' is none,
// so the string comparison stays.
TEST(ScriptPeepholeTest, FunctionsCompileToTheirShortForms) {
  struct Case {
    const char* body;
    const char* code;
  };
  // f is in slot mode: a name it does not declare skips its scope node.
  const Case cases[] = {
      {"x++;", "GetName 0:1; ToPrimitiveNumber 0; AddInt 1; PutName 0:1; PushUndefined; Return"},
      {"o.p = 1;", "GetName 0:1; ToObject; PushInt 1; PutProperty 1; PushUndefined; Return"},
      {"o[k] = 1;", "GetName 0:1; ToObject; GetName 1:1; ToPropertyKey; PushInt 1; PutElement; PushUndefined; Return"},
      {"if (!a) f();", "GetName 0:1; ToBoolean; JumpIfTrue 3; GetNameWithThis 1:1; Call 0; Pop; PushUndefined; Return"},
      {"if (true) f();", "GetNameWithThis 0:1; Call 0; Pop; PushUndefined; Return"},
      {"while (false) f();", "PushUndefined; Return"},
      {"return typeof x == 'string';", "GetNameOrUndefined 1:1; TestType 11; Return"},
      {"return typeof x != 'function';", "GetNameOrUndefined 1:1; TestType 20; Not; Return"},
      {"return typeof x === 'xml';", "GetNameOrUndefined 1:1; TypeOf; PushStringConstant 0; StrictEquals; Return"},
      {"return a - 3;", "GetName 0:1; ToPrimitiveNumber 0; AddInt -3; Return"},
      {"return a - 0;", "GetName 0:1; ToPrimitiveNumber 0; PushInt 0; Subtract; Return"},
      {"return -5;", "PushInt -5; Return"},
      {"return !(a == b);", "GetName 0:1; GetName 1:1; NotEquals; Return"},
      {"return a + b;", "GetName 0:1; ToPrimitiveHint 0; GetName 1:1; ToPrimitiveHint 0; Add; Return"},
      {"a + b;", "GetName 0:1; ToPrimitiveHint 0; GetName 1:1; ToPrimitiveHint 0; Pop; Pop; PushUndefined; Return"},
      {"return new C;", "GetName 0:1; CheckType 0; Dup; Call 0:2; Return"},
      {"return {};", "NewObject; Return"},
  };
  for (const Case& c : cases) EXPECT_EQ(Optimised(c.body), c.code) << c.body;
}

TEST(ScriptPeepholeTest, AnEmptyFinallyIsNotCalled) {
  std::string empty = Optimised("try { a; } finally {}");
  // The name is also the start of CallFinallyBack, so this search rules out the call on the
  // exception path as well.
  EXPECT_EQ(empty.find("CallFinally"), std::string::npos) << empty;
  std::string full = Optimised("try { a; } finally { b; }");
  EXPECT_NE(full.find("CallFinally"), std::string::npos) << full;
}

// Following a jump to its final target never ends when the jumps form a circle, as for (;;) {} or
// two gotos aimed at each other do. A pass without a stop would hang here, so reaching the status
// check is the real result.
TEST(ScriptPeepholeTest, ThreadingStopsAtCycles) {
  for (const char* body : {"while (x) { for (;;) {} }", "a: goto b; b: goto a;", "for (;;) { for (;;) {} }"}) {
    Options options;
    options.optimise = true;
    Compilation compiled = Compile(std::string("function f() { ") + body + " }", options);
    EXPECT_EQ(compiled.status, STATUS_OK) << body;
  }
}

// Even with optimise set, the top level keeps the Dup and Pop of x++ that the same statement loses
// inside a function.
TEST(ScriptPeepholeTest, TheTopLevelIsNeverRewritten) {
  Options options;
  options.optimise = true;
  Compilation compiled = Compile("x++;", options);
  ASSERT_EQ(compiled.status, STATUS_OK);
  EXPECT_EQ(compiled.functions[0],
            "HostNotify 1; GetName 0; ToPrimitiveNumber 0; Dup; AddInt 1; PutName 0; Pop; PushUndefined; Return");
}

TEST(ScriptPeepholeTest, SlotModeFunctionsUseSlots) {
  struct Case {
    const char* source;
    const char* code;
  };
  // Parameters take the first slots and variables follow: with p in slot 0, v is slot 1. Of two
  // parameters with the same name the later wins, so "f(a, a)" reads slot 1. A with statement
  // rules slots out, since its object may hold any name, and GetName then comes without the :1
  // that skips a scope.
  const Case cases[] = {
      {"function f(p) { var v = p; return v; }", "GetLocal 0; PutScopedVar 1; GetLocal 1; Return"},
      {"function f() { var x; return delete x; }", "PushBoolean 0; Return"},
      {"function f() { return typeof arguments }", "GetLocal 0; TypeOf; Return"},
      {"function f(arguments) { return arguments }", "GetLocal 0; Return"},
      {"function f(a, a) { return a }", "GetLocal 1; Return"},
      {"var g; function f() { return g }", "GetName 0:1; Return"},
      {"function f() { var v; return function () { return v } }", "NewClosure 0; Return"},
      {"function f() { with (o) return v }", "GetName 0; ToObject; PushWithScope; GetName 1; Return"},
  };
  for (const Case& c : cases) {
    Options options;
    options.optimise = true;
    Compilation compiled = Compile(c.source, options);
    ASSERT_EQ(compiled.status, STATUS_OK) << c.source;
    EXPECT_EQ(compiled.functions[1], c.code) << c.source;
  }
  Options options;
  options.optimise = true;
  Compilation nested = Compile("function f() { var v; return function () { return v } }", options);
  ASSERT_EQ(nested.functions.size(), 3u);
  // The inner function reads slot 0 of the scope one level out, so v must keep its place in the
  // scope of f after f has returned.
  EXPECT_EQ(nested.functions[2], "GetScopedVar 0:1; Return");
}

// Feeds the rules single blocks of words. The pass writes over its input and returns the new end,
// so the vector is cut there before printing.
TEST(ScriptPeepholeTest, RulesRewriteWordsInPlace) {
  ScriptCompileArena arena;
  TestStrings strings;
  ScriptCodeBuffer buffer(&arena);
  auto I = [](Opcode op, int32_t operand = 0) { return MakeSignedInstruction(op, operand); };
  struct Case {
    const char* what;
    std::vector<InstructionWord> words;
    const char* code;
  };
  // PushInt operands run from -8388608 to 8388607, so -8388608 cannot be negated within one word
  // and is left as it is, while subtracting -8388607 becomes AddInt 8388607. A conditional jump on
  // a constant is resolved when it stands right before the closing jump: false with JumpFarIfFalse
  // 4 gives JumpFar 4. Rules also build on each other: removing the empty try brings PushWithScope
  // and PopScope together, and they shrink to one Pop. The two words after PushDouble are data and
  // must not be read as instructions.
  const Case cases[] = {
      // A negated PushInt must still fit the operand.
      {"negate fits", {I(Opcode::PushInt, 5), I(Opcode::Negate)}, "PushInt -5"},
      {"negate too wide", {I(Opcode::PushInt, -8388608), I(Opcode::Negate)}, "PushInt -8388608; Negate"},
      {"subtract too wide", {I(Opcode::PushInt, -8388608), I(Opcode::Subtract)}, "PushInt -8388608; Subtract"},
      {"subtract", {I(Opcode::PushInt, -8388607), I(Opcode::Subtract)}, "AddInt 8388607"},
      {"key of a negative", {I(Opcode::PushInt, -1), I(Opcode::ToPropertyKey)}, "PushInt -1; ToPropertyKey"},
      {"key", {I(Opcode::PushInt, 2), I(Opcode::ToPropertyKey)}, "PushInt 2"},
      {"not not", {I(Opcode::GetName), I(Opcode::Not), I(Opcode::Not), I(Opcode::Pop)}, "GetName 0; Pop"},
      {"boolean not", {I(Opcode::PushBoolean, 1), I(Opcode::Not)}, "PushBoolean 0"},
      {"false jump taken",
       {I(Opcode::PushBoolean, 0), I(Opcode::JumpFarIfFalse, 4), I(Opcode::JumpFar, 6)}, "JumpFar 4"},
      {"true jump not taken", {I(Opcode::PushBoolean, 0), I(Opcode::JumpFarIfTrue, 4), I(Opcode::JumpFar, 6)},
       "JumpFar 6"},
      {"jump kept when not closing",
       {I(Opcode::PushBoolean, 0), I(Opcode::JumpFarIfFalse, 4), I(Opcode::Pop), I(Opcode::JumpFar, 6)},
       "PushBoolean 0; JumpFarIfFalse 4; Pop; JumpFar 6"},
      {"again", {I(Opcode::In), I(Opcode::Pop)}, "Pop; Pop"},
      {"delete before return", {I(Opcode::DeleteActivationVar, 3), I(Opcode::Return)}, "Return"},
      {"empty with scope",
       {I(Opcode::PushWithScope), I(Opcode::EnterTryFar, 2), I(Opcode::LeaveTry), I(Opcode::PopScope)}, "Pop"},
      {"compare then not", {I(Opcode::StrictEquals), I(Opcode::Not)}, "StrictNotEquals"},
      {"data words untouched",
       {I(Opcode::Nop), I(Opcode::PushDouble, 0), 0xff, 0xff, I(Opcode::Nop), I(Opcode::Pop)},
       "PushDouble 0; Pop"},
  };
  for (const Case& c : cases) {
    // Works on a copy, because the table is const and Run changes the words it is given.
    std::vector<InstructionWord> words = c.words;
    ScriptPeephole peephole(&buffer, &strings);
    InstructionWord* end = peephole.Run(words.data(), words.data() + words.size());
    words.resize(static_cast<size_t>(end - words.data()));
    EXPECT_EQ(Disassemble(words), c.code) << c.what;
  }
}

// Forty increments make a single block without jumps. The Dup and Pop of each must vanish wherever
// it falls in the block, and the count of 40 PutName shows that no statement was lost or doubled
// on the way.
TEST(ScriptPeepholeTest, ABlockOverSeveralChunksIsRewrittenThroughTheScratch) {
  std::string body;
  for (int i = 0; i < 40; ++i) body += "x" + std::to_string(i % 7) + "++; ";
  std::string code = Optimised(body);
  EXPECT_EQ(code.find("Dup"), std::string::npos);
  EXPECT_EQ(code.find("Pop"), std::string::npos);
  size_t puts = 0;
  for (size_t at = code.find("PutName"); at != std::string::npos; at = code.find("PutName", at + 1)) ++puts;
  EXPECT_EQ(puts, 40u);
}

}  // namespace
