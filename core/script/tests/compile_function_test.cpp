/*
 * Builds functions from a body, parameter names and a list of scope objects through ScriptRuntime,
 * then calls one from script to see how its free names resolve. Unlike the compile entry beneath,
 * these calls hand back an integer: 0 for success, otherwise an error value with the output left
 * null. The second test repeats function and script compilation on one shared shell while
 * allocations fail, so a failed run must leave that shell usable for the next.
 */
#include <gtest/gtest.h>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/script/compiler/script_compile_entry.h"
#include "core/script/compiler/script_function_text.h"
#include "core/script/host/script_runtime.h"
#include "core/script/testing/script_test_shell.h"

namespace {

using script_testing::Shell;

// Gives a scope object whose properties are strings, so a lookup's result names the object it came
// from.
ScriptObjectCell* ObjectWith(Shell& shell, std::initializer_list<std::pair<const char*, const char*>> properties) {
  ScriptObjectCell* object = ScriptObject::Make(shell.g, nullptr, OBJECT_CLASS_OBJECT);
  for (const auto& [name, value] : properties) {
    ScriptObject::PutByCName(shell.g, object, name, EngineValue::Reference(TAG_STRING, MakeString8(shell.g, value)), 0);
  }
  return object;
}

// Free names resolve in the last scope object, then the earlier ones, then
// the global object; the parameters come first of all.
TEST(CompileFunctionTest, ScopeObjectsAreSearchedInnermostFirst) {
  Shell shell;
  ASSERT_TRUE(shell.ready);
  // x is in both objects and must come from the last, y only from the first, and p is hidden by
  // the parameter. The null entry in the middle must be passed over. With z from the global
  // object, f('!') gives b + a + g + !, or "bag!".
  ScriptObjectCell* scopes[] = {ObjectWith(shell, {{"x", "a"}, {"y", "a"}, {"p", "a"}}), nullptr,
                                ObjectWith(shell, {{"x", "b"}})};
  ScriptObject::PutByCName(shell.g, shell.runtime, "z", EngineValue::Reference(TAG_STRING, MakeString8(shell.g, "g")), 0);
  const std::u16string_view names[] = {u"p"};
  FunctionText text;
  text.globals = &shell.g;
  text.runtime = shell.runtime;
  text.parameter_names = names;
  text.parameter_count = 1;
  text.body = u"return x + y + z + p;";
  text.scope_objects = scopes;
  text.scope_count = 3;
  FunctionObjectCell* function = nullptr;
  ASSERT_EQ(ScriptRuntime::CompileFunction(text, &function), 0);
  ASSERT_NE(function, nullptr);
  shell.DefineGlobal("f", function);
  EXPECT_EQ(shell.Evaluate("f('!') + ',' + typeof f.prototype", 100000, true), "bag!,object");

  char16_t error[20] = {};
  text.body = u"return (";
  text.error_buffer = error;
  text.error_capacity = 20;
  EXPECT_EQ(ScriptRuntime::CompileFunction(text, &function), -1);
  // The variable still held the function from the first call, so null here shows that a failure
  // clears the output.
  EXPECT_EQ(function, nullptr);
  EXPECT_EQ(std::u16string_view(error), u"Syntax error");
}

TEST(CompileFunctionTest, CompileEntriesAnswerNoMemoryAndLeakNothing) {
  Shell shell;
  ASSERT_TRUE(shell.ready);
  const std::u16string body = u"var s = 'x'; for (var i = 0; i < n; i++) s += i; return s;";
  const std::u16string_view names[] = {u"n"};
  const std::u16string program = u"var k = [1, 2]; k";
  uint64_t failures = SweepAllocationFailures([&] {
    FunctionText text;
    text.globals = &shell.g;
    text.runtime = shell.runtime;
    text.parameter_names = names;
    text.parameter_count = 1;
    text.body = body;
    text.keep_source = true;
    FunctionObjectCell* function = nullptr;
    const int32_t answer = ScriptRuntime::CompileFunction(text, &function);
    // The body is valid, so exhausted memory is the one acceptable reason for failure.
    EXPECT_TRUE(answer == 0 || answer == STATUS_NO_MEMORY.Value()) << answer;
    EXPECT_EQ(answer == 0, function != nullptr);

    // The same text is now compiled as a program, where its return is refused. The answer may be
    // the syntax error or exhausted memory, so the check asks only for a nonzero value and an
    // empty holder.
    ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(body.data()), static_cast<uint32_t>(body.size())};
    CompileSource source;
    source.globals = &shell.g;
    source.pieces = &segment;
    source.piece_count = 1;
    Own<ProgramHolder> holder;
    source.result_holder = &holder;
    CompileRequest request;
    // A return outside a function: nothing comes out.
    EXPECT_NE(ScriptRuntime::CompileScript(source, &request), 0);
    EXPECT_EQ(holder, nullptr);
    ScriptSourceSegment good{reinterpret_cast<const uni_char*>(program.data()), static_cast<uint32_t>(program.size())};
    // The source keeps its holder and globals and changes only its text; the fresh request carries
    // nothing over from the refusal.
    source.pieces = &good;
    CompileRequest second;
    const int32_t compiled = ScriptRuntime::CompileScript(source, &second);
    EXPECT_TRUE(compiled == 0 || compiled == STATUS_NO_MEMORY.Value()) << compiled;
    // The holder is filled exactly when the call succeeds, never alongside an error.
    EXPECT_EQ(compiled == 0, holder != nullptr);
  });
  EXPECT_GT(failures, 0u);
}

}  // namespace
