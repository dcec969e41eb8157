// Compiled programs run by the interpreter over the engine's object layer
// and the test bootstrap, through a small run driver of the tests.
#include <gtest/gtest.h>

#include <string>

#include "core/base/status/raise.h"
#include "core/script/compile/script_compile_entry.h"
#include "core/script/host/script_runtime.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/interpreter/opcode.h"
#include "core/script/interpreter/script_interpreter.h"
#include "core/script/objects/engine_object_model.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_string.h"
#include "core/script/testing/script_bootstrap.h"

namespace {

std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

DomRuntime* const PAGE = reinterpret_cast<DomRuntime*>(uintptr_t{0x1000});

class Shell {
 public:
  Shell() : model(g), context(g, model) {
    ready = g.Init().IsOk();
    if (!ready) return;
    ScriptRuntime::SetInstaller(InstallTestBootstrap);
    runtime = ScriptRuntime::Create(g, "Global");
    ScriptRuntime::SetInstaller(nullptr);
    ready = runtime != nullptr;
    if (!ready) return;
    g.heap.AddRootSlot(reinterpret_cast<ScriptCell**>(&runtime));
    ready = context.Init(runtime).IsOk();
    context.host_context = PAGE;
  }

  // Compiles, prepares and runs; the completion value as text, or what
  // ended the run.
  std::string Evaluate(std::string_view text, int32_t budget, bool collect) {
    std::u16string source(text.begin(), text.end());
    ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(source.data()),
                                static_cast<uint32_t>(source.size())};
    CompileSource entry;
    entry.globals = &g;
    entry.pieces = &segment;
    entry.piece_count = 1;
    entry.result_holder = &holder;
    entry.options.keep_completion = true;
    CompileRequest request;
    CompiledFunctionCell* program = nullptr;
    if (!RecoveryFrame::Run([&] { program = CompileProgram(entry, &request); }).IsOk() || program == nullptr) {
      return "compile error";
    }
    if (!RecoveryFrame::Run([&] { Prepare(program); }).IsOk()) return "no frame";
    for (int round = 0; round < 10000000; ++round) {
      if (collect) g.heap.Collect(false);
      context.budget = budget;
      int code = RUN_ABORT;
      Status status = RecoveryFrame::Run([&] { code = ScriptInterpreter::Run(context); });
      if (!status.IsOk()) return "raised " + std::to_string(status.Value());
      switch (code) {
        case RUN_BUDGET_SPENT:
          continue;
        case RUN_STOPPED:
          suspensions += context.suspend_flag ? 1 : 0;
          context.suspend_flag = false;
          context.stop_flag = false;
          continue;
        case RUN_CONVERT_NUMBER:
        case RUN_CONVERT_STRING:
        case RUN_CONVERT_DEFAULT:
          // No library: every object reads as its class text.
          *context.stack_top = EngineValue::Reference(TAG_STRING, MakeString8(g, "[object Object]"));
          continue;
        case RUN_CALL_GETTER:
        case RUN_CALL_SETTER:
          if (!CallAccessor(code == RUN_CALL_GETTER)) return "no frame";
          continue;
        case RUN_DRIVER_CALL_RETURNED: {
          EngineValue value = *context.stack_top;
          ControlFrame frame = *context.frame_top;
          context.RestoreRegisters(frame);
          context.PopFrame();
          ScriptInterpreter::SyncStackSegment(context, false);
          context.stack_top = frame.saved_top;
          if (frame.saved_call_state == 1) *++context.stack_top = value;
          continue;
        }
        case RUN_ERROR:
          return "error " + std::to_string(context.pending_error_kind) + " " +
                 std::to_string(context.pending_error_message);
        case RUN_UNCAUGHT:
          return "uncaught " + ValueText(*context.stack_top);
        case RUN_HOST_ENTRY_RETURNED:
          return ValueText(*context.stack_top);
        default:
          return "run code " + std::to_string(code);
      }
    }
    return "endless";
  }

  void DefineGlobal(std::string_view name, ScriptObjectCell* object) {
    ScriptObject::PutByCName(g, runtime, name, EngineValue::Reference(TAG_OBJECT, object), 0);
  }

  bool ready = false;
  ScriptEngineGlobals g;
  EngineObjectModel model;
  ScriptContext context;
  GlobalObjectCell* runtime = nullptr;
  Own<ProgramHolder> holder;
  int suspensions = 0;

 private:
  // The outermost frame of a program over the global object.
  void Prepare(CompiledFunctionCell* program) {
    ControlFrame* frame = context.PushFrame(FRAME_HOST_ENTRY);
    if (frame == nullptr || !ScriptInterpreter::EnsureRoom(context, program, 0, 2, 1)) RaiseNoMemory();
    frame->frame_base = context.frame_base;
    *++context.stack_top = EngineValue::Undefined();
    context.frame_base = context.stack_top;
    *++context.stack_top = EngineValue::Null();
    context.function = program;
    context.pc = program->code;
    // The global scope is the variable object.
    context.scope = ScriptObject::MakeScopeLink(g.heap, runtime, CELL_OWNER_BIT);
    context.this_object = nullptr;
    context.activation = (program->flags & 0x10) ? ScriptObject::Make(g, nullptr, OBJECT_CLASS_OBJECT) : nullptr;
    context.argument_count = 0;
  }

  // The getter or setter in a driver frame over a two-word program.
  bool CallAccessor(bool getter) {
    ControlFrame* frame = context.PushFrame(FRAME_DRIVER_CALL);
    if (frame == nullptr) return false;
    frame->function = context.function;
    frame->address = context.pc;
    frame->scope = context.scope;
    frame->this_object = context.this_object;
    frame->activation = context.activation;
    frame->frame_base = context.frame_base;
    frame->argument_count = context.argument_count;
    frame->saved_top = context.stack_top;
    frame->saved_call_state = getter ? 1 : 0;
    if (!ScriptInterpreter::EnsureRoom(context, nullptr, 0, 3, 0)) return false;
    *++context.stack_top = context.request[1];
    context.frame_base = context.stack_top;
    *++context.stack_top = context.request[0];
    if (!getter) *++context.stack_top = context.request[2];
    helper_code_[0] = MakeIndexCountInstruction(Opcode::Call, getter ? 0 : 1, 0);
    helper_code_[1] = MakeInstruction(Opcode::Return);
    context.pc = helper_code_;
    return true;
  }

  std::string ValueText(const EngineValue& value) {
    if (value.IsObject()) return "[object]";
    return Narrow(StringText(value.ToString(g)));
  }

  uint32_t helper_code_[2] = {};
};

struct Case {
  const char* source;
  const char* expected;
};

const Case PROGRAMS[] = {
    {"var o = {a: 1, b: {c: 2}}; o.a + o.b.c", "3"},
    {"var o = {}; o.x = 3; o['y'] = 4; o.x * o.y", "12"},
    {"var a = [1, 2, 3]; a[1] + a.length", "5"},
    {"var a = []; a[4] = 1; a.length", "5"},
    {"function P(x) { this.x = x; } var p = new P(9); p.x", "9"},
    {"function P() {} P.prototype.k = 4; new P().k", "4"},
    {"function P() {} new P() instanceof P", "true"},
    {"function P() {} P.prototype.constructor === P", "true"},
    {"function F(a, b) {} F.length", "2"},
    {"var o = {}; 'x' in o", "false"},
    {"var o = {x: 1}; delete o.x; o.x", "undefined"},
    {"var s = ''; for (var k in [10, 20, 30]) s += k; s", "012"},
    {"var o = {b: 1, a: 2}; o[1] = 0; o[0] = 0; var s = ''; for (var k in o) s += k; s", "01ba"},
    {"function P() {} P.prototype.x = 1; var o = new P(); o.x = 2; o.y = 3; var s = ''; for (var k in o) s += k; s",
     "xy"},
    {"var o = {a: 1}; ('a' in o) + ',' + (0 in [5]) + ',' + (1 in [5])", "true,true,false"},
    {"function mk() { var c = 0; return function () { return ++c; }; } var g = mk(); g(); g(); g()", "3"},
    {"var o = {a: 1}; with (o) { a = 5; } o.a", "5"},
    {"var o = { get p() { return 41 + 1; } }; o.p", "42"},
    {"var o = { set p(v) { this.q = v * 2; } }; o.p = 4; o.q", "8"},
    {"var o = { get p() { return 1; } }; o.p = 5", "error 5 58"},
    {"function P() {} P.prototype = { get v() { return this.w; } }; var o = new P(); o.w = 6; o.v", "6"},
    {"var n = null; n.x", "error 5 52"},
    {"undefinedName", "error 3 57"},
    // String objects answer their characters by index.
    {"'abc'[1] + 'abc'[2]", "bc"},
    {"'abc'[3]", "undefined"},
    // The bootstrap's constructors and prototypes.
    {"typeof Object + typeof Array", "functionfunction"},
    {"new Object() instanceof Object && [] instanceof Array && [] instanceof Object", "true"},
    {"({}).constructor === Object && [].constructor === Array", "true"},
    {"new Array(3).length + Array(1, 2, 3)[2]", "6"},
    {"var o = {}; Object(o) === o", "true"},
    {"Object.prototype = 1; typeof Object.prototype", "object"},
    {"delete Object.prototype", "false"},
    {"NaN != NaN && Infinity > 1e308 && undefined === void 0", "true"},
};

void RunTable(int32_t budget, bool collect) {
  for (const Case& c : PROGRAMS) {
    SCOPED_TRACE(c.source);
    Shell shell;
    ASSERT_TRUE(shell.ready);
    EXPECT_EQ(shell.Evaluate(c.source, budget, collect), c.expected);
  }
}

TEST(ObjectsProgramsTest, ProgramsGiveTheirValuesOverTheObjectLayer) { RunTable(1000000, false); }

TEST(ObjectsProgramsTest, ProgramsGiveTheSameValuesInOneUnitSlicesWithACollectionEachRound) { RunTable(1, true); }

// A host object on the global object: reads and writes reach it from
// script; a suspended read runs again and gets the host's restart value.
class PageObject : public HostObject {
 public:
  PageObject() { SetRuntimeWord(reinterpret_cast<uintptr_t>(PAGE) | 1); }
  int32_t GetName(const char16_t* name, ScriptValue* value, ScriptObjectCell*, DomRuntime*) override {
    std::u16string_view text(name);
    if (text == u"title") return Answer(value, 7);
    if (text == u"slow") {
      if (value == nullptr) return GET_FOUND;
      value->type = ScriptValue::NUMBER;
      value->number = 40;
      return GET_SUSPEND;
    }
    if (text == u"secret") return GET_REFUSED;
    return GET_ABSENT;
  }
  int32_t ResumeGetName(const char16_t*, ScriptValue* value, ScriptObjectCell*, DomRuntime*,
                        const ScriptValue& restart) override {
    return Answer(value, restart.number + 2);
  }
  int32_t PutName(const char16_t* name, const ScriptValue& value, ScriptObjectCell*, DomRuntime*) override {
    if (std::u16string_view(name) != u"title") return PUT_NOT_HANDLED;
    written = value.type == ScriptValue::NUMBER ? value.number : -1;
    return PUT_DONE;
  }
  double written = 0;

 private:
  static int32_t Answer(ScriptValue* value, double number) {
    if (value == nullptr) return GET_FOUND;
    value->type = ScriptValue::NUMBER;
    value->number = number;
    return GET_FOUND;
  }
};

TEST(ObjectsProgramsTest, ScriptsReachHostObjects) {
  struct HostCase {
    const char* source;
    const char* expected;
    int suspensions;
  } cases[] = {
      {"page.title * 2", "14", 0},
      {"page.slow + 1", "43", 1},
      {"page.title = 5; page.title", "7", 0},
      {"page.own = 3; page.own + page.title", "10", 0},
      {"page.nothing", "undefined", 0},
      {"page.title; ('title' in page) + ',' + ('nothing' in page)", "true,false", 0},
      {"page.secret", "raised -3999", 0},
  };
  for (const HostCase& c : cases) {
    SCOPED_TRACE(c.source);
    Shell shell;
    ASSERT_TRUE(shell.ready);
    auto* page = new PageObject;
    HostObjectCell* object = ScriptObject::MakeHostObject(shell.g, page, nullptr, "Page");
    shell.DefineGlobal("page", object);
    EXPECT_EQ(shell.Evaluate(c.source, 1000000, false), c.expected);
    EXPECT_EQ(shell.suspensions, c.suspensions);
    if (std::string_view(c.source).rfind("page.title =", 0) == 0) {
      EXPECT_EQ(page->written, 5);
    }
  }
}

TEST(ObjectsProgramsTest, AnObjectThatLooksUndefinedIsFalseAndTypedUndefined) {
  Shell shell;
  ASSERT_TRUE(shell.ready);
  // A callable collection, as the document's element list is.
  HostObjectCell* all = ScriptObject::MakeHostFunction(shell.g, new PageObject, nullptr, "all", "HTMLCollection",
                                                       nullptr);
  ScriptObject::SetLooksUndefined(all);
  shell.DefineGlobal("all", all);
  EXPECT_EQ(shell.Evaluate("typeof all + ',' + !all + ',' + (all ? 1 : 2) + ',' + all.title", 1000000, false),
            "undefined,true,2,7");
}

}  // namespace
