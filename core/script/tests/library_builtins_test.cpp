// A runtime whose built-ins InstallBuiltins makes from the library, run
// through the engine's own run loop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/status/raise.h"
#include "core/script/compiler/script_compile_entry.h"
#include "core/script/host/script_engine.h"
#include "core/script/host/script_runtime.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/objects/script_object.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_identifier.h"
#include "core/script/script_string.h"
#include "core/script/testing/script_test_runtime.h"

namespace {

// Runs script text in a real engine and compares the text of its completion value with what the
// row expects. SetUp starts the engine, makes the runtime and puts one context over it; Run
// compiles a text, prepares its program in that context and drives the run loop to its end. The
// context lasts for a whole test, so a global or a built-in that one Run changes is seen by the
// next. TearDown drops the program holder and the context while the engine is still up, then shuts
// it down.
class LibraryBuiltinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before Start, because the installer is what an engine start uses to fill its library
    // table.
    ScriptEngine::SetLibraryInstaller(ScriptEngine::FillLibraryCodes);
    ASSERT_TRUE(ScriptEngine::Start().IsOk());
    g = ScriptEngine::Globals();
    ASSERT_TRUE(script_testing::MakeBuiltinRuntime(*g, &runtime));
    context = ScriptRuntime::CreateContext(*g, *ScriptEngine::Objects(), runtime, nullptr, nullptr);
    ASSERT_NE(context, nullptr);
  }
  void TearDown() override {
    holder = nullptr;
    ScriptRuntime::DeleteContext(std::move(context));
    runtime = nullptr;
    ScriptEngine::Shutdown();
  }

  // The completion value as text, or "round N" for another end of the run.
  std::string Run(std::string_view text) {
    // Each char becomes one UTF-16 unit, so scripts must be ASCII. The segment below holds only a
    // pointer and a length, so this string has to live until the compile is over.
    std::u16string source(text.begin(), text.end());
    ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(source.data()), static_cast<uint32_t>(source.size())};
    CompileSource entry;
    entry.globals = g;
    entry.pieces = &segment;
    entry.piece_count = 1;
    // The holder is a fixture member, not a local, so what the compile puts there outlives this
    // call until TearDown clears it.
    entry.result_holder = &holder;
    // The rows are judged by their last expression's value, which is read from the stack top after
    // the run.
    entry.options.keep_completion = true;
    CompileRequest request;
    CompiledFunctionCell* program = nullptr;
    // A compile can fail by a raise, which the recovery frame turns into a status, or by leaving
    // the program null. Both give the same text.
    if (!RecoveryFrame::Run([&] { program = CompileProgram(entry, &request); }).IsOk() || program == nullptr) {
      return "compile error";
    }
    if (!RecoveryFrame::Run([&] { context->PrepareProgram(program, nullptr, 0); }).IsOk()) return "no frame";
    int answer = ROUND_CONTINUE;
    // A round may stop before the script does, so the loop goes on with a fresh budget of units.
    // Nothing limits the number of rounds: a script that never ends hangs the test.
    while (answer == ROUND_CONTINUE || answer == ROUND_SUSPENDED) {
      int32_t units = 1000000;
      answer = context->Run(&units, true, false);
    }
    // The answer's number goes into the text, so a failed comparison shows how the run ended.
    if (answer != ROUND_FINISHED && answer != ROUND_UNDEFINED) return "round " + std::to_string(answer);
    EngineValue value = *context->stack_top;
    // An object is reported without being converted, so a row that checks one must turn it into
    // text in the script itself.
    if (value.IsObject()) return "[object]";
    std::u16string_view result = StringText(value.ToString(*g));
    return std::string(result.begin(), result.end());
  }

  // Borrowed from the engine: set after Start and not to be used after Shutdown.
  ScriptEngineGlobals* g = nullptr;
  GlobalObjectCell* runtime = nullptr;
  Own<ScriptContext> context;
  Own<ProgramHolder> holder;
};

TEST_F(LibraryBuiltinsTest, ClassesMethodsAndAttributesStandAsInstalled) {
  struct Row {
    const char* script;
    const char* expected;
  };
  // The rows run in order in one context, so each sets the variables it counts with. In the last
  // row sort and join give "1,4,5", the char codes "Hi", the power "256" and escape "a%20b",
  // joined with nothing between.
  const Row rows[] = {
      {"var s = Object.prototype.toString; s.call(Math) + s.call(new TypeError()) + s.call(isNaN) + s.call(new Date(0))",
       "[object Math][object Error][object Function][object Date]"},
      {"'' + (TypeError !== RangeError) + new TypeError().message + new TypeError().hasOwnProperty('message')",
       "trueIncorrect value to a primitive operationfalse"},
      {"(TypeError.prototype.toString === Error.prototype.toString) + ',' +"
       " TypeError.prototype.hasOwnProperty('toString') + ',' + new TypeError('m').toString()",
       "true,false,[Error:\r\nname: TypeError\r\nmessage: m\r\n]"},
      {"String.prototype.length = 5; delete String.prototype.length; Number.MAX_VALUE = 1;"
       " String.prototype.length + ',' + (Number.MAX_VALUE == 1.7976931348623157e308) + ',' + delete NaN",
       "0,true,false"},
      {"String.prototype.valueOf() === '' && Number.prototype.valueOf() === 0 && Boolean.prototype.valueOf() === false",
       "true"},
      {"var n = 0; for (var k in Object.prototype) n++; for (k in Math) n++; for (k in Array.prototype) n++;"
       " n",
       "0"},
      // The true eval reads the caller's variables; another name for it is
      // an indirect call in the global scope.
      {"var x = 1; function f() { var x = 2; return eval('x'); } var e = eval; f() + ',' + e('x')", "2,1"},
      {"try { null.x } catch (e) { (e instanceof TypeError) + e.name }", "trueTypeError"},
      {"try { new isNaN() } catch (e) { e.message }", "The Object does not implement [[Construct]]"},
      {"(255).toString(16) + 'abc'.toUpperCase() + true.toString() + [1, 2].concat(3) + typeof Date()",
       "ffABCtrue1,2,3string"},
      {"Function.prototype() === undefined && isNaN.length == 1",
       "true"},
      {"new Date(99, 0).toString().indexOf('1999') >= 0 && Date.UTC(2000, 0) == 946684800000", "true"},
      // The time value's private slot is not enumerated.
      {"var n = ''; for (var k in new Date(0)) n += k; for (k in new Boolean(true)) n += k; n", ""},
      {"[5, 1, 4].sort().join() + String.fromCharCode(72, 105) + Math.pow(2, 8) + escape('a b')", "1,4,5Hi256a%20b"},
  };
  for (const Row& row : rows) EXPECT_EQ(Run(row.script), row.expected) << row.script;
}

// Comparing bit patterns leaves number printing out of the check and catches an error in the last
// place. SQRT2 and SQRT1_2 show it well: one is half the other, so only the exponent differs,
// 0x3FF against 0x3FE.
TEST_F(LibraryBuiltinsTest, TheMathConstantsAreBitExact) {
  const std::pair<const char*, uint64_t> constants[] = {
      {"E", 0x4005BF0A8B145769}, {"LN10", 0x40026BB1BBB55516}, {"LN2", 0x3FE62E42FEFA39EF},
      {"LOG2E", 0x3FF71547652B82FE}, {"LOG10E", 0x3FDBCB7B1526E50E}, {"PI", 0x400921FB54442D18},
      {"SQRT2", 0x3FF6A09E667F3BCD}, {"SQRT1_2", 0x3FE6A09E667F3BCD},
  };
  EngineValue math;
  ScriptIdentifier* name = g->identifiers.FindOrIntern(std::string_view("Math"));
  ASSERT_EQ(ScriptObject::GetOwnNamed(runtime, name, &math), OBJECT_FOUND);
  for (const auto& [name, bits] : constants) {
    EngineValue value;
    ASSERT_EQ(ScriptObject::GetOwnNamed(static_cast<ScriptObjectCell*>(math.AsCell()),
                                        g->identifiers.FindOrIntern(std::string_view(name)), &value),
              OBJECT_FOUND)
        << name;
    double number = value.AsNumber();
    uint64_t got;
    // Copying the bytes is the defined way to read a double's bits; a pointer cast would break the
    // aliasing rules.
    std::memcpy(&got, &number, sizeof got);
    EXPECT_EQ(got, bits) << name;
  }
  // Neither the write nor the delete may take effect or end the run, so the text is still that of
  // the constant read above.
  EXPECT_EQ(Run("Math.PI = 3; delete Math.PI; Math.PI"), "3.141592653589793");
}

}  // namespace
