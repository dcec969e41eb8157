#include <gtest/gtest.h>

#include "core/script/tests/interpreter_machine.h"
#include "core/script/tests/library_test_support.h"

namespace {

using interpreter_test::Machine;

uint32_t Int(int32_t value) { return MakeInstruction(Opcode::PushInt, static_cast<uint32_t>(value) & 0xffffff); }
uint32_t Op(Opcode op, uint32_t operand = 0) { return MakeInstruction(op, operand); }

// Globals x = 2, o = {x: 1}, f() = 9 and the names x, o, f, z as constants 0 to 3.
struct NameMachine : Machine {
  NameMachine() {
    DefineGlobal("x", EngineValue::Int32(2));
    ScriptObjectCell* o = model.MakeObject(context, static_cast<ScriptObjectCell*>(runtime->prototypes[0]),
                                           OBJECT_CLASS_OBJECT);
    DefineGlobal("o", EngineValue::Reference(TAG_OBJECT, o));
    model.DefineNamed(context, o, Name("x"), EngineValue::Int32(1), 0);
    AddHostFunction("f", [](ScriptObjectCell*, ScriptValue*, int32_t, ScriptValue* result, bool) {
      result->type = ScriptValue::NUMBER;
      result->number = 9;
      return CALL_VALUE;
    });
  }
  std::string Run(std::vector<uint32_t> words) {
    words.push_back(Op(Opcode::Return));
    CompiledFunctionCell* record = MakeRecord(words, {Name("x"), Name("o"), Name("f"), Name("z")}, 8);
    if (!Prepare(record)) return "no frame";
    int code = RunToEnd();
    if (code == RUN_HOST_ENTRY_RETURNED) return result;
    return code == RUN_ERROR ? error : "run code " + std::to_string(code);
  }
};

// The dynamic forms take the name index and skip count from the stack and
// answer as the constant forms do.
TEST(InterpreterNamesTest, DynamicNameForms) {
  const uint32_t with_o[] = {MakeIndexCountInstruction(Opcode::GetName, 1, 0), Op(Opcode::PushWithScope)};
  struct Case {
    std::vector<uint32_t> words;
    const char* expected;
  };
  const Case cases[] = {
      {{Int(0), Int(0), Op(Opcode::GetNameDynamic)}, "2"},
      {{with_o[0], with_o[1], Int(0), Int(0), Op(Opcode::GetNameDynamic)}, "1"},
      {{with_o[0], with_o[1], Int(0), Int(1), Op(Opcode::GetNameDynamic)}, "2"},
      {{Int(3), Int(0), Op(Opcode::GetNameDynamic)}, "error 3 57 z"},
      {{Int(7), Int(0), Int(0), Op(Opcode::PutNameDynamic), MakeIndexCountInstruction(Opcode::GetName, 0, 0)}, "7"},
      // Into the with object, which holds x.
      {{with_o[0], with_o[1], Int(7), Int(0), Int(0), Op(Opcode::PutNameDynamic), Op(Opcode::PopScope),
        MakeIndexCountInstruction(Opcode::GetName, 1, 0), Op(Opcode::GetProperty, 0)},
       "7"},
      // An unknown name lands on the global object.
      {{Int(5), Int(3), Int(0), Op(Opcode::PutNameDynamic), MakeIndexCountInstruction(Opcode::GetName, 3, 0)}, "5"},
      {{Int(3), Int(0), Op(Opcode::FindNameBaseDynamic)}, "false"},
      {{with_o[0], with_o[1], Int(0), Int(0), Op(Opcode::FindNameBaseDynamic), Op(Opcode::GetProperty, 0)}, "1"},
      {{Int(2), Int(0), Op(Opcode::GetNameWithThisDynamic), MakeIndexCountInstruction(Opcode::Call, 0, 0)}, "9"},
      {{Int(0), Int(0), Op(Opcode::GetNameWithThisDynamic)}, "error 5 53"},
      {{Int(3), MakeInstruction(Opcode::DeclareVarDynamic), MakeIndexCountInstruction(Opcode::GetName, 3, 0),
        Op(Opcode::TypeOf)},
       "undefined"},
      // A name index past the constants is no program.
      {{Int(9), Int(0), Op(Opcode::GetNameDynamic)}, "run code 4"},
  };
  for (const Case& c : cases) {
    NameMachine machine;
    ASSERT_TRUE(machine.ready);
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(machine.Run(c.words), c.expected);
    // Every form leaves exactly its result, above the program's base and this slots.
    if (std::string(c.expected).rfind("error", 0) != 0 && std::string(c.expected) != "run code 4") {
      EXPECT_EQ(machine.context.stack_top, machine.context.frame_base + 2);
    }
  }
}

TEST(InterpreterNamesTest, DeclareVarDynamicKeepsItsAttributes) {
  NameMachine machine;
  // Bits 24 and 25: not enumerable, not deletable.
  uint32_t declare = MakeInstruction(Opcode::DeclareVarDynamic) | (3u << 24);
  EXPECT_EQ(machine.Run({Int(3), declare, Op(Opcode::PushUndefined)}), "undefined");
  EXPECT_EQ(machine.model.OwnAttributes(machine.context, machine.runtime, machine.Name("z"), 0),
            PROPERTY_DONT_ENUM | PROPERTY_DONT_DELETE);
}

// A name found on a with object whose value is an accessor is read through
// its getter; GetNameWithThis then calls what the getter gave with the object as this.
TEST(InterpreterNamesTest, GettersOnTheScopeChain) {
  struct Case {
    const char* source;
    const char* expected;
  };
  const Case cases[] = {
      {"var o = { get g() { return 4; } }; with (o) g", "4"},
      {"var o = { v: 3, get f() { return function () { return this.v; }; } }; with (o) f()", "3"},
      {"var o = { v: 3, get f() { return function (a, b) { return this.v + a + b; }; } }; with (o) f(1, 2)", "6"},
      {"var o = { get f() { return 5; } }; with (o) f()", "error 5 53"},
      {"var o = { set f(v) {} }; with (o) typeof f", "undefined"},
  };
  for (const Case& c : cases) {
    for (bool stress : {false, true}) {
      SCOPED_TRACE(c.source);
      Machine machine;
      machine.collect_each_round = stress;
      EXPECT_EQ(machine.Evaluate(c.source, stress ? 1 : 1000000), c.expected);
    }
  }
}

// A name searched for past the scopes its word skips: the this of a
// function found on a variable or global object (its prototypes too) is the
// global's, of one found on a with object that object; getters,
// non-functions and missing names take the general way.
TEST(InterpreterNamesTest, NamesReadPastSkippedScopes) {
  library_testing::RunRows({
      {"var g = this; function who() { return this === g; } function f() { return who(); } f()", "true"},
      {"var o = { v: 7, m: function () { return this.v; } }; function f() { with (o) { return m() + v; } } f()",
       "14"},
      {"var g = this; Object.prototype.zz = function () { return this === g; }; function f() { return zz(); } f()",
       "true"},
      {"function f() { try { throw function () { return typeof this; }; } catch (e) { return e(); } } f()", "object"},
      {"function outer() { var k = 5; function inner() { return add(k); } return inner(); } "
       "function add(v) { return v + 1; } outer()",
       "6"},
      // Names found further along: past a catch scope, nested with objects
      // that lack them, an inner function's own scope; a method added to a
      // with object takes over a global of its name.
      {"function f() { var a = 1, s = ''; try { throw 2; } catch (e) { s += a + e; } var o = { b: 3 }, p = { c: 4 }; "
       "with (o) { with (p) { s += a + b + c; } } return s; } f()",
       "38"},
      {"var g = this; function h() { return this === g; } function f() { var o = { m: function () { return this === o; "
       "} }; var r = ''; with (o) { r += m() + ',' + h(); o.h = function () { return this === o; }; r += ',' + h(); } "
       "return r; } f()",
       "true,true,true"},
      {"function f() { var k = 1; function inner() { var o = {}; with (o) { return k + typeof zz; } } "
       "return inner(); } f()",
       "1undefined"},
      // The test shell reports a runtime error as it is raised.
      {"var x = 3; function f() { return x(); } f()", "error 5 53"},
      {"function f() { return missing_name; } f()", "error 3 57"},
      {"function f() { return typeof missing_name; } f()", "undefined"},
      {"function f() { var o = { v: 2, get m() { return function () { return this.v; }; } }; with (o) return m(); } "
       "f()",
       "2"},
      {"var n = 0; var o = { get k() { return ++n; } }; function f() { with (o) return k + k; } f()", "3"},
  });
}

// A global read again and again stays its own entry while the global
// object's table shifts under it, and a removed name is gone at once.
TEST(InterpreterNamesTest, GlobalsReadInALoopFollowTheirEntries) {
  library_testing::RunRows({
      {"a = 1; b = 2; c = 3; var s = ''; for (var i = 0; i < 3; i++) { s += c; delete a; delete b; } s", "333"},
      {"q = 5; function r() { return typeof q; } var s = r() + r(); delete q; s += r(); q = 6; s + r() + q",
       "numbernumberundefinednumber6"},
      {"for (var i = 0; i < 40; i++) this['g' + i] = i; var s = 0; "
       "function f() { return g39; } for (var i = 0; i < 39; i++) { s += f(); delete this['g' + i]; } "
       "s + ',' + typeof g0 + ',' + typeof g38",
       "1521,undefined,undefined"},
      {"t = 1; function f() { return t; } var s = f(); delete t; this.t = 2; s + f()", "3"},
  });
}

}  // namespace

namespace {

// Only a store to a name that no object of the chain holds is marked, for
// the one put it makes; outside a run nothing is.
TEST(InterpreterNamesTest, OnlyAStoreToANameNothingHoldsIsMarked) {
  Machine machine;
  machine.InstallHelpers();
  // The model reads the marker of the context running now.
  EXPECT_EQ(machine.RunRounds("made = 1; var d; d = 2; var o = {}; o.p = 3; (function () { inner = 4; })(); made + inner",
                              100000, true, false),
            ROUND_FINISHED);
  EXPECT_EQ(machine.ValueText(*machine.context.stack_top), "5");
  EXPECT_EQ(machine.model.scope_stores, "10001");
  EXPECT_FALSE(ScriptContext::InScopeStore(nullptr));
  EXPECT_FALSE(machine.context.in_scope_store);
  EXPECT_FALSE(ScriptContext::ProgramFlag5(nullptr));
}

}  // namespace
