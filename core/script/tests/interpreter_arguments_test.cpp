/*
 * Checks how a script's arguments object stays tied to the parameters of its call, and what it
 * holds once the call is over. Small programs run through a machine over a test object model, some
 * of them also through a shell over the engine's object layer, and their results are compared as
 * text. Other tests work on the object natively: a hook samples arguments while code runs, host
 * functions enumerate the elements in mid-call, and a test body changes an object the script left
 * in the global saved. The global must be assigned by the script before native code looks it up.
 */
#include <gtest/gtest.h>

#include "core/script/testing/script_test_shell.h"
#include "core/script/tests/interpreter_machine.h"

namespace {

using interpreter_test::Machine;

// The result is compared as text, so null, true and undefined are spelled out just like numbers.
struct Case {
  const char* source;
  const char* expected;
};

// Each program runs whole, in one-unit slices and with a collection every
// round, over the test table model and over the engine's object layer.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Mode 0 has a budget of 1000000 units, modes 1 and 2 a budget of one, and mode 2 also
    // collects. A case that fails in mode 1 but not in mode 0 points to state lost between slices;
    // one that fails in mode 2 alone points to a value the collector did not find.
    for (int mode = 0; mode < 3; ++mode) {
      SCOPED_TRACE(std::string(c.source) + " mode " + std::to_string(mode));
      // New for each mode, so that globals such as saved do not carry over from one run to the
      // next.
      Machine machine;
      machine.collect_each_round = mode == 2;
      EXPECT_EQ(machine.Evaluate(c.source, mode == 0 ? 1000000 : 1), c.expected);
      script_testing::Shell shell;
      // A failed ASSERT returns from this helper and drops the remaining cases, while a wrong
      // result lets them go on.
      ASSERT_TRUE(shell.ready);
      EXPECT_EQ(shell.Evaluate(c.source, mode == 0 ? 1000000 : 1, mode == 2), c.expected) << "object layer";
    }
  }
}

// An element is tied to its parameter only if the argument was passed: f(1) with parameters a and
// b leaves b undefined after arguments[1] = 7. The programs using with repeat the checks where
// variables live in an activation object instead of slots. In the last program h is called with
// four arguments after f has returned, so an object still reading the old stack could show one of
// h's values instead of 9.
TEST(InterpreterArgumentsTest, ElementsFollowTheParameters) {
  RunCases({
      {"function f(a) { return arguments[2]; } f(1, 2, 3)", "3"},
      {"function f(a) { var x = 4; return arguments[1] + x; } f(1, 2)", "6"},
      {"function f(a) { arguments[0] = 5; return a; } f(1)", "5"},
      {"function f(a) { a = 7; return arguments[0]; } f(1)", "7"},
      {"function f(a, b) { arguments[1] = 7; return b; } f(1)", "undefined"},
      {"function f(a, b) { return arguments.length; } f(1)", "1"},
      {"function f(a, b) { return b; } f(1)", "undefined"},
      {"function f() { return arguments.callee === f; } f()", "true"},
      {"function f(a) { with ({}) { a = 3; } return arguments[0]; } f(1)", "3"},
      {"function f(a) { with ({}) { arguments[0] = 4; } return a; } f(1)", "4"},
      {"function f(a) { with ({}) {} return arguments[1]; } f(1, 8)", "8"},
      // After the return the object keeps the last values.
      {"var saved; function f(a) { saved = arguments; a = 9; } f(1); saved[0]", "9"},
      {"var saved; function f(a) { saved = arguments; a = 9; } function h(p, q, r, s) { return p + q + r + s; }"
       "f(1); h(10, 20, 30, 40); saved[0]",
       "9"},
  });
}

// In f(3) the calls nest down to f(0). When the inner call has returned, f.arguments must again be
// the object of the outer one, so the result is 3 and not the 2 of the call below it. With no
// activation left, by return or by throw, the property is null, though an object saved earlier
// keeps its elements.
TEST(InterpreterArgumentsTest, FunctionArgumentsIsTheNewestActivations) {
  RunCases({
      {"function f() { return f.arguments[0]; } f(4)", "4"},
      {"function f() { return f.arguments; } f(1); f.arguments", "null"},
      {"function f(n) { if (n) { f(n - 1); return f.arguments[0]; } return 0; } f(3)", "3"},
      {"function f(n) { var a = arguments; if (n) f(n - 1); return f.arguments === a; } f(2)", "true"},
      // A throw that passes a call leaves it.
      {"var s; function g() { throw 1; } function f(a) { s = arguments; g(); }"
       "try { f(5); } catch (e) {} f.arguments",
       "null"},
      {"var s; function g() { throw 1; } function f(a) { s = arguments; g(); }"
       "function h(p, q, r, t) { return p + q; } try { f(5); } catch (e) {} h(1, 2, 3, 4); s[0]",
       "5"},
  });
}

// GetArgument reads the running activation: its slots, or its activation object.
TEST(InterpreterArgumentsTest, GetArgumentInBothStorageModes) {
  class ArgumentHook : public ScriptEngineHook {
   public:
    explicit ArgumentHook(ScriptContext& context) : c(context) {}
    int EngineEvent(int, uint32_t, uint32_t) override {
      // Limits the samples to a named function called with three arguments, which is how both
      // sources call f.
      if (c.function != nullptr && c.function->name != nullptr && c.argument_count == 3) {
        std::string text;
        // Index 3 is one past the last argument and has to read as undefined, written u.
        for (uint32_t i = 0; i < 4; ++i) {
          EngineValue value = ScriptActivation::Argument(c, i);
          text += (i ? "," : "") + std::string(value.IsUndefined() ? "u" : std::to_string(value.AsInt32()));
        }
        seen.push_back(text);
        slot_mode = (c.function->flags & COMPILED_SLOT_MODE) != 0;
      }
      return 1;
    }
    ScriptContext& c;
    std::vector<std::string> seen;
    bool slot_mode = false;
  };
  // The flag is the storage mode expected of f: with makes the compiler give up slots for an
  // activation object.
  const std::pair<const char*, bool> sources[] = {
      {"function f(a) { a = 5; return a; } f(1, 2, 3)", true},
      {"function f(a) { with ({}) { a = 5; } return a; } f(1, 2, 3)", false},
  };
  for (auto [source, slot_mode] : sources) {
    SCOPED_TRACE(source);
    Machine machine;
    // The hook refers to the context and the context points back to the hook, so both must live
    // until Evaluate is done.
    ArgumentHook hook(machine.context);
    machine.context.hook = &hook;
    EXPECT_EQ(machine.Evaluate(source), "5");
    // Calling front or back on an empty vector is undefined, so the test stops here if nothing was
    // sampled.
    ASSERT_FALSE(hook.seen.empty());
    // The first sample precedes a = 5 and the last one follows it. Only the first argument
    // changes, since 2 and 3 have no parameter.
    EXPECT_EQ(hook.seen.front(), "1,2,3,u");
    EXPECT_EQ(hook.seen.back(), "5,2,3,u");
    EXPECT_EQ(hook.slot_mode, slot_mode);
  }
}

// SetAt writes through an aliased element and takes the attributes.
TEST(InterpreterArgumentsTest, SetAtWritesThroughTheAlias) {
  Machine machine;
  EXPECT_EQ(machine.Evaluate("var saved; function f(a, b) { saved = arguments; return 0; } f(1, 2, 3)"), "0");
  EngineValue saved;
  // The cell is dereferenced below, so a failed lookup has to end the test.
  ASSERT_EQ(machine.model.GetNamed(machine.context, machine.runtime, machine.Name("saved"), &saved),
            ScriptObjectModel::GET_FOUND);
  auto* arguments = static_cast<ScriptObjectCell*>(saved.AsCell());
  // Index 1 belongs to parameter b and held 2; index 5 lies beyond the three passed arguments and
  // becomes a new element.
  ScriptArguments::SetAt(machine.context, arguments, 1, PROPERTY_READ_ONLY, EngineValue::Int32(20));
  ScriptArguments::SetAt(machine.context, arguments, 5, 0, EngineValue::Int32(50));
  EngineValue value;
  ASSERT_TRUE(ScriptArguments::GetIndex(machine.context, arguments, 1, &value));
  EXPECT_EQ(value.AsInt32(), 20);
  EXPECT_EQ(machine.model.OwnAttributes(machine.context, arguments, nullptr, 1), PROPERTY_READ_ONLY);
  ASSERT_TRUE(ScriptArguments::GetIndex(machine.context, arguments, 5, &value));
  EXPECT_EQ(value.AsInt32(), 50);
  ASSERT_TRUE(ScriptArguments::GetIndex(machine.context, arguments, 2, &value));
  EXPECT_EQ(value.AsInt32(), 3);
  // Adding element 5 must not fill the gap, so index 3 is still absent.
  EXPECT_FALSE(ScriptArguments::GetIndex(machine.context, arguments, 3, &value));
}

}  // namespace

namespace {

// Enumerated while the call runs, the elements that follow parameters give
// the parameters' current values; attributes come with them.
TEST(InterpreterArgumentsTest, EnumerationReadsTheParametersThroughTheAlias) {
  Machine machine;
  std::string seen;
  machine.AddHostFunction("probe", [&](ScriptObjectCell*, ScriptValue*, int32_t, ScriptValue*, bool) {
    EngineValue saved;
    machine.model.GetNamed(machine.context, machine.runtime, machine.Name("saved"), &saved);
    auto* arguments = static_cast<ScriptObjectCell*>(saved.AsCell());
    // Written while f is running, so the value has to reach parameter c: f returns 30 instead of
    // the 3 it was given.
    ScriptArguments::SetAt(machine.context, arguments, 2, PROPERTY_READ_ONLY, EngineValue::Int32(30));
    uint32_t index;
    uint8_t attributes;
    EngineValue value;
    // The position counts the existing elements and the call gives back the index found there;
    // false past the last one ends the loop.
    for (uint32_t position = 0; ScriptArguments::IndexAt(machine.context, arguments, position, &index, &attributes, &value);
         ++position) {
      seen += std::to_string(index) + "=" + (value.IsUndefined() ? "u" : std::to_string(value.AsInt32())) + ((attributes & PROPERTY_READ_ONLY) ? "r" : "") + " ";
    }
    seen += ScriptArguments::DescribeIndex(machine.context, arguments, 3, &attributes, &value) ? "3 found" : "3 none";
    return CALL_NO_VALUE;
  });
  EXPECT_EQ(machine.Evaluate("var saved; function f(a, b, c) { saved = arguments; b = 7; probe(); return c; } f(1, 2, 3)"),
            "30");
  // Element 1 shows 7 because b was assigned before the probe ran, and the r on element 2 is its
  // read-only attribute.
  EXPECT_EQ(seen, "0=1 1=7 2=30r 3 none");
}

}  // namespace

namespace {

// The object layer's enumeration with values gives an aliased element's
// parameter value, never the marker the element holds.
class EnumeratingProbe : public HostObject {
 public:
  explicit EnumeratingProbe(script_testing::Shell& shell) : shell_(shell) {}
  bool AllowsAccess(DomRuntime*) override { return true; }
  int32_t Call(ScriptObjectCell*, ScriptValue* arguments, int32_t count, ScriptValue*, DomRuntime*) override {
    // The object is used unchecked further down, so a call without one leaves early.
    if (count < 1 || arguments[0].type != ScriptValue::OBJECT) return CALL_NO_VALUE;
    // Bound to the running context here: the script's own words may have
    // finished without the model binding it.
    ObjectAccess& access = shell_.model.Access();
    access.context = &shell_.context;
    access.runtime = shell_.context.runtime;
    uint32_t index;
    uint8_t attributes;
    EngineValue value;
    for (uint32_t position = 0;
         ScriptObject::GetIndexAt(access, arguments[0].object, position, &index, &attributes, &value); ++position) {
      // A value that is not an integer is written as other, which makes the text comparison fail.
      seen += std::to_string(index) + "=" + (value.IsInt32() ? std::to_string(value.AsInt32()) : "other") + " ";
    }
    return CALL_NO_VALUE;
  }
  std::string seen;

 private:
  script_testing::Shell& shell_;
};

TEST(InterpreterArgumentsTest, ObjectLayerEnumerationGivesParameterValues) {
  script_testing::Shell shell;
  ASSERT_TRUE(shell.ready);
  auto* probe = new EnumeratingProbe(shell);
  shell.DefineGlobal("probe", ScriptObject::MakeHostFunction(shell.g, probe, nullptr, "probe", nullptr, nullptr));
  // The assignment a = 4 comes before the probe, so element 0 must give 4 and not the 1 that was
  // passed. The third argument has no parameter and gives its own 3.
  EXPECT_EQ(shell.Evaluate("function f(a, b) { a = 4; probe(arguments); return b; } f(1, 2, 3)", 1000000, false), "2");
  EXPECT_EQ(probe->seen, "0=4 1=2 2=3 ");
}

}  // namespace
