/*
 * Builds function scopes by hand, with no parser, and checks what ScriptScopeChain and ScriptScope
 * make of them. A test opens scopes from the outside in, declares names, attaches children and
 * sets flags while a scope is open, then closes them from the inside out. Closing settles the use
 * of arguments, and once the whole nest is closed the tests read which functions are in slot mode.
 * The last test goes one step further and has ScriptCompiler::UseSlots rewrite the emitted
 * instructions, which Code turns into text for comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/script/compiler/script_scope.h"
#include "core/script/tests/compiler_test_support.h"

namespace {

class ScopeTest : public ::testing::Test {
 protected:
  EngineValue Name(const char16_t* text) { return strings.InternName(text); }
  // A literal with the same text, a cell of its own.
  EngineValue Literal(const char16_t* text) { return strings.String(text); }

  // The instructions of the scope's entry block after its placeholder.
  std::string Code(ScriptScope* scope) {
    std::vector<InstructionWord> words;
    // A block's words lie in a linked list of chunks, each filled up to its used count, so they
    // are joined before disassembly.
    const ScriptCodeChunk* chunk = scope->unit->Buffer()->Block(0)->first;
    for (; chunk != nullptr; chunk = chunk->next) words.insert(words.end(), chunk->words, chunk->words + chunk->used);
    // Drops the placeholder. The block must hold at least that word, because erasing from an empty
    // vector is undefined.
    words.erase(words.begin());
    return Disassemble(words);
  }

  ScriptCompileArena arena;
  CompileRequest request;
  TestStrings strings;
  // The chain is given the addresses of the three members above, so they have to be declared
  // before it: members are built in order and destroyed in reverse.
  ScriptScopeChain chain{&arena, &request, &strings, -1};
};

TEST_F(ScopeTest, DeclaringNumbersSlotsAndTheLastOfRepeatedParametersWins) {
  // The outermost scope stands for the program, which makes f a nested function.
  chain.OpenScope(nullptr, SCOPE_KIND_EXPRESSION);
  ScriptScope* f = chain.OpenScope(nullptr, SCOPE_KIND_DECLARATION);
  EngineValue a = Name(u"a");
  EngineValue b = Name(u"b");
  ScriptNameEntry* first = ScriptScope::Declare(f, a, NAME_PARAMETER);
  EXPECT_EQ(first->slot, 0);
  ScriptNameEntry* second = ScriptScope::Declare(f, Literal(u"a"), NAME_PARAMETER);
  EXPECT_EQ(second->slot, 1);
  // Both parameters keep an entry, but a lookup by name returns the first, so that entry is moved
  // to slot 1. Reading a then gives the last argument passed under that name.
  EXPECT_EQ(first->slot, 1);
  ScriptNameEntry* variable = ScriptScope::Declare(f, b, NAME_VARIABLE);
  EXPECT_EQ(variable->slot, 2);
  // A variable or function declared again keeps its first entry and kind.
  EXPECT_EQ(ScriptScope::Declare(f, b, NAME_FUNCTION), variable);
  EXPECT_EQ(variable->kind, NAME_VARIABLE);
  // A variable with a parameter's name yields the parameter's entry and takes no new slot. The
  // count below is therefore 3: a, a and b.
  EXPECT_EQ(ScriptScope::Declare(f, a, NAME_VARIABLE), first);
  EXPECT_EQ(f->name_count, 3u);
  // Found by text, whatever cell holds it.
  EXPECT_EQ(f->Find(Literal(u"b")), variable);
  EXPECT_EQ(f->Find(Name(u"c")), nullptr);
}

TEST_F(ScopeTest, OpeningAndClosingNumbersFunctionsAndReservesTheirConstants) {
  request.options.mark_records = true;
  request.options.eval = true;
  EXPECT_EQ(chain.Depth(), -1);
  ScriptScope* top = chain.OpenScope(nullptr, SCOPE_KIND_EXPRESSION);
  ScriptCodeUnit* top_unit = chain.Unit();
  // Takes index 0 of the top pool, so the functions nested in top start at 1.
  top_unit->ConstantIndex(Name(u"x"));
  EXPECT_EQ(chain.Depth(), 0);
  ScriptScope* f = chain.OpenScope(nullptr, SCOPE_KIND_DECLARATION);
  ScriptScope* g = chain.OpenScope(nullptr, SCOPE_KIND_EXPRESSION);
  EXPECT_EQ(chain.Depth(), 2);
  EXPECT_EQ(chain.Unit(), g->unit);
  chain.CloseScope();
  EXPECT_EQ(chain.Unit(), f->unit);
  chain.CloseScope();
  EXPECT_EQ(chain.Unit(), top_unit);
  ScriptScope* h = chain.OpenScope(nullptr, SCOPE_KIND_EXPRESSION);
  chain.CloseScope();
  chain.CloseScope();
  EXPECT_EQ(chain.Depth(), -1);
  EXPECT_EQ(chain.Current(), nullptr);

  // Functions are numbered in the order they are opened, whatever their depth: h opens after g has
  // closed and gets 3.
  EXPECT_EQ(top->function_index, 0u);
  EXPECT_EQ(f->function_index, 1u);
  EXPECT_EQ(g->function_index, 2u);
  EXPECT_EQ(h->function_index, 3u);
  EXPECT_EQ(g->constant_index, 0u);  // in f's pool
  EXPECT_EQ(f->constant_index, 1u);  // after top's "x"
  EXPECT_EQ(h->constant_index, 2u);
  // The index is taken although no record exists yet, which keeps it from going to another
  // constant.
  EXPECT_EQ(top_unit->Buffer()->Constant(1).kind, ConstantKind::RESERVED);
  // top holds a declaration, f, and an expression, h, and so has both function flags. The eval
  // option marks top but not f, as the next check shows.
  EXPECT_EQ(top->flags & (SCOPE_NAMED_FUNCTIONS | SCOPE_ANONYMOUS_FUNCTIONS | SCOPE_EVAL_CODE),
            SCOPE_NAMED_FUNCTIONS | SCOPE_ANONYMOUS_FUNCTIONS | SCOPE_EVAL_CODE);
  EXPECT_EQ(f->flags & (SCOPE_ANONYMOUS_FUNCTIONS | SCOPE_EVAL_CODE), SCOPE_ANONYMOUS_FUNCTIONS);
  for (ScriptScope* scope : {top, f, g, h}) EXPECT_NE(scope->flags & SCOPE_MARK_RECORDS, 0u);
}

TEST_F(ScopeTest, ArgumentsGetsASlotUnlessAParameterOrFunctionHasTheName) {
  struct Case {
    const char* what;
    ScriptNameKind declared;  // as what "arguments" is declared first, if at all
    bool declare;
    uint32_t flags;
    // Whether SCOPE_USES_ARGUMENTS is still set after the scope is closed.
    bool kept;
    // The expected name count after closing. In the "used" row nothing was declared, so the 1 is
    // the entry that closing added; in the "a variable" row the existing entry serves and the
    // count stays 1.
    uint32_t names;
  };
  const Case cases[] = {
      {"used", NAME_VARIABLE, false, SCOPE_USES_ARGUMENTS, true, 1},
      {"a parameter", NAME_PARAMETER, true, SCOPE_USES_ARGUMENTS, false, 1},
      {"a function", NAME_FUNCTION, true, SCOPE_USES_ARGUMENTS, false, 1},
      {"a variable", NAME_VARIABLE, true, SCOPE_USES_ARGUMENTS, true, 1},
      {"eval", NAME_VARIABLE, false, SCOPE_USES_EVAL, false, 1},
      {"a parameter and eval", NAME_PARAMETER, true, SCOPE_USES_ARGUMENTS | SCOPE_USES_EVAL, false, 1},
      {"neither", NAME_VARIABLE, false, 0, false, 0},
  };
  chain.OpenScope(nullptr, SCOPE_KIND_EXPRESSION);
  for (const Case& c : cases) {
    ScriptScope* f = chain.OpenScope(nullptr, SCOPE_KIND_EXPRESSION);
    if (c.declare) ScriptScope::Declare(f, Name(u"arguments"), c.declared);
    // The flags must be in place before CloseScope, which adds the entry for arguments or clears
    // the flag.
    f->flags |= c.flags;
    chain.CloseScope();
    EXPECT_EQ((f->flags & SCOPE_USES_ARGUMENTS) != 0, c.kept) << c.what;
    EXPECT_EQ(f->name_count, c.names) << c.what;
    // Bit 0x2 of the record is set for a kept arguments or for eval, so the row with a parameter
    // and eval has it although the scope flag was cleared.
    EXPECT_EQ(f->RecordFlags() & 0x2, (c.kept || (c.flags & SCOPE_USES_EVAL) != 0) ? 0x2u : 0u) << c.what;
  }
}

// top { f { g }, h }: a flag set on one function, then the judgement.
TEST_F(ScopeTest, DynamicConstructsKeepAFunctionAndEveryEnclosingOneOutOfSlotMode) {
  struct Case {
    const char* what;
    int on;  // 0 f, 1 g, 2 h
    uint32_t flag;
    bool debugger;
    // The expected slot mode of each function. A construct in g also rules out f, which encloses
    // it, but not its sibling h; dynamic names in f leave the inner g in slot mode.
    bool f, g, h;
  };
  const Case cases[] = {
      {"nothing", 1, 0, false, true, true, true},
      {"with in g", 1, SCOPE_HAS_WITH, false, false, false, true},
      {"try in g", 1, SCOPE_HAS_TRY, false, false, false, true},
      {"eval in g", 1, SCOPE_USES_EVAL, false, false, false, true},
      {"dynamic names in f", 0, SCOPE_DYNAMIC_NAMES, false, false, true, true},
      {"arguments in h", 2, SCOPE_USES_ARGUMENTS, false, true, true, true},
      {"a debugger", 1, 0, true, false, false, false},
  };
  for (const Case& c : cases) {
    // Each row gets an arena and a request of its own, made before the chain that points to them;
    // only the strings are shared.
    ScriptCompileArena case_arena;
    CompileRequest case_request;
    case_request.debugger_present = c.debugger;
    ScriptScopeChain scopes(&case_arena, &case_request, &strings, -1);
    ScriptScope* top = scopes.OpenScope(nullptr, SCOPE_KIND_EXPRESSION);
    ScriptScope* f = scopes.OpenScope(nullptr, SCOPE_KIND_DECLARATION);
    ScriptScope::AttachChild(top, f, SCOPE_KIND_DECLARATION);
    ScriptScope* g = scopes.OpenScope(nullptr, SCOPE_KIND_EXPRESSION);
    ScriptScope::AttachChild(f, g, SCOPE_KIND_EXPRESSION);
    // The place for h stays null until f has closed, because h is opened as a sibling of f.
    ScriptScope* functions[] = {f, g, nullptr};
    g->flags |= c.on == 1 ? c.flag : 0;
    scopes.CloseScope();
    f->flags |= c.on == 0 ? c.flag : 0;
    scopes.CloseScope();
    ScriptScope* h = scopes.OpenScope(nullptr, SCOPE_KIND_EXPRESSION);
    ScriptScope::AttachChild(top, h, SCOPE_KIND_EXPRESSION);
    functions[2] = h;
    h->flags |= c.on == 2 ? c.flag : 0;
    scopes.CloseScope();
    scopes.CloseScope();
    EXPECT_FALSE(top->InSlotMode()) << c.what;
    EXPECT_EQ(functions[0]->InSlotMode(), c.f) << c.what;
    EXPECT_EQ(functions[1]->InSlotMode(), c.g) << c.what;
    EXPECT_EQ(functions[2]->InSlotMode(), c.h) << c.what;
    // The level does not follow the judgement: g has 1 even in the rows where it is out of slot
    // mode.
    EXPECT_EQ(g->optimisation_level, 1) << c.what;
    EXPECT_EQ(top->optimisation_level, 0) << c.what;
  }
}

TEST_F(ScopeTest, AVeryDeepNestingIsJudgedWithoutRecursion) {
  // Deep enough that a judgement calling itself once per level would risk running out of native
  // stack.
  constexpr int kDepth = 30000;
  for (bool with_at_bottom : {false, true}) {
    ScriptCompileArena deep_arena;
    ScriptScopeChain scopes(&deep_arena, &request, &strings, -1);
    std::vector<ScriptScope*> opened;
    // Opens kDepth + 1 scopes, the program and 30000 functions, and the closing loop uses the same
    // bound.
    for (int i = 0; i <= kDepth; ++i) {
      ScriptScope* scope = scopes.OpenScope(nullptr, SCOPE_KIND_EXPRESSION);
      if (!opened.empty()) ScriptScope::AttachChild(opened.back(), scope, SCOPE_KIND_EXPRESSION);
      opened.push_back(scope);
    }
    if (with_at_bottom) opened.back()->flags |= SCOPE_HAS_WITH;
    for (int i = 0; i <= kDepth; ++i) scopes.CloseScope();
    int in_slot_mode = 0;
    for (ScriptScope* scope : opened) in_slot_mode += scope->InSlotMode() ? 1 : 0;
    // The program is never in slot mode, which leaves 30000 functions. A single with at the bottom
    // takes all of them out, since every other scope encloses it.
    EXPECT_EQ(in_slot_mode, with_at_bottom ? 0 : kDepth);
  }
}

// var G; function f() { var x; return function g() { var y; ... } }
TEST_F(ScopeTest, SlotModeRewritesNamesThatResolveAndCountsHopsForTheRest) {
  ScriptScope* top = chain.OpenScope(nullptr, SCOPE_KIND_EXPRESSION);
  ScriptScope::Declare(top, Name(u"G"), NAME_VARIABLE);
  ScriptScope* f = chain.OpenScope(ScriptScope::Declare(top, Name(u"f"), NAME_FUNCTION), SCOPE_KIND_DECLARATION);
  ScriptScope::AttachChild(top, f, SCOPE_KIND_DECLARATION);
  ScriptScope::Declare(f, Name(u"x"), NAME_VARIABLE);
  ScriptScope* g = chain.OpenScope(nullptr, SCOPE_KIND_EXPRESSION);
  ScriptScope::AttachChild(f, g, SCOPE_KIND_EXPRESSION);
  ScriptScope::Declare(g, Name(u"p"), NAME_PARAMETER);
  ScriptScope::Declare(g, Name(u"y"), NAME_VARIABLE);
  ScriptCodeUnit* unit = chain.Unit();
  // A cell other than the one y was declared with, so the name has to resolve by its text.
  unit->EmitGetName(0, Literal(u"y"));
  unit->EmitGetName(0, Name(u"x"));
  unit->EmitGetName(0, Name(u"G"));
  unit->EmitPutName(0, Name(u"x"));
  unit->EmitGetNameWithThis(0, Name(u"p"));
  unit->EmitDeleteName(0, Name(u"y"));
  unit->EmitDeleteName(0, Name(u"G"));
  unit->EmitDeclareVar(false, 0, Name(u"y"));
  unit->EmitGetNameOrUndefined(0, Name(u"q"));
  unit->EmitValue(EngineValue::Number(0.5));
  // The three instructions name hidden variable 7. It gets the slot after p and y, so the operand
  // 7 becomes slot 2 in the rewritten code.
  unit->Emit(Opcode::PutActivationVar, 7);
  unit->Emit(Opcode::GetActivationVar, 7);
  unit->Emit(Opcode::DeleteActivationVar, 7);
  unit->SetUsesHiddenVariables();
  chain.CloseScope();
  chain.CloseScope();
  chain.CloseScope();
  ASSERT_TRUE(g->InSlotMode());
  ASSERT_TRUE(f->InSlotMode());
  EXPECT_NE(g->flags & SCOPE_HIDDEN_VARIABLES, 0u);
  // Runs after the whole nest is closed, when the slot mode of g and f is known.
  ScriptCompiler::UseSlots(g);
  // Constants of g: y 0, x 1, G 2, p 3, q 4.
  EXPECT_EQ(Code(g),
            "GetLocal 1; GetScopedVar 0:1; GetName 2:2; PutScopedVar 0:1; GetScopedVarWithThis 0; PushBoolean 0; "
            "DeleteName 2:2; Nop; GetNameOrUndefined 4:2; PushDouble 0.5; PutScopedVar 2; GetLocal 2; Nop");
  EXPECT_EQ(g->flags & (SCOPE_HIDDEN_VARIABLES | SCOPE_SLOTS_USED), SCOPE_SLOTS_USED);
  // p, y and the hidden variable, which now has an entry like any other name.
  EXPECT_EQ(g->name_count, 3u);
  // 1 for slot mode plus 4 for having no closures; f contains g and so gets only the 1.
  EXPECT_EQ(g->RecordFlags(), 0x5u);
  EXPECT_EQ(f->RecordFlags(), 0x1u);
  EXPECT_EQ(top->RecordFlags(), 0x0u);
}

}  // namespace
