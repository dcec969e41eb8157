#include <gtest/gtest.h>

#include <cmath>

#include "core/base/status/raise.h"
#include "core/base/testing/alloc_failure_sweep.h"
#include "core/script/compiler/script_compile_entry.h"
#include "core/script/host/script_engine.h"
#include "core/script/host/script_engine_service.h"
#include "core/script/host/script_runtime.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/interpreter/script_interpreter.h"
#include "core/script/objects/script_object.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_string.h"
#include "core/script/testing/script_test_runtime.h"

namespace {

using script_testing::MakeBuiltinRuntime;

struct EngineTest : ::testing::Test {
  // The engine's own library installer, whatever an earlier test set.
  void SetUp() override { ScriptEngine::SetLibraryInstaller(&ScriptEngine::FillLibraryCodes); }
  // Compiles the text through the host entry, then makes a context over the
  // runtime prepared to run it; null when either fails.
  Own<ScriptContext> PrepareScript(ScriptEngineGlobals& g, std::u16string_view text, bool keep_completion,
                                   bool debug_info = false) {
    ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(text.data()), static_cast<uint32_t>(text.size())};
    CompileSource source;
    source.globals = &g;
    source.pieces = &segment;
    source.piece_count = 1;
    source.keep_source = true;
    source.options.keep_completion = keep_completion;
    source.result_holder = &holder;
    CompileRequest request;
    request.switches.debug_info = debug_info;
    if (ScriptRuntime::CompileScript(source, &request) != 0) return nullptr;
    Own<ScriptContext> context = ScriptRuntime::CreateContext(g, *ScriptEngine::Objects(), runtime, nullptr, nullptr);
    if (context == nullptr ||
        RecoveryFrame::Run([&] { context->PrepareProgram(holder->Program(), nullptr, 0); }).IsError()) {
      return nullptr;
    }
    return context;
  }

  // A root slot until the engine shuts down, so it outlives each test's body.
  GlobalObjectCell* runtime = nullptr;
  Own<ProgramHolder> holder;
  void TearDown() override {
    holder = nullptr;
    ScriptEngine::Shutdown();
  }
};

TEST_F(EngineTest, StartMakesTheDefaultContextAndKeepsTheLibraryCode) {
  EXPECT_EQ(ScriptEngine::Globals(), nullptr);
  ASSERT_EQ(ScriptEngine::Initialize(), STATUS_OK);
  ScriptEngineGlobals* g = ScriptEngine::Globals();
  ASSERT_NE(g, nullptr);
  // A second start keeps the engine there is.
  ASSERT_EQ(ScriptEngine::Initialize(), STATUS_OK);
  EXPECT_EQ(ScriptEngine::Globals(), g);
  ScriptContext* fallback = ScriptEngine::DefaultContext();
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->runtime, nullptr);
  EXPECT_EQ(fallback->helpers[0], nullptr);
  ASSERT_NE(g->exception_program, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_NE(g->library_code[ScriptEngineGlobals::FIRST_HELPER_CODE + i], nullptr);

  // The slots are roots: a collection keeps the helpers, and a context made
  // for a runtime runs conversions and accessors through them.
  g->heap.Collect(false);
  ASSERT_TRUE(MakeBuiltinRuntime(*g, &runtime));
  Own<ScriptContext> context =
      PrepareScript(*g, u"var o = { get a() { return 4; }, valueOf: function () { return 10; } }; o * 3 + o.a", true);
  ASSERT_NE(context, nullptr);
  int32_t budget = 100000;
  EXPECT_EQ(context->Run(&budget, true, false), ROUND_FINISHED);
  EXPECT_EQ(StringText(static_cast<StringCell*>(context->stack_top->AsCell())), u"34");
  holder = nullptr;
  context = nullptr;

  ScriptEngine::Shutdown();
  EXPECT_EQ(ScriptEngine::Globals(), nullptr);
  EXPECT_EQ(ScriptEngine::DefaultContext(), nullptr);
  ScriptEngine::Shutdown();
}

TEST_F(EngineTest, AStartThatFailsUndoesItself) {
  uint64_t failures = SweepAllocationFailures([&] {
    Status status = ScriptEngine::Initialize();
    if (status.IsOk()) {
      EXPECT_NE(ScriptEngine::DefaultContext(), nullptr);
      ScriptEngine::Shutdown();
    } else {
      EXPECT_EQ(status, STATUS_NO_MEMORY);
      EXPECT_EQ(ScriptEngine::Globals(), nullptr);
    }
  });
  EXPECT_GT(failures, 0u);
}

TEST_F(EngineTest, ThrowsContinueInTheEngineExceptionProgram) {
  ASSERT_EQ(ScriptEngine::Initialize(), STATUS_OK);
  ScriptEngineGlobals* g = ScriptEngine::Globals();
  ASSERT_TRUE(MakeBuiltinRuntime(*g, &runtime));
  Own<ScriptContext> context = ScriptRuntime::CreateContext(*g, *ScriptEngine::Objects(), runtime, nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(RecoveryFrame::Run([&] { context->Reset(nullptr, 0); }), STATUS_OK);
  ASSERT_TRUE(context->Throw(EngineValue::Int32(5)));
  EXPECT_EQ(context->function, g->exception_program);
}

}  // namespace

namespace {

// The engine's hook hears what the host interface does, in order.
class RecordingHook : public ScriptEngineHook {
 public:
  int EngineEvent(int event, uint32_t, uint32_t line) override {
    seen += "event " + std::to_string(event) + " line " + std::to_string(line) + "; ";
    return 1;
  }
  void ScriptCompiled(DomRuntime*, const ScriptCompiledReport& report) override {
    seen += "compiled " + std::string(report.kind.begin(), report.kind.end()) + " " +
            std::to_string(report.source.size()) + "; ";
  }
  void ContextCreated(DomRuntime*, ScriptContext*) override { seen += "created; "; }
  void RunEntered(DomRuntime*, ScriptContext*) override { seen += "entered; "; }
  void RunLeft(DomRuntime*, ScriptContext*) override { seen += "left; "; }
  void ContextDeleted(DomRuntime*, ScriptContext*) override { seen += "deleted; "; }
  void RuntimeCreated(DomRuntime*) override { seen += "runtime created; "; }
  void RuntimeDestroyed(DomRuntime*) override { seen += "runtime destroyed; "; }
  std::string seen;
};

TEST_F(EngineTest, AHookSeesCompileContextRunAndEventCallsInOrder) {
  ASSERT_EQ(ScriptEngine::Initialize(), STATUS_OK);
  ScriptEngineGlobals* g = ScriptEngine::Globals();
  RecordingHook hook;
  g->hook = &hook;
  ASSERT_TRUE(MakeBuiltinRuntime(*g, &runtime));
  const std::u16string text = u"var a = 1;\ntry { missing; } catch (e) { a = 2; }";
  Own<ScriptContext> context = PrepareScript(*g, text, false, true);
  ASSERT_NE(context, nullptr);
  int32_t budget = 100000;
  EXPECT_EQ(context->Run(&budget, false, false), ROUND_FINISHED);
  ScriptRuntime::DeleteContext(std::move(context));
  // Event 4 is each statement of the debug-info code; 5 the exception.
  EXPECT_EQ(hook.seen, "compiled unknown " + std::to_string(text.size()) +
                           "; created; entered; event 4 line 1; event 4 line 2; event 5 line 2; event 4 line 2; "
                           "left; deleted; ");
  g->hook = nullptr;
}

// A hook that answers 0 to the end of a collection stops the run before
// its round: that run answers "not finished" with its budget unspent, and
// the next run goes on.
class StoppingCollectionHook : public ScriptEngineHook {
 public:
  int EngineEvent(int event, uint32_t, uint32_t) override {
    if (event != 8) return 1;
    ++collections;
    return 0;
  }
  int collections = 0;
};

TEST_F(EngineTest, ACollectionHookThatAsksToStopStopsTheRunBeforeItsRound) {
  ASSERT_EQ(ScriptEngine::Initialize(), STATUS_OK);
  ScriptEngineGlobals* g = ScriptEngine::Globals();
  StoppingCollectionHook hook;
  g->hook = &hook;
  ASSERT_TRUE(MakeBuiltinRuntime(*g, &runtime));
  Own<ScriptContext> context =
      PrepareScript(*g, u"var a = []; for (var i = 0; i < 6000; i++) a[i] = {n: i}; a.length", true);
  ASSERT_NE(context, nullptr);
  int unspent_stops = 0;
  int answer = ROUND_CONTINUE;
  for (int run = 0; run < 100000 && answer == ROUND_CONTINUE; ++run) {
    const int before = hook.collections;
    // One round a run: a stop before it leaves the whole budget.
    int32_t budget = ScriptContext::ROUND_UNITS;
    answer = context->Run(&budget, true, false);
    if (hook.collections > before) {
      EXPECT_EQ(answer, ROUND_CONTINUE);
      if (budget == ScriptContext::ROUND_UNITS) ++unspent_stops;
    }
  }
  EXPECT_EQ(answer, ROUND_FINISHED);
  EXPECT_EQ(StringText(static_cast<StringCell*>(context->stack_top->AsCell())), u"6000");
  EXPECT_GT(hook.collections, 0);
  EXPECT_EQ(unspent_stops, hook.collections);
  ScriptRuntime::DeleteContext(std::move(context));
  g->hook = nullptr;
}

// A host function that waits once, then answers 2.
class WaitOnce : public HostObject {
 public:
  int32_t Call(ScriptObjectCell*, ScriptValue*, int32_t count, ScriptValue* result, DomRuntime*) override {
    if (count >= 0) return CALL_SUSPEND;
    result->type = ScriptValue::NUMBER;
    result->number = 2;
    return CALL_VALUE;
  }
};

// The engine tells the heap that a context waits: an explicit collection
// then keeps the activations of the calls that context will go on with.
TEST_F(EngineTest, AnExplicitCollectionKeepsTheCallsOfAWaitingContext) {
  ASSERT_EQ(ScriptEngine::Initialize(), STATUS_OK);
  ScriptEngineGlobals* g = ScriptEngine::Globals();
  ASSERT_TRUE(MakeBuiltinRuntime(*g, &runtime));
  ASSERT_EQ(RecoveryFrame::Run([&] {
              ScriptObject::PutByCName(*g, runtime, "wait",
                                       EngineValue::Reference(TAG_OBJECT, ScriptObject::MakeHostFunction(
                                                                              *g, new WaitOnce, nullptr, "wait",
                                                                              "Function", nullptr)),
                                       0);
            }),
            STATUS_OK);
  Own<ScriptContext> context = PrepareScript(
      *g,
      u"function f(a) { var junk = []; for (var i = 0; i < 2000; i++) junk[i] = {k: i}; var r = wait(); "
      u"return f.arguments[0] + r; } f(40)",
      true);
  ASSERT_NE(context, nullptr);
  int32_t budget = 1000000;
  ASSERT_EQ(context->Run(&budget, true, false), ROUND_SUSPENDED);
  EXPECT_EQ(g->suspended_contexts, 1);
  // An explicit collection waits for enough garbage since the last one.
  while (g->heap.Stats().allocated_bytes - g->heap.Stats().live_bytes < ScriptHeap::EXPLICIT_MINIMUM)
    ASSERT_EQ(RecoveryFrame::Run([&] { MakeString(*g, u"garbage"); }), STATUS_OK);
  const uint64_t before = g->heap.Stats().collections;
  ScriptEngine::CollectNow();
  EXPECT_EQ(g->heap.Stats().collections, before + 1);
  budget = 1000000;
  ASSERT_EQ(context->Run(&budget, true, false), ROUND_FINISHED);
  EXPECT_EQ(StringText(static_cast<StringCell*>(context->stack_top->AsCell())), u"42");
  ScriptRuntime::DeleteContext(std::move(context));
}

int g_registered = 0;
void RegisterTestNatives(ScriptEngineGlobals&) { ++g_registered; }
void FailingNatives(ScriptEngineGlobals&) { RaiseNoMemory(); }

// Start registers the natives once; a registration that fails leaves no
// engine. SetHook starts the engine, and the hook then hears runtimes come
// and go, also in contexts made before it was installed.
TEST_F(EngineTest, StartRegistersTheNativesAndSetHookStartsTheEngine) {
  g_registered = 0;
  ScriptEngine::SetNativeRegistrar(FailingNatives);
  EXPECT_EQ(ScriptEngine::Start(), STATUS_NO_MEMORY);
  EXPECT_EQ(ScriptEngine::Globals(), nullptr);

  ScriptEngine::SetNativeRegistrar(RegisterTestNatives);
  ScriptEngineService service;
  service.RuntimeCreated(nullptr);  // no engine: nothing to tell
  RecordingHook hook;
  ASSERT_EQ(service.SetHook(&hook), STATUS_OK);
  ASSERT_NE(ScriptEngine::Globals(), nullptr);
  EXPECT_EQ(ScriptEngine::Start(), STATUS_OK);
  EXPECT_EQ(g_registered, 1);
  EXPECT_EQ(service.Engine(), ScriptEngine::Globals());

  DomRuntime* const page = reinterpret_cast<DomRuntime*>(uintptr_t{0x2000});
  service.RuntimeCreated(page);
  service.RuntimeDestroyed(page);
  EXPECT_EQ(hook.seen, "runtime created; runtime destroyed; ");
  ASSERT_EQ(service.SetHook(nullptr), STATUS_OK);
  service.RuntimeCreated(page);
  EXPECT_EQ(hook.seen, "runtime created; runtime destroyed; ");
  ScriptEngine::SetNativeRegistrar(nullptr);
}

// Installed after a context was made, a hook still hears that context.
TEST_F(EngineTest, AHookInstalledLaterReachesContextsMadeBefore) {
  ASSERT_EQ(ScriptEngine::Initialize(), STATUS_OK);
  ScriptEngineGlobals* g = ScriptEngine::Globals();
  ASSERT_TRUE(MakeBuiltinRuntime(*g, &runtime));
  Own<ScriptContext> context = ScriptRuntime::CreateContext(*g, *ScriptEngine::Objects(), runtime, nullptr, nullptr);
  ASSERT_NE(context, nullptr);
  ScriptEngineService service;
  RecordingHook hook;
  ASSERT_EQ(service.SetHook(&hook), STATUS_OK);
  ASSERT_EQ(RecoveryFrame::Run([&] { context->Reset(nullptr, 0); }), STATUS_OK);
  ScriptRuntime::DeleteContext(std::move(context));
  EXPECT_EQ(hook.seen, "deleted; ");
  ASSERT_EQ(service.SetHook(nullptr), STATUS_OK);
}

TEST(EngineConstantsTest, TheMathConstantsStandInTheLibrarysOrder) {
  const double* math = ScriptEngineGlobals::MATH_CONSTANTS;
  EXPECT_EQ(math[ScriptEngineGlobals::MATH_PI], 3.141592653589793);
  EXPECT_EQ(math[ScriptEngineGlobals::MATH_E], 2.718281828459045);
  EXPECT_EQ(math[ScriptEngineGlobals::MATH_LN10], 2.302585092994046);
  EXPECT_EQ(math[ScriptEngineGlobals::MATH_LN2], 0.6931471805599453);
  EXPECT_EQ(math[ScriptEngineGlobals::MATH_LOG2E], 1.4426950408889634);
  EXPECT_EQ(math[ScriptEngineGlobals::MATH_LOG10E], 0.4342944819032518);
  EXPECT_EQ(math[ScriptEngineGlobals::MATH_SQRT1_2], 0.7071067811865476);
  EXPECT_EQ(math[ScriptEngineGlobals::MATH_SQRT2], 1.4142135623730951);
  EXPECT_EQ(math[ScriptEngineGlobals::MATH_MAX_VALUE], 1.7976931348623157e308);
  EXPECT_EQ(math[ScriptEngineGlobals::MATH_MIN_VALUE], 5e-324);
  EXPECT_EQ(math[ScriptEngineGlobals::MATH_NEGATIVE_INFINITY], -math[ScriptEngineGlobals::MATH_POSITIVE_INFINITY]);
  EXPECT_GT(math[ScriptEngineGlobals::MATH_POSITIVE_INFINITY], 1.7976931348623157e308);
  EXPECT_EQ(math[ScriptEngineGlobals::MATH_NEGATIVE_ZERO], 0.0);
  EXPECT_TRUE(std::signbit(math[ScriptEngineGlobals::MATH_NEGATIVE_ZERO]));
  EXPECT_TRUE(std::isnan(math[ScriptEngineGlobals::MATH_NAN]));
}

}  // namespace

namespace {

TEST(EngineNumberTextTest, TheHostsNumberTexts) {
  double value = 0;
  const struct {
    const char16_t* text;
    double number;
  } reads[] = {{u" 12.5 ", 12.5}, {u"-1e3", -1000}, {u"Infinity", 1.0 / 0.0}};
  for (const auto& read : reads) {
    EXPECT_EQ(ScriptEngine::TextToNumber(read.text, &value), 0);
    EXPECT_EQ(value, read.number);
  }
  // A field's number has nothing after it, no hexadecimal and is not empty.
  for (const char16_t* text : {u"12px", u"0x10", u"", u"  "}) {
    EXPECT_EQ(ScriptEngine::TextToNumber(text, &value), 0);
    EXPECT_TRUE(std::isnan(value)) << std::string(text, text + std::u16string_view(text).size());
  }
  char16_t buffer[8];
  EXPECT_EQ(ScriptEngine::NumberToText(1.5e-7, buffer, 8), 6u);
  EXPECT_EQ(std::u16string_view(buffer), u"1.5e-7");
  EXPECT_EQ(ScriptEngine::NumberToText(123456789, buffer, 5), 4u);
  EXPECT_EQ(std::u16string_view(buffer), u"1234");
  EXPECT_EQ(ScriptEngine::NumberToText(-0.0, buffer, 8), 1u);
  EXPECT_EQ(std::u16string_view(buffer), u"0");
}

}  // namespace
