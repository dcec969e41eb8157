// The debugger's queries on real compiled programs stopped at their debug
// events: a hook double asks the service what a debugger would, in the
// event, while the context waits.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/script/host/script_debug.h"
#include "core/script/host/script_engine_service.h"
#include "core/script/host_object.h"
#include "core/script/interpreter/property_table.h"
#include "core/script/tests/library_test_support.h"

namespace {

using library_testing::LibraryShell;

// EngineEvent gets the event as a bare number, and these must equal the numbers the engine passes,
// or a test's callback never runs.
constexpr int EVENT_FUNCTION_LEFT = 1;
constexpr int EVENT_BEFORE_CALL = 2;
constexpr int EVENT_RUNTIME_ERROR = 5;
constexpr int EVENT_THROW = 6;
constexpr int EVENT_DEBUGGER = 9;

// Runs one callback at one chosen event and answers 1 to every event. The callback runs inside
// EngineEvent, so what it asks of the service is answered for the program as it stands at that
// event.
class QueryingHook : public ScriptEngineHook {
 public:
  int EngineEvent(int event, uint32_t, uint32_t) override {
    if (event == wanted && on_event) on_event();
    return 1;
  }
  void RuntimeDestroyed(DomRuntime* runtime) override { destroyed.push_back(runtime); }
  // No event of the tests has the number -1, so a hook nobody has armed stays quiet.
  int wanted = -1;
  std::function<void()> on_event;
  std::vector<DomRuntime*> destroyed;
};

// A shell with the hook on its engine, as an attached debugger sets it (so
// programs compile with their debug events), and on its context, with a
// service over the engine.
struct DebugShell {
  // Both pointers are set before a test compiles anything; a program compiled earlier would lack
  // its debug events and the callback would never run.
  DebugShell() {
    shell.g.hook = &hook;
    shell.context.hook = &hook;
    service.SetEngine(&shell.g);
  }
  // The members are destroyed in reverse order, the hook before the shell. Clearing the engine's
  // pointer first keeps the shell's teardown from calling a hook that is gone.
  ~DebugShell() { shell.g.hook = nullptr; }
  std::string Run(const char* script) { return shell.Evaluate(script, 1000000, false); }
  ScriptObjectCell* Global() { return shell.runtime; }

  LibraryShell shell;
  QueryingHook hook;
  ScriptEngineService service;
};

// Narrows unit by unit, which is right for the ASCII names and texts of these tests alone.
std::string Text(const char16_t* text) { return text == nullptr ? "(null)" : std::string(text, text + std::u16string_view(text).size()); }

// The name is read by its length and not up to a closing zero. "-" stands for no function at all,
// as in the program's own frame, and differs from the empty name of a nameless function.
std::string Name(ScriptEngineService& service, ScriptObjectCell* object) {
  if (object == nullptr) return "-";
  ObjectDescription description;
  service.DescribeObject(object, &description);
  return std::string(description.name, description.name + description.name_length);
}

// "name=value" pairs of a property answer, strings quoted.
std::string Listing(char16_t** names, ScriptValue* values) {
  std::string out;
  for (size_t i = 0; names != nullptr && names[i] != nullptr; ++i) {
    out += (i ? " " : "") + Text(names[i]) + "=";
    const ScriptValue& v = values[i];
    switch (v.type) {
      case ScriptValue::STRING: out += "'" + Text(v.string) + "'"; break;
      case ScriptValue::NUMBER: out += std::to_string(static_cast<int>(v.number)); break;
      case ScriptValue::BOOLEAN: out += v.boolean ? "true" : "false"; break;
      case ScriptValue::NULL_VALUE: out += "null"; break;
      case ScriptValue::OBJECT: out += "object"; break;
      default: out += "undefined"; break;
    }
  }
  return out;
}

// Gives one of three answers: the listing, "refused" when the service returns false, or "raised"
// when the query left through the recovery frame. Tests compare the text, so each way of failing
// shows in the message.
std::string PropertiesOf(DebugShell& d, ScriptObjectCell* object) {
  char16_t** names = nullptr;
  ScriptValue* values = nullptr;
  std::string out = "refused";
  Status status = RecoveryFrame::Run([&] {
    if (d.service.GetProperties(&d.shell.context, object, &names, &values)) out = Listing(names, values);
  });
  // Stands outside the recovery frame so that it runs however the query ended; by then out holds
  // its own copy of the names and values.
  FreeDebugProperties(names, values);
  return status.IsOk() ? out : "raised";
}

constexpr const char* kNested =
    "var g = 1;\n"
    "function outer(a) { var o = 2; return obj.inner(a + 1); }\n"
    "var obj = {tag: 't', inner: function inner(b) { var i = 3;\n"
    "  with ({w: b}) {\n"
    "    debugger; }\n"
    "  return b; }};\n"
    "outer(5);\n";

// Checks what a debugger sees at the debugger statement in inner: the three frames from the
// innermost out, then the scope chains of two of them. The queries run in the event, and their
// answers are kept in vectors to be compared after the run.
TEST(DebugQueryTest, BacktraceAndScopesOfANestedCallStoppedAtADebuggerStatement) {
  DebugShell d;
  ASSERT_TRUE(d.shell.ready);
  std::vector<std::string> frames;
  std::vector<std::string> scopes;
  d.hook.wanted = EVENT_DEBUGGER;
  d.hook.on_event = [&] {
    BacktraceEntry* entries = nullptr;
    uint32_t count = d.service.GetBacktrace(&d.shell.context, 10, &entries);
    for (uint32_t i = 0; i < count; ++i) {
      const BacktraceEntry& e = entries[i];
      // The first seven characters of obj's listing are just "tag='t'"; its function property
      // after that is cut off. outer and the program show no "this" part because their entries
      // hold a null object, and a frame without a serial would spoil its text.
      frames.push_back(Name(d.service, e.function) + ":" + std::to_string(e.line) +
                       (e.this_object != nullptr ? " this " + PropertiesOf(d, e.this_object).substr(0, 7) : "") +
                       (e.serial != 0 ? "" : " no serial"));
    }
    ScriptObjectCell** objects = nullptr;
    // The chain runs from the global object inwards, so the with object, the innermost scope,
    // comes last.
    uint32_t n = d.service.GetScopeChain(&d.shell.context, DEBUG_CURRENT_FRAME, &objects);
    // The global object is named by its identity, as a listing of it would hold everything defined
    // there.
    for (uint32_t i = 0; i < n; ++i) scopes.push_back(objects[i] == d.Global() ? "global" : PropertiesOf(d, objects[i]));
    scopes.push_back("|");
    // The outermost frame (the program) sees the global object alone.
    n = d.service.GetScopeChain(&d.shell.context, 0, &objects);
    for (uint32_t i = 0; i < n; ++i) scopes.push_back(objects[i] == d.Global() ? "global" : "other");
    // Frames are numbered from the outermost, 0 to 2 here, so 3 is one past the end and gives an
    // empty chain.
    EXPECT_EQ(d.service.GetScopeChain(&d.shell.context, 3, &objects), 0u);
  };
  EXPECT_EQ(d.Run(kNested), "6");
  EXPECT_EQ(frames, (std::vector<std::string>{"inner:5 this tag='t'", "outer:2", "-:7"}));
  // If the event never came the list is empty, and front() and the counting back from the end
  // below would have nothing to read.
  ASSERT_FALSE(scopes.empty());
  EXPECT_EQ(scopes.front(), "global");
  // The list ends with "w=6", "|", "global": the last of the inner chain, the mark, and the
  // program's chain. The function scopes between the front and here are left unchecked.
  EXPECT_EQ(scopes[scopes.size() - 3], "w=6");
  EXPECT_EQ(scopes[scopes.size() - 2], "|");
  EXPECT_EQ(scopes.back(), "global");
}

// The program is prepared but never run: the chain can be read as soon as PrepareProgram has set
// it up. It counts three, the global object and the two that were passed.
TEST(DebugQueryTest, PreparedScopeObjectsStandInOrderAfterTheGlobalObject) {
  DebugShell d;
  ASSERT_TRUE(d.shell.ready);
  CompiledFunctionCell* program = d.shell.CompileText("1");
  ASSERT_NE(program, nullptr);
  ScriptObjectCell* pair[2] = {};
  // Making objects can raise, and a raise needs a recovery frame to land in; the test then fails
  // on the status.
  ASSERT_TRUE(RecoveryFrame::Run([&] {
                pair[0] = ScriptObject::Make(d.shell.g, nullptr, OBJECT_CLASS_OBJECT);
                pair[1] = ScriptObject::Make(d.shell.g, nullptr, OBJECT_CLASS_OBJECT);
                d.shell.context.PrepareProgram(program, pair, 2);
              }).IsOk());
  ScriptObjectCell** objects = nullptr;
  ASSERT_EQ(d.service.GetScopeChain(&d.shell.context, DEBUG_CURRENT_FRAME, &objects), 3u);
  EXPECT_EQ(objects[0], d.Global());
  EXPECT_EQ(objects[1], pair[0]);
  EXPECT_EQ(objects[2], pair[1]);
}

// Asks three times in one event with the limits 10, 1 and 0, for a stack of three frames. The
// counts 3, 1 and 0 show that the limit only cuts and never pads.
TEST(DebugQueryTest, BacktracesReuseOneBufferAndHonourTheLimit) {
  DebugShell d;
  ASSERT_TRUE(d.shell.ready);
  std::vector<uint32_t> counts;
  std::vector<BacktraceEntry*> buffers;
  std::vector<uint32_t> lines;
  d.hook.wanted = EVENT_DEBUGGER;
  d.hook.on_event = [&] {
    BacktraceEntry* entries = nullptr;
    counts.push_back(d.service.GetBacktrace(&d.shell.context, 10, &entries));
    buffers.push_back(entries);
    counts.push_back(d.service.GetBacktrace(&d.shell.context, 1, &entries));
    buffers.push_back(entries);
    lines.push_back(entries[0].line);
    counts.push_back(d.service.GetBacktrace(&d.shell.context, 0, &entries));
  };
  EXPECT_EQ(d.Run(kNested), "6");
  EXPECT_EQ(counts, (std::vector<uint32_t>{3, 1, 0}));
  ASSERT_EQ(buffers.size(), 2u);
  EXPECT_EQ(buffers[0], buffers[1]);
  EXPECT_EQ(lines, std::vector<uint32_t>{5});
}

// Each case throws its object, and the hook lists it from the cell register at the throw. The
// first case sets o[1] before o[0] and yet expects 0 first: named properties keep their order of
// creation, indexes come by number. The getter reads as undefined because the listing does not run
// it; a call would have given 1.
TEST(DebugQueryTest, PropertiesNameTheNamedOnesFirstThenTheIndexesWithAValueEach) {
  struct Case {
    const char* setup;
    const char* object;
    const char* listing;
  };
  const Case cases[] = {
      {"var o = {b: 'x', a: 2}; o[1] = true; o[0] = null; o.u = void 0;", "o",
       "b='x' a=2 u=undefined 0=null 1=true"},
      {"", "[7, 'eight']", "length=2 0=7 1='eight'"},
      // The time value's private slot stays hidden.
      {"", "new Date(0)", ""},
      {"var f = function () {}; f.k = 1;", "f", "length=0 prototype=object k=1"},
      {"var o = {}; o.__defineGetter__('g', function () { return 1; });", "o", "g=undefined"},
  };
  for (const Case& c : cases) {
    DebugShell d;
    ASSERT_TRUE(d.shell.ready);
    // Stays as it is if the throw event never comes, so that failure can't pass for the empty
    // listing the Date case expects.
    std::string listing = "no event";
    d.hook.wanted = EVENT_THROW;
    d.hook.on_event = [&] {
      ScriptValue thrown;
      d.service.GetCellRegister(&d.shell.context, &thrown);
      // Inside the lambda this leaves only the callback; the script runs on and the listing keeps
      // "no event".
      ASSERT_EQ(thrown.type, ScriptValue::OBJECT);
      listing = PropertiesOf(d, thrown.object);
    };
    std::string script = std::string(c.setup) + " try { throw " + c.object + "; } catch (e) { 'caught'; }";
    EXPECT_EQ(d.Run(script.c_str()), "caught") << c.object;
    EXPECT_EQ(listing, c.listing) << c.object;
  }
}

// One script passes through all three events, and each case looks at one of them: the callee
// before named() is called, 42 as it returns, and the text as it is thrown.
TEST(DebugQueryTest, TheCellRegisterHoldsTheCalleeTheReturnedValueAndTheThrownValue) {
  struct Case {
    int event;
    const char* expected;
  };
  const Case cases[] = {{EVENT_BEFORE_CALL, "function named"}, {EVENT_FUNCTION_LEFT, "42"}, {EVENT_THROW, "'boom'"}};
  for (const Case& c : cases) {
    DebugShell d;
    ASSERT_TRUE(d.shell.ready);
    std::string seen = "no event";
    d.hook.wanted = c.event;
    d.hook.on_event = [&] {
      ScriptValue cell;
      d.service.GetCellRegister(&d.shell.context, &cell);
      if (cell.type == ScriptValue::OBJECT) {
        seen = "function " + Name(d.service, cell.object);
      } else if (cell.type == ScriptValue::NUMBER) {
        seen = std::to_string(static_cast<int>(cell.number));
      } else if (cell.type == ScriptValue::STRING) {
        seen = "'" + Text(cell.string) + "'";
      }
      // Disarms the hook after the first hit, so that a later event of the same number can't
      // overwrite what was seen.
      d.hook.wanted = -1;
    };
    EXPECT_EQ(d.Run("function named() { return 42; }\n"
                    "named();\n"
                    "try { throw 'boom'; } catch (e) { 1; }"),
              "1");
    EXPECT_EQ(seen, c.expected) << c.event;
  }
}

TEST(DebugQueryTest, DescriptionsStatisticsAndTheOtherKinds) {
  DebugShell d;
  ASSERT_TRUE(d.shell.ready);
  ObjectDescription plain;
  ObjectDescription function;
  ObjectDescription global;
  d.hook.wanted = EVENT_THROW;
  d.hook.on_event = [&] {
    ScriptValue thrown;
    d.service.GetCellRegister(&d.shell.context, &thrown);
    ASSERT_EQ(thrown.type, ScriptValue::OBJECT);
    d.service.DescribeObject(thrown.object, &function);
    d.service.DescribeObject(thrown.object->prototype, &plain);
    d.service.DescribeObject(d.Global(), &global);
    // Not a context waiting for a host result: nothing is delivered.
    ScriptValue value;
    EXPECT_FALSE(d.service.SupplyResult(&d.shell.context, value));
    EXPECT_FALSE(d.shell.context.debugger_continue);
  };
  EXPECT_EQ(d.Run("function thrower(a, b) {}\ntry { throw thrower; } catch (e) { 2; }"), "2");
  EXPECT_EQ(function.sort, OBJECT_SORT_SCRIPT_FUNCTION);
  EXPECT_STREQ(function.class_name, "Function");
  EXPECT_EQ(std::string(function.name, function.name + function.name_length), "thrower");
  EXPECT_EQ(plain.sort, OBJECT_SORT_SCRIPT_FUNCTION);  // Function.prototype is itself a function
  EXPECT_EQ(global.sort, OBJECT_SORT_HOST_OBJECT);
  EXPECT_EQ(global.prototype, d.Global()->prototype);
  ObjectDescription host;
  ASSERT_TRUE(RecoveryFrame::Run([&] {
                d.service.DescribeObject(
                    ScriptObject::MakeHostFunction(d.shell.g, new HostObject, nullptr, "probe", "Function", "ab"),
                    &host);
              }).IsOk());
  EXPECT_EQ(host.sort, OBJECT_SORT_HOST_FUNCTION);
  // The probe was made with the text "ab", two characters, and its number is 2.
  EXPECT_EQ(host.number, 2u);
  EXPECT_EQ(std::string(host.name, host.name + host.name_length), "probe");

  // Forces one collection, so that the count below is at least 1 however little the script
  // allocated.
  d.shell.g.heap.Collect(false);
  ScriptEngineStatistics statistics;
  d.service.GetStatistics(&statistics);
  EXPECT_GE(statistics.collections, 1u);
  EXPECT_EQ(statistics.growth_factor, ScriptHeap::GROWTH_FACTOR);
  EXPECT_EQ(statistics.threshold, d.shell.g.heap.Threshold());
  EXPECT_GT(statistics.allocated_bytes, 0u);
  EXPECT_GT(statistics.live_bytes, 0u);
  EXPECT_EQ(statistics.zero_word, 0u);

  // Kind 10 reaches the engine's hook; an unknown kind changes nothing.
  d.shell.g.hook = &d.hook;
  ScriptDebugRequest request;
  request.kind = DEBUG_RUNTIME_DESTROYED;
  // The hook only records the pointer, so the address of d serves as a recognisable value; no
  // runtime is destroyed here.
  request.first_input = reinterpret_cast<DomRuntime*>(&d);
  d.service.DebugQuery(&request);
  EXPECT_EQ(d.hook.destroyed, std::vector<DomRuntime*>{reinterpret_cast<DomRuntime*>(&d)});
  request.kind = 11;
  // A mark to be found again: if the unknown kind wrote any output, 77 would be gone.
  request.number_output = 77;
  d.service.DebugQuery(&request);
  EXPECT_EQ(request.number_output, 77u);
  d.shell.g.hook = nullptr;
}

// At a runtime error's event the error about to be thrown is the context's
// exception, for kind 4 and kind 5 alike; it is the value the script catches.
TEST(DebugQueryTest, TheExceptionKindsAnswerTheRuntimeErrorAtItsEvent) {
  DebugShell d;
  ASSERT_TRUE(d.shell.ready);
  ScriptValue before;
  d.service.GetException(&d.shell.context, &before);
  EXPECT_EQ(before.type, ScriptValue::UNDEFINED);
  ScriptObjectCell* seen[2] = {};
  std::string listing;
  d.hook.wanted = EVENT_RUNTIME_ERROR;
  d.hook.on_event = [&] {
    ScriptValue first;
    d.service.GetException(&d.shell.context, &first);
    ScriptValue again;
    ScriptDebugRequest request;
    // Goes through DebugQuery, where the kind picks the answer, while the first query used the
    // service's own method.
    request.kind = DEBUG_EXCEPTION_AGAIN;
    request.first_input = &d.shell.context;
    request.first_output = &again;
    d.service.DebugQuery(&request);
    ASSERT_EQ(first.type, ScriptValue::OBJECT);
    ASSERT_EQ(again.type, ScriptValue::OBJECT);
    seen[0] = first.object;
    seen[1] = again.object;
    listing = PropertiesOf(d, first.object);
    d.hook.wanted = EVENT_THROW;
    d.hook.on_event = [&] {
      ScriptValue rethrown;
      d.service.GetCellRegister(&d.shell.context, &rethrown);
      EXPECT_EQ(rethrown.type, ScriptValue::OBJECT);
      EXPECT_EQ(rethrown.object, seen[0]);
    };
  };
  EXPECT_EQ(d.shell.RunLoop("var r = 'none';\ntry { nosuch; } catch (e) { try { throw e; } catch (f) { r = f.name; } }\nr",
                            1000000),
            "ReferenceError");
  // Also fails when the runtime error's event never came, which would leave both cells null and
  // equal.
  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_NE(listing.find("Undefined variable: nosuch"), std::string::npos) << listing;
  // A query after the run still answers it.
  ScriptValue after;
  d.service.GetException(&d.shell.context, &after);
  EXPECT_EQ(after.type, ScriptValue::OBJECT);
  EXPECT_EQ(after.object, seen[0]);
}

// The error kept for the debugger is never what a later host failure
// throws: a host read exception that left no value of its own is Error's
// "Implementation error", with a debugger attached as without one.
TEST(DebugQueryTest, AHostFailureAfterAnErrorEventThrowsItsOwnError) {
  class FailingHost : public HostObject {
   public:
    // RaiseFailure does not come back, hence no return statement; the result value is left
    // unwritten, which is the case under test.
    int32_t Call(ScriptObjectCell*, ScriptValue*, int32_t, ScriptValue*, DomRuntime*) override {
      RaiseFailure(STATUS_HOST_READ_EXCEPTION);
    }
  };
  for (bool attached : {true, false}) {
    DebugShell d;
    ASSERT_TRUE(d.shell.ready);
    // Cleared before anything is compiled, so the second round runs programs as an engine without
    // a debugger does.
    if (!attached) d.shell.context.hook = d.shell.g.hook = nullptr;
    ASSERT_TRUE(RecoveryFrame::Run([&] {
                  HostFunctionCell* fail = ScriptObject::MakeHostFunction(d.shell.g, new FailingHost, nullptr, "fail",
                                                                          "Function", "");
                  // Puts the function straight into the global object's property table under its
                  // interned name, so the script finds "fail" as a plain global.
                  StoreOwnNamed(d.shell.g.heap, d.Global()->properties,
                                d.shell.g.identifiers.FindOrIntern(std::string_view("fail")),
                                EngineValue::Reference(TAG_OBJECT, fail), 0);
                }).IsOk());
    // The first error leaves its object kept for the debugger, then fail() raises. Were the kept
    // object thrown again, the second message would be "Undefined variable: nosuch".
    EXPECT_EQ(d.shell.RunLoop("var r = '';\ntry { nosuch; } catch (e) { r = e.name; }\n"
                              "try { fail(); } catch (e) { r += ',' + e.message; }\nr",
                              1000000),
              "ReferenceError,Implementation error")
        << attached;
  }
}

}  // namespace
