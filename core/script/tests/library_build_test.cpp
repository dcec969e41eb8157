// The compiler's library build: intrinsics become their instructions and
// private slots are named with a string after the dot; a page's compile
// reaches neither.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/script/compiler/script_compile.h"
#include "core/script/compiler/script_intrinsic_names.h"
#include "core/script/compiler/script_parser.h"
#include "core/script/tests/compiler_test_support.h"
#include "core/script/tests/library_test_support.h"

namespace {

struct Built {
  int32_t error = 0;
  std::string code;
  uint32_t flags = 0;
};

// The code of f, its EnsureStack and trailing padding left out.
Built CompileF(const std::string& body, bool library) {
  std::string source = "function f(a, b) { " + body + " }";
  std::u16string text(source.begin(), source.end());
  ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(text.data()), static_cast<uint32_t>(text.size())};
  CompileRequest request;
  request.library_build = library;
  request.switches.debug_info = false;
  request.switches.keep_source = false;
  TestStrings strings;
  TestRecordMaker maker;
  ScriptPeepholeScratch scratch;
  void* program = nullptr;
  Built built;
  if (CompileToRecord(&request, &segment, 1, &strings, &maker, &scratch, &program).IsError()) {
    built.error = request.error_code;
    return built;
  }
  for (const EngineValue& value : TestRecordMaker::At(program).constants) {
    if (value.Tag() != TAG_OBJECT) continue;
    TestRecord& f = TestRecordMaker::Nested(value);
    std::vector<InstructionWord> code(f.code.begin() + 1, f.code.end());
    while (!code.empty() && code.back() == MakeInstruction(Opcode::Nop)) code.pop_back();
    built.code = Disassemble(code);
    built.flags = f.flags;
  }
  return built;
}

TEST(LibraryBuildTest, IntrinsicsBecomeTheirInstructions) {
  struct Case {
    const char* body;
    const char* code;
  };
  const Case cases[] = {
      {"return %StringLength(a);", "GetLocal 0; StringLength; Return"},
      {"return %IndexOf(a, b, 3);", "GetLocal 0; GetLocal 1; PushInt 3; IndexOf; Return"},
      // Literals first make the operand: kind then message for NewError.
      {"throw %NewError(5, 4);", "NewError 4:5; Throw"},
      {"return %TestType(13, a);", "GetLocal 0; TestType 13; Return"},
      {"return %RegExpMatch(2, a, b);", "GetLocal 0; GetLocal 1; RegExpMatch 2; Return"},
      // An instruction that leaves nothing still gives the expression a value.
      {"%SetObjectMeta(1, a, b);", "GetLocal 0; GetLocal 1; SetObjectMeta 1; PushUndefined; Pop; PushUndefined; Return"},
      {"return %Call(a, b, 1, 2);", "GetLocal 0; GetLocal 1; PushInt 1; PushInt 2; Call 2; Return"},
      // Both give numbers, so the addition converts neither.
      {"return %Random() + %PushArgCount();", "Random; PushArgCount; Add; Return"},
      {"return this.\"65538\";", "PushThis; GetProperty 0; Return"},
  };
  for (const Case& c : cases) {
    Built built = CompileF(c.body, true);
    EXPECT_EQ(built.error, 0) << c.body;
    EXPECT_EQ(built.code, c.code) << c.body;
  }
}

TEST(LibraryBuildTest, APageCompileReachesNoIntrinsic) {
  // `%` cannot begin an expression and a string cannot follow a dot, so the
  // same texts are syntax errors; a name like an intrinsic's is a name.
  EXPECT_EQ(CompileF("return %StringLength(a);", false).error, PARSE_ERROR_EXPRESSION);
  EXPECT_EQ(CompileF("return this.\"65538\";", false).error, PARSE_ERROR_IDENTIFIER);
  EXPECT_EQ(CompileF("return a % StringLength(b);", false).error, 0);
  Built plain = CompileF("return StringLength(a);", false);
  EXPECT_EQ(plain.error, 0);
  EXPECT_EQ(plain.code.find("StringLength;"), std::string::npos) << plain.code;
  // Run as a page script, the name is looked up and is not there
  // (ReferenceError, message 57); text that library code evaluates is a
  // page's text (SyntaxError 47). Each run ends in its error, so each has
  // a shell of its own.
  const std::pair<const char*, const char*> runs[] = {
      {"StringLength('ab')", "error 3 57"},
      {"%StringLength('ab')", "compile error"},
      {"eval(\"%StringLength('ab')\")", "error 4 47"},
      {"Function(\"return %StringLength('ab')\")", "error 4 47"},
      {"Function('o', 'return o.\"65538\"')", "error 4 47"},
  };
  for (const auto& [script, expected] : runs) {
    library_testing::LibraryShell shell;
    ASSERT_TRUE(shell.ready);
    EXPECT_EQ(shell.Evaluate(script, 100000, false), expected) << script;
  }
}

TEST(LibraryBuildTest, AMisshapenIntrinsicIsASyntaxError) {
  const char* bodies[] = {
      "return %NoSuchThing(a);",   // not an intrinsic
      "return %Jump(a);",          // an instruction the library may not name
      "return %StringLength(a, b);",
      "return %StringLength();",
      "return %TestType(a, b);",   // the operand must be a literal
      "return %TestType(70000, a);",
      "return %TestType(1.5, a);",
      "return %NewError(5);",
      "return %Call(a);",          // a callee and a this at least
      "return %StringLength;",
  };
  for (const char* body : bodies) EXPECT_NE(CompileF(body, true).error, 0) << body;
}

TEST(LibraryBuildTest, EveryIntrinsicNamesItsInstructionAndLeavesOneValueAtMost) {
  uint32_t count = 0;
  const ScriptIntrinsic* table = ScriptIntrinsics(&count);
  for (uint32_t i = 0; i < count; ++i) {
    const OpcodeInfo* info = FindOpcodeInfo(static_cast<unsigned>(table[i].op));
    ASSERT_NE(info, nullptr) << table[i].name;
    EXPECT_STREQ(info->name, table[i].name);
    EXPECT_EQ(FindScriptIntrinsic(std::u16string(table[i].name, table[i].name + std::strlen(table[i].name))),
              &table[i]);
    if (table[i].arguments == INTRINSIC_VARIADIC) continue;
    int results = table[i].arguments + info->stack;
    EXPECT_TRUE(results == 0 || results == 1) << table[i].name;
    EXPECT_EQ(info->flags & (OPCODE_UNCONDITIONAL | OPCODE_FAR | OPCODE_THREE_WORD), 0) << table[i].name;
  }
}

TEST(LibraryBuildTest, EvalKeepsTheFunctionOutOfSlotMode) {
  // Flag 2 and a parameter-name array, as eval and Function have.
  EXPECT_EQ(CompileF("return %Eval(2, a);", true).flags, 2u);
  EXPECT_EQ(CompileF("return %ToInteger(a);", true).flags, 5u);
  EXPECT_EQ(CompileF("return arguments.callee;", true).flags, 7u);
  EXPECT_EQ(CompileF("function g() { return a; } return g;", true).flags, 1u);
}

}  // namespace
