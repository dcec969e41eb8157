// RegExp objects inside the engine: literals, the four instructions, the
// object's properties and `lastIndex`, matches that run out of steps and
// resume in later slices, and the constructor's statics. The instructions
// the library reaches (new, match, compile) are given to scripts here as
// functions over a few code words each.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/script/objects/script_regexp_object.h"
#include "core/script/tests/interpreter_machine.h"

namespace {

using interpreter_test::Machine;

// A machine whose runtime has a RegExp prototype and a RegExp constructor
// (a plain object, visible as `RegExpStatics`), and the functions
// exec(r, s), search(r, s), matched(r, s), make(pattern, flags) and
// recompile(r, pattern, flags).
class RegExpMachine : public Machine {
 public:
  RegExpMachine() {
    auto* object_prototype = static_cast<ScriptObjectCell*>(runtime->prototypes[0]);
    runtime->prototypes[BUILTIN_REGEXP] = model.MakeObject(context, object_prototype, OBJECT_CLASS_OBJECT);
    runtime->constructors[BUILTIN_REGEXP] = model.MakeObject(context, object_prototype, OBJECT_CLASS_OBJECT);
    DefineGlobal("RegExpStatics", EngineValue::Reference(TAG_OBJECT, runtime->constructors[BUILTIN_REGEXP]));
    Define("exec", {MakeInstruction(Opcode::RegExpMatch, 2)}, 2);
    Define("search", {MakeInstruction(Opcode::RegExpMatch, 0)}, 2);
    Define("matched", {MakeInstruction(Opcode::RegExpMatch, 1)}, 2);
    Define("make", {MakeInstruction(Opcode::NewRegExp)}, 2);
    Define("recompile", {MakeInstruction(Opcode::RegExpCompile)}, 3);
  }

  // A global function pushing its first `arguments` arguments, then the words, then returning.
  void Define(const std::string& name, std::vector<uint32_t> words, int arguments) {
    std::vector<uint32_t> code = {MakeInstruction(Opcode::EnsureStack, 2 * arguments)};
    for (int i = 0; i < arguments; ++i) {
      code.push_back(MakeSignedInstruction(Opcode::PushInt, i));
      code.push_back(MakeInstruction(Opcode::GetArgument));
    }
    code.insert(code.end(), words.begin(), words.end());
    code.push_back(MakeInstruction(Opcode::Return));
    CompiledFunctionCell* record = MakeRecord(code, {}, 2 * arguments);
    auto* scope = static_cast<ScopeNodeCell*>(
        globals.heap.AllocateCell(sizeof(ScopeNodeCell), KindBits(CELL_KIND_SCOPE_NODE) | CELL_OWNER_BIT));
    scope->next = nullptr;
    scope->object = runtime;
    DefineGlobal(name, EngineValue::Reference(TAG_OBJECT, model.MakeFunction(context, record, scope)));
  }
};

struct Case {
  const char* source;
  const char* expected;
};

const char* const SHOW = "function show(m) { if (m === null) return 'null'; var s = m.length + ':';"
                         " for (var i = 0; i < m.length; i++) s += (i in m ? m[i] : 'unset') + ';';"
                         " return s + m.index; } ";

const Case CASES[] = {
    // Literals: one object per literal, its properties, and their attributes.
    {"var r = /a(b)c/gi; r.source + ',' + r.global + r.ignoreCase + r.multiline + r.extended + r.noSearch + ',' + "
     "r.lastIndex",
     "a(b)c,truetruefalsefalsefalse,0"},
    {"function f() { return /x/g; } var a = f(); a.lastIndex = 7; f().lastIndex + ',' + (f() === a)", "7,true"},
    {"var r = /q/m; r.source = 'z'; r.multiline = false; r.source + r.multiline + (delete r.global) + "
     "(delete r.lastIndex); ",
     "qtruefalsefalse"},
    {"var r = /q/; var s = ''; for (var k in r) s += k; s + r.lastIndex", "0"},
    {"/a{2,1}/", "error 4 7 /a{2,1}/"},
    // exec: the array, unset groups, named groups, the start and the input.
    {"show(exec(/a(b)?(c)/, 'xacz'))", "3:ac;unset;c;1"},
    {"show(exec(/(a)|b/, 'b'))", "2:b;unset;0"},
    {"var m = exec(/(?P<x>a)(?P<y>b)(?P=x)/, 'zabaz'); show(m) + ',' + m.x + m.y + ',' + m.input",
     "3:aba;a;b;1,ab,zabaz"},
    {"show(exec(/(?P<x>a)|(?P<y>b)/, 'b')) + typeof exec(/(?P<x>a)|(?P<y>b)/, 'b').x", "3:b;unset;b;0undefined"},
    {"show(exec(/\\1(a)/, 'a')) + ',' + show(exec(/a(b)/, 'xyz'))", "2:a;a;0,null"},
    {"exec(/a/, 5) + ',' + exec(/5/, 5)[0]", "null,5"},
    // lastIndex: global steps and resets, y does not search, others ignore it.
    {"var r = /a/g; var s = ''; for (var i = 0; i < 3; i++) { s += search(r, 'aa') + ':' + r.lastIndex + ' '; } s",
     "0:1 1:2 null:0 "},
    {"var r = /a/g; r.lastIndex = 5; search(r, 'aa') + ':' + r.lastIndex", "null:0"},
    {"var r = /a/; r.lastIndex = 1; search(r, 'aa') + ':' + r.lastIndex", "0:1"},
    {"var r = /a/y; search(r, 'ba') + ':' + r.lastIndex + ',' + (r.lastIndex = 1, search(r, 'ba')) + ':' + r.lastIndex",
     "null:0,1:2"},
    {"var r = /b+/g; matched(r, 'abbbc') + ':' + r.lastIndex", "bbb:4"},
    // The statics after a match; no match leaves them.
    {"exec(/(\\d)-(\\d)/, 'x1-2y'); exec(/z/, 'x'); var s = RegExpStatics; s.$1 + s.$2 + '[' + s.$3 + '] ' + "
     "s.leftContext + ' ' + s.rightContext",
     "12[] x y"},
    // make: a pattern with flags, a copy that takes only g, bad input.
    {"var r = make('a+', 'gm'); r.source + r.global + r.multiline + ',' + matched(r, 'baaa')", "a+truetrue,aaa"},
    {"var r = make(/a/im, 'g'); r.source + r.global + r.ignoreCase + r.multiline + ',' + search(r, 'xA')",
     "atruetruetrue,1"},
    {"var r = make(/a/gi); r.global + ',' + make(5).source + ',' + make('b').ignoreCase", "true,5,false"},
    {"make('a', 'gg')", "error 4 7"},
    {"make('(')", "error 4 7"},
    {"make({}, 'g')", "error 5 52"},
    {"var r = make('a\\u0000b'); r.source.length + ',' + search(r, 'xa\\u0000b')", "3,1"},
    // recompile: in place, keeping the object and its lastIndex.
    {"var r = /a/g; r.lastIndex = 1; var t = recompile(r, 'b+', 'i'); (t === r) + ',' + r.source + r.global + "
     "r.ignoreCase + ',' + matched(r, 'aBB') + ',' + r.lastIndex",
     "true,b+falsetrue,BB,1"},
    {"recompile(/a/, '(', undefined)", "error 4 7"},
    {"recompile({}, 'a', undefined)", "error 5 52"},
};

TEST(RegExpEngine, LiteralsInstructionsPropertiesAndStatics) {
  for (int32_t budget : {1000000, 1}) {
    for (const Case& c : CASES) {
      SCOPED_TRACE(c.source);
      RegExpMachine machine;
      ASSERT_TRUE(machine.ready);
      EXPECT_EQ(machine.Evaluate(std::string(SHOW) + c.source, budget), c.expected);
    }
  }
}

// A failed compile leaves the object as it was.
TEST(RegExpEngine, AFailedRecompileKeepsTheProgramFlagsAndProperties) {
  RegExpMachine machine;
  ASSERT_TRUE(machine.ready);
  EXPECT_EQ(machine.Evaluate("var r = /a+/g; recompile(r, 'x', 'q')"), "error 4 7");
  EXPECT_EQ(machine.Evaluate("r.source + r.global + ',' + matched(r, 'baa')"), "a+true,aa");
}

// Every match of this pattern takes far more than one slice of steps: the
// instruction spends the slice, stays, and resumes the suspended match.
TEST(RegExpEngine, AMatchOutOfStepsResumesInTheNextSlice) {
  const std::string source = "var t = ''; for (var i = 0; i < 18; i++) t += 'a'; "
                             "show(exec(/(a|aa)+(b)/, t + 'cb')) + ',' + show(exec(/(a|aa)+(c)/, t + 'c'))";
  RegExpMachine machine;
  ASSERT_TRUE(machine.ready);
  EXPECT_EQ(machine.Evaluate(std::string(SHOW) + source), "null,3:aaaaaaaaaaaaaaaaaac;a;c;0");
  size_t spent = std::count(machine.codes.begin(), machine.codes.end(), RUN_BUDGET_SPENT);
  EXPECT_GT(spent, 10u);
  EXPECT_FALSE(machine.context.GetMatchState().Suspended());

  RegExpMachine collecting;
  collecting.collect_each_round = true;
  EXPECT_EQ(collecting.Evaluate(std::string(SHOW) + source), "null,3:aaaaaaaaaaaaaaaaaac;a;c;0");
}

// A suspended match belongs to its regexp and text: another pair starts afresh.
TEST(RegExpEngine, TheContextsMatchStateBelongsToOneRegExpAndText) {
  RegExpMachine machine;
  ASSERT_TRUE(machine.ready);
  ScriptObjectCell* regexp = RegExpObject::Create(machine.globals, nullptr, u"(a|aa)+b", nullptr);
  ASSERT_NE(regexp, nullptr);
  StringCell* text = MakeString8(machine.globals, "aaaaaaaaaaaaaaaaaaaacb");
  RegExpCollected collected;
  EXPECT_EQ(RegExpObject::ExecCollect(machine.globals, &machine.context, regexp, nullptr, text, 1, &collected), -1);
  EXPECT_TRUE(machine.context.GetMatchState().Suspended());
  machine.context.MatchStateFor(regexp, MakeString8(machine.globals, "ab"));
  EXPECT_FALSE(machine.context.GetMatchState().Suspended());
  // Without a context the match runs to its end.
  EXPECT_EQ(RegExpObject::ExecCollect(machine.globals, nullptr, regexp, nullptr, text, 1, &collected), 0);
}

}  // namespace
