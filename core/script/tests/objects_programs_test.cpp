// Compiled programs run by the interpreter over the engine's object layer
// and the built-in classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/testing/alloc_failure_sweep.h"
#include "core/script/objects/script_object.h"
#include "core/script/testing/script_helper_programs.h"
#include "core/script/testing/script_test_shell.h"

namespace {

using script_testing::PAGE;
using script_testing::Shell;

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
    {"function P() {} P.prototype.x = 1; var o = new P(); o.x = 2; o.y = 3; var s = ''; for (var k "
     "in o) s += k; s",
     "xy"},
    {"var o = {a: 1}; ('a' in o) + ',' + (0 in [5]) + ',' + (1 in [5])", "true,true,false"},
    {"function mk() { var c = 0; return function () { return ++c; }; } var g = mk(); g(); g(); g()",
     "3"},
    {"var o = {a: 1}; with (o) { a = 5; } o.a", "5"},
    {"var o = { get p() { return 41 + 1; } }; o.p", "42"},
    {"var o = { set p(v) { this.q = v * 2; } }; o.p = 4; o.q", "8"},
    {"var o = { get p() { return 1; } }; o.p = 5", "error 5 58"},
    {"function P() {} P.prototype = { get v() { return this.w; } }; var o = new P(); o.w = 6; o.v",
     "6"},
    {"var n = null; n.x", "error 5 52"},
    {"undefinedName", "error 3 57"},
    // String objects answer their characters by index.
    {"'abc'[1] + 'abc'[2]", "bc"},
    {"'abc'[3]", "undefined"},
    // The built-in constructors and prototypes.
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

TEST(ObjectsProgramsTest, ProgramsGiveTheSameValuesInOneUnitSlicesWithACollectionEachRound) {
  RunTable(1, true);
}

// A host object on the global object: reads and writes reach it from
// script; a suspended read runs again and gets the host's restart value.
class PageObject : public HostObject {
 public:
  PageObject() { SetRuntimeWord(reinterpret_cast<uintptr_t>(PAGE) | 1); }
  int32_t GetName(const char16_t* name, ScriptValue* value, ScriptObjectCell*,
                  DomRuntime*) override {
    std::u16string_view text(name);
    if (text == u"title") return Answer(value, 7);
    if (text == u"slow") {
      if (value == nullptr) return GET_FOUND;
      value->type = ScriptValue::NUMBER;
      value->number = 40;
      return GET_SUSPEND;
    }
    if (text == u"secret") return GET_REFUSED;
    if (text == u"broken") {
      if (value != nullptr) {
        value->type = ScriptValue::NUMBER;
        value->number = 13;
      }
      return GET_EXCEPTION;
    }
    return GET_ABSENT;
  }
  int32_t ResumeGetName(const char16_t*, ScriptValue* value, ScriptObjectCell*, DomRuntime*,
                        const ScriptValue& restart) override {
    return Answer(value, restart.number + 2);
  }
  int32_t PutName(const char16_t* name, const ScriptValue& value, ScriptObjectCell*,
                  DomRuntime*) override {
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
      // Names the script never used elsewhere are asked of the host too.
      {"('slow' in page) + ',' + ('t' + 'itle' in page) + ',' + ('zzz' in page)", "true,true,false",
       0},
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

// Through the run loop a refused host read is a ReferenceError that a
// script catches, a host's exception is thrown as it gave it, and a
// suspended read continues when the host runs it again.
TEST(ObjectsProgramsTest, TheRunLoopMakesARefusedReadACatchableError) {
  const struct {
    const char* source;
    const char* expected;
  } cases[] = {
      {"try { page.secret; 'read' } catch (e) { e.name + '|' + e.message }",
       "ReferenceError|Security error: attempted to read protected variable"},
      {"var got; try { got = page.secret; } finally { got = 'left'; }", "round 3"},
      {"page.slow + 1", "43"},
      // The host's exception value is what the script catches.
      {"try { page.broken; } catch (e) { 'caught ' + e }", "caught 13"},
  };
  for (const auto& c : cases) {
    for (int32_t budget : {100000, 1}) {
      SCOPED_TRACE(std::string(c.source) + " budget " + std::to_string(budget));
      Shell shell;
      ASSERT_TRUE(shell.ready);
      shell.DefineGlobal("page",
                         ScriptObject::MakeHostObject(shell.g, new PageObject, nullptr, "Page"));
      EXPECT_EQ(shell.RunLoop(c.source, budget), c.expected);
    }
  }
}

// A host function that waits: called with its arguments it suspends,
// leaving a restart value; called again it gets count -1 and that value.
class WaitingCall : public HostObject {
 public:
  int32_t Call(ScriptObjectCell*, ScriptValue* arguments, int32_t count, ScriptValue* result,
               DomRuntime*) override {
    counts.push_back(count);
    result->type = ScriptValue::NUMBER;
    if (count >= 0) {
      result->number = arguments[0].number * 10;
      return CALL_SUSPEND;
    }
    restarts.push_back(result->number);
    result->number += 1;
    return CALL_VALUE;
  }
  std::vector<int32_t> counts;
  std::vector<double> restarts;
};

// Through ScriptContext::Run a waiting host read or call answers 5; the
// read's pending value is kept by the context for the object read, a
// collection keeps it, and the next run hands it to the host's resume.
TEST(ObjectsProgramsTest, AWaitingHostAccessSuspendsTheRunAndResumesWithItsValue) {
  Shell shell;
  ASSERT_TRUE(shell.ready);
  HostObjectCell* page = ScriptObject::MakeHostObject(shell.g, new PageObject, nullptr, "Page");
  shell.DefineGlobal("page", page);
  auto* waiting = new WaitingCall;
  shell.DefineGlobal("wait", ScriptObject::MakeHostFunction(shell.g, waiting, nullptr, "wait",
                                                            "Function", nullptr));
  CompiledFunctionCell* program = nullptr;
  ASSERT_TRUE(RecoveryFrame::Run([&] {
                program = shell.CompileText("var a = page.slow; var b = wait(4); a + ',' + b");
                shell.context.PrepareProgram(program, nullptr, 0);
              }).IsOk());
  int32_t units = 100000;
  ASSERT_EQ(shell.context.Run(&units, true, false), ROUND_SUSPENDED);
  EXPECT_EQ(shell.context.pending_host_object, page);
  EXPECT_EQ(shell.context.pending_host_value.ToNumber(), 40);
  shell.g.heap.Collect(false);
  units = 100000;
  ASSERT_EQ(shell.context.Run(&units, true, false), ROUND_SUSPENDED);
  EXPECT_EQ(shell.context.pending_host_object, nullptr);
  EXPECT_EQ(waiting->counts, (std::vector<int32_t>{1}));
  units = 100000;
  ASSERT_EQ(shell.context.Run(&units, true, false), ROUND_FINISHED);
  EXPECT_EQ(shell.Text(*shell.context.stack_top), "42,41");
  EXPECT_EQ(waiting->counts, (std::vector<int32_t>{1, -1}));
  EXPECT_EQ(waiting->restarts, (std::vector<double>{40}));
}

// A host that refuses an engine property of a name keeps declarations of
// that name off its object; other names are declared.
class GuardedPage : public PageObject {
 public:
  bool AllowsEngineProperty(const char16_t* name) override {
    return std::u16string_view(name) != u"blocked";
  }
};

TEST(ObjectsProgramsTest, AHostThatRefusesANameGetsNoDeclarationOfIt) {
  Shell shell;
  ASSERT_TRUE(shell.ready);
  ScriptObjectCell* page = ScriptObject::MakeHostObject(shell.g, new GuardedPage, nullptr, "Page");
  shell.DefineGlobal("page", page);
  CompiledFunctionCell* program = nullptr;
  ASSERT_TRUE(RecoveryFrame::Run([&] {
                program = shell.CompileText("var blocked; var open; 1");
                shell.context.PrepareProgram(program, &page, 1);
              }).IsOk());
  int32_t units = 100000;
  ASSERT_EQ(shell.context.Run(&units, true, false), ROUND_FINISHED);
  ScriptIdentifier* open = shell.g.identifiers.FindOrIntern(std::string_view("open"));
  ScriptIdentifier* blocked = shell.g.identifiers.FindOrIntern(std::string_view("blocked"));
  EXPECT_TRUE(ScriptObject::HasOwnNamed(page, open, false));
  EXPECT_FALSE(ScriptObject::HasOwnNamed(page, blocked, false));
}

// The library's __defineGetter__ and __defineSetter__ come down to these
// words over their three arguments.
void DefineAccessorFunction(Shell& shell, std::string_view name, Opcode op) {
  const uint32_t words[] = {
      MakeInstruction(Opcode::EnsureStack, 6), MakeSignedInstruction(Opcode::PushInt, 0),
      MakeInstruction(Opcode::GetArgument),    MakeSignedInstruction(Opcode::PushInt, 1),
      MakeInstruction(Opcode::GetArgument),    MakeSignedInstruction(Opcode::PushInt, 2),
      MakeInstruction(Opcode::GetArgument),    MakeInstruction(op),
      MakeInstruction(Opcode::Return)};
  CompiledFunctionCell* code =
      MakeCodeRecord(shell.g, words, static_cast<uint32_t>(std::size(words)), nullptr, 0, 6);
  ScriptCell* scope = ScriptObject::MakeScopeLink(shell.g.heap, shell.runtime, CELL_OWNER_BIT);
  shell.DefineGlobal(name, shell.model.MakeFunction(shell.context, code, scope));
}

// A name the host refuses gets no accessor: a TypeError, and nothing defined.
TEST(ObjectsProgramsTest, AHostThatRefusesANameGetsNoAccessorOfIt) {
  const struct {
    const char* text;
    const char* expected;
    const char* defined;
  } CASES[] = {
      {"defineGetter(page, 'blocked', function () { return 1; }); 0", "error 5 58", nullptr},
      {"defineSetter(page, 'blocked', function (v) {}); 0", "error 5 58", nullptr},
      {"defineGetter(page, 'open', function () { return 5; }); page.open", "5", "open"},
      {"defineSetter(page, 'open', function (v) { last = v; }); page.open = 4; last", "4", "open"},
  };
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.text);
    Shell shell;
    ASSERT_TRUE(shell.ready);
    ScriptObjectCell* page =
        ScriptObject::MakeHostObject(shell.g, new GuardedPage, nullptr, "Page");
    shell.DefineGlobal("page", page);
    ASSERT_TRUE(RecoveryFrame::Run([&] {
                  DefineAccessorFunction(shell, "defineGetter", Opcode::DefineGetter);
                  DefineAccessorFunction(shell, "defineSetter", Opcode::DefineSetter);
                }).IsOk());
    EXPECT_EQ(shell.Evaluate(c.text, 100000, true), c.expected);
    EXPECT_FALSE(ScriptObject::HasOwnNamed(
        page, shell.g.identifiers.FindOrIntern(std::string_view("blocked")), false));
    if (c.defined != nullptr) {
      EXPECT_TRUE(ScriptObject::HasOwnNamed(
          page, shell.g.identifiers.FindOrIntern(std::string_view(c.defined)), false));
    }
  }
}

// The for-in list is the loop's own: an index setter a page put on the
// Array prototype neither runs nor takes the place of a name.
TEST(ObjectsProgramsTest, ForInListsStayClearOfArrayPrototypeSetters) {
  Shell shell;
  ASSERT_TRUE(shell.ready);
  ASSERT_TRUE(RecoveryFrame::Run([&] {
                DefineAccessorFunction(shell, "defineSetter", Opcode::DefineSetter);
              }).IsOk());
  EXPECT_EQ(
      shell.Evaluate("var hits = 0; defineSetter(Array.prototype, 0, function (v) { hits++; });"
                     "var o = {a: 1, b: 2}; var s = ''; for (var k in o) s += k; s + hits",
                     100000, true),
      "ab0");
}

// The functions that reach a host's own property: a getter a prototype
// puts over the name hides the host's value from a read, not from them.
TEST(ObjectsProgramsTest, HostPropertyFunctionsReachTheHostsOwnProperty) {
  Shell shell;
  ASSERT_TRUE(shell.ready);
  auto* host = new PageObject;
  HostObjectCell* page = ScriptObject::MakeHostObject(shell.g, host, nullptr, "Page");
  shell.DefineGlobal("page", page);
  ASSERT_EQ(shell.RunLoop("proto = { get title() { return 99; } }; 1", 100000), "1");
  EngineValue proto;
  ASSERT_EQ(ScriptObject::GetOwnNamed(
                shell.runtime, shell.g.identifiers.FindOrIntern(std::string_view("proto")), &proto),
            OBJECT_FOUND);
  ScriptObject::SetPrototype(page, static_cast<ScriptObjectCell*>(proto.AsCell()));
  ScriptIdentifier* title = shell.g.identifiers.FindOrIntern(std::string_view("title"));
  ScriptIdentifier* own = shell.g.identifiers.FindOrIntern(std::string_view("own"));
  ScriptObject::PutOwnNamed(shell.g.heap, page, own, EngineValue::Int32(1), 0);
  ScriptObjectCell* reader = nullptr;
  ScriptObjectCell* writer = nullptr;
  ScriptObjectCell* slow = nullptr;
  ASSERT_TRUE(
      RecoveryFrame::Run([&] {
        reader = shell.model.HostPropertyFunction(shell.context, page, title, false);
        writer = shell.model.HostPropertyFunction(shell.context, page, title, true);
        slow = shell.model.HostPropertyFunction(
            shell.context, page, shell.g.identifiers.FindOrIntern(std::string_view("slow")), false);
        // Not for a name the engine object holds, nor for an object without a host.
        EXPECT_EQ(shell.model.HostPropertyFunction(shell.context, page, own, false), nullptr);
        EXPECT_EQ(shell.model.HostPropertyFunction(shell.context, shell.runtime, title, false),
                  nullptr);
      }).IsOk());
  ASSERT_NE(reader, nullptr);
  ASSERT_NE(writer, nullptr);
  shell.DefineGlobal("reader", reader);
  shell.DefineGlobal("writer", writer);
  shell.DefineGlobal("slow", slow);
  EXPECT_EQ(shell.RunLoop(
                "page.r = reader; page.w = writer; page.w(5); page.title + ',' + page.r()", 100000),
            "99,7");
  EXPECT_EQ(host->written, 5);
  EXPECT_EQ(shell.RunLoop("try { reader(); } catch (e) { e.name }", 100000), "TypeError");
  // A read the host makes wait resumes inside the function with its restart value.
  EXPECT_EQ(shell.RunLoop("page.s = slow; page.s() + 1", 100000), "43");
}

TEST(ObjectsProgramsTest, AnObjectThatLooksUndefinedIsFalseAndTypedUndefined) {
  Shell shell;
  ASSERT_TRUE(shell.ready);
  // A callable collection, as the document's element list is.
  HostObjectCell* all = ScriptObject::MakeHostFunction(shell.g, new PageObject, nullptr, "all",
                                                       "HTMLCollection", nullptr);
  ScriptObject::SetLooksUndefined(all);
  shell.DefineGlobal("all", all);
  EXPECT_EQ(shell.Evaluate("typeof all + ',' + !all + ',' + (all ? 1 : 2) + ',' + all.title",
                           1000000, false),
            "undefined,true,2,7");
  // Compared with a type name inside a function, typeof is one type test: it
  // answers as the text does.
  EXPECT_EQ(
      shell.Evaluate("(function () { return [typeof all == 'undefined', typeof all == 'object',"
                     " typeof all == 'function', typeof all != 'undefined'].join(); })()",
                     1000000, false),
      "true,false,false,false");
}

TEST(ObjectsProgramsTest, AnyAllocationFailingEndsTheRunWithNoMemoryAndLeaksNothing) {
  const char* fixture =
      "function P(x) { this.x = x; } P.prototype.k = 'k'; var a = [], s = '';"
      "for (var i = 0; i < 200; i++) { a[i] = new P(i); s += a[i].k + page.title; }"
      "var o = { get g() { return s.length; } }; for (var n in a[3]) s += n; o.g + a.length + "
      "/a(b)?/g.source.length";
  uint64_t failures = SweepAllocationFailures([fixture] {
    // The test's own texts allocate too: a failure there ends the run the same way.
    std::string result = "not run";
    Status status = RecoveryFrame::Run([&] {
      Shell shell;
      if (!shell.ready) return;
      shell.DefineGlobal("page",
                         ScriptObject::MakeHostObject(shell.g, new PageObject, nullptr, "Page"));
      result = shell.Evaluate(fixture, 7, true);
    });
    EXPECT_TRUE(status == STATUS_OK || status == STATUS_NO_MEMORY);
    EXPECT_TRUE(result == "607" || result == "raised -2" || result == "compile error" ||
                result == "not run")
        << result;
  });
  EXPECT_GT(failures, 0u);
}

// What a host function asks of the context that calls it.
class TrustProbe : public HostObject {
 public:
  explicit TrustProbe(ScriptContext& context) : context_(context) {}
  bool AllowsAccess(DomRuntime*) override { return true; }
  int32_t Call(ScriptObjectCell*, ScriptValue*, int32_t, ScriptValue* result,
               DomRuntime*) override {
    result->type = ScriptValue::BOOLEAN;
    result->boolean = context_.AllFramesAtLeast(512) ? 1 : 0;
    return CALL_VALUE;
  }

 private:
  ScriptContext& context_;
};

// Every frame counts: code of a lower trust anywhere on the stack answers no.
TEST(ObjectsProgramsTest, TrustIsThatOfTheLeastTrustedFrame) {
  Shell shell;
  ASSERT_TRUE(shell.ready);
  shell.DefineGlobal("trusted",
                     ScriptObject::MakeHostFunction(shell.g, new TrustProbe(shell.context), nullptr,
                                                    "trusted", nullptr, nullptr));
  EXPECT_EQ(shell.Evaluate("function low(f) { return f(); } trusted()", 100000, false), "false");
  shell.trust_level = 2;
  EXPECT_EQ(shell.RunLoop("function high() { return trusted(); } high()", 100000), "true");
  EXPECT_EQ(shell.RunLoop("low(trusted)", 100000), "false");
  EXPECT_EQ(shell.RunLoop("low(high)", 100000), "false");
  EXPECT_EQ(shell.RunLoop("6 * 7", 100000), "42");
  ScriptValue value;
  ASSERT_EQ(shell.context.GetReturnValue(&value), 0);
  // The run asked for a string result.
  ASSERT_EQ(value.type, ScriptValue::STRING);
  EXPECT_EQ(std::u16string_view(value.string), u"42");
}

}  // namespace
