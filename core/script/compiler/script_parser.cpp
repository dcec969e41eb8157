/*
 * Parses by recursive descent and emits code on the way: a statement builds trees for its
 * expressions in the unit's arena, the Gen routines turn them into instructions, and the trees are
 * dropped when the statement ends. Errors are raised to the recovery frame set by Parse, so the
 * routines return no error codes. A chain of control entries on the native stack tells break,
 * continue, return and goto what they must undo before they jump. A nested function gets a scope
 * and a unit of its own between OpenScope and CloseScope, and emission always goes to the unit
 * open at that moment.
 */
#include "core/script/compiler/script_parser.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/base/status/raise.h"
#include "core/script/compiler/script_intrinsic_names.h"
#include "core/script/compiler/script_node.h"
#include "core/script/script_number.h"

// CONTROL_CONTINUE_WAITING is a label's continue target that no loop has claimed yet;
// CONTROL_NOTHING is one that never will be. SCOPE, TRY and FINALLY stand for run-time state that
// a jump out must undo, and Unwind emits code for just these three.
enum : int {
  CONTROL_NOTHING = 0,
  CONTROL_CONTINUE = 1,
  CONTROL_CONTINUE_WAITING = 2,
  CONTROL_BREAK = 3,
  CONTROL_SCOPE = 4,
  CONTROL_TRY = 6,
  CONTROL_FINALLY = 7,
  CONTROL_BOUNDARY = 8,
  CONTROL_LABEL = 10,
};

// One entry of the control chain, on the native stack of the statement
// parsers.
struct ScriptControl {
  int kind;
  // A named entry answers only a jump that gives its label, an unnamed one only the bare form.
  bool named;
  EngineValue name;
  // The jump target of a break or continue entry; the other kinds leave it 0.
  uint32_t label;
  uint32_t finally_label;  // a try or catch block's subroutine
  // Set on the scope of a catch block, which Unwind has to pop between leaving the try and calling
  // the subroutine.
  bool catch_scope;
  ScriptGotoLabel* gotos;  // the function boundary's label table
  ScriptControl* next;
};

// What is known of a label so far. GOTO_USED_BEFORE means a goto came ahead of the definition, and
// GOTO_OUTSIDE that the definition lies in no with, try, catch or finally of its function.
enum : uint32_t {
  GOTO_DEFINED = 0x1,
  GOTO_DEFINED_TWICE = 0x2,
  GOTO_USED_BEFORE = 0x4,
  GOTO_OUTSIDE = 0x8,
};

// Made in the parser's own arena, not the expression arena, because an entry must outlast the
// statement that first names the label.
struct ScriptGotoLabel {
  EngineValue name;
  uint32_t label;
  uint32_t state;
  ScriptGotoLabel* next;
};

namespace {

bool SameText(ScriptCompileStrings* strings, const EngineValue& a, const EngineValue& b) {
  // The same cell settles most comparisons of interned names at once; the text is compared for
  // strings that were made separately.
  if (a.AsCell() == b.AsCell()) return true;
  return strings->StringText(a) == strings->StringText(b);
}

bool TextIs(ScriptCompileStrings* strings, const EngineValue& value, std::u16string_view text) {
  return value.IsString() && strings->StringText(value) == text;
}

uintptr_t StackPosition() {
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

}  // namespace

// The lexer shares the request's switches, so a marker comment met midway changes what EmitDebug
// does from there on.
ScriptParser::ScriptParser(CompileRequest* request, const ScriptSourceSegment* segments, uint32_t segment_count,
                           ScriptCompileStrings* strings, ScriptCompileArena* arena, bool function_body) noexcept
    : lexer_(segments, segment_count, strings, &request->switches),
      request_(request),
      strings_(strings),
      arena_(arena),
      scopes_(arena, request, strings, function_body ? 0 : -1) {}

void ScriptParser::Fail(int32_t number, int32_t argument) { RaiseCompileError(request_, number, argument); }
void ScriptParser::FailName(int32_t number, const EngineValue& name) {
  RaiseCompileErrorName(request_, number, name);
}

// Guards the native stack, since deeply nested source means deep recursion. Statements, unary
// operands and primaries call it, and the recursive paths of the grammar pass through one of them.
// The distance from Parse's frame is taken without sign, so the direction of stack growth does not
// matter.
void ScriptParser::CheckDepth() {
  uintptr_t here = StackPosition();
  uintptr_t used = stack_base_ > here ? stack_base_ - here : here - stack_base_;
  if (used > SCRIPT_PARSE_STACK_LIMIT) Fail(COMPILE_ERROR_LIMIT);
}

// Reads one token; a run of line breaks becomes one, kept as the current
// token with the real one after it as the next.
void ScriptParser::Advance() {
  TokenCode token = lexer_.NextToken();
  // PeekCharIs may already have read a break past the lexer; without this carry it would be lost
  // and two statements on separate lines would run together.
  bool broke = crossed_break_;
  crossed_break_ = false;
  while (token == TOKEN_LINE_BREAK) {
    broke = true;
    token = lexer_.NextToken();
  }
  // The value and line belong to the real token, even when a line break is made the current one.
  value_ = lexer_.TokenValue();
  line_ = lexer_.Line();
  if (broke) {
    current_ = TOKEN_LINE_BREAK;
    next_ = token;
  } else {
    current_ = token;
    next_ = TOKEN_END;
  }
}

// At the end the lexer is not asked again. Otherwise a waiting break goes together with the token
// after it, so `\n ;` takes one call.
void ScriptParser::Consume() {
  if (Real() == TOKEN_END) return;
  Advance();
}

void ScriptParser::Start() { Advance(); }

void ScriptParser::Expect(TokenCode code) {
  if (!Is(code)) Fail(PARSE_ERROR_EXPECTED, static_cast<int32_t>(TokenKind(code)));
  Consume();
}

// The name is copied out first, because Consume overwrites value_ with the next token's value.
EngineValue ScriptParser::ExpectIdentifier() {
  if (!Is(TOKEN_IDENTIFIER)) Fail(PARSE_ERROR_IDENTIFIER);
  EngineValue name = value_;
  Consume();
  return name;
}

TokenCode ScriptParser::ReadDivision() {
  TokenCode token = lexer_.ScanDivision();
  // The answer goes where the slash was: behind a line break when there is one, else in the
  // current place.
  if (current_ == TOKEN_LINE_BREAK) {
    next_ = token;
  } else {
    current_ = token;
  }
  return token;
}

void ScriptParser::EndStatement() {
  if (current_ == TOKEN_SEMICOLON) {
    Consume();
    return;
  }
  if (current_ == TOKEN_LINE_BREAK) {
    // A break ends the statement, and a semicolon on a following line is taken as part of the same
    // end.
    if (next_ == TOKEN_SEMICOLON) Consume();
    return;
  }
  // These tokens may follow without a separator and stay unread, as they begin the next statement
  // or close the enclosing one. Anything else on the same line, such as the b of `a b`, is an
  // error.
  switch (current_) {
    case TOKEN_END:
    case TOKEN_RIGHT_BRACE:
    case TOKEN_LEFT_PAREN:
    case TOKEN_LEFT_BRACE:
    case TOKEN_BREAK:
    case TOKEN_CASE:
    case TOKEN_CONST:
    case TOKEN_CONTINUE:
    case TOKEN_DEFAULT:
    case TOKEN_DO:
    case TOKEN_ELSE:
    case TOKEN_FOR:
    case TOKEN_GOTO:
    case TOKEN_IF:
    case TOKEN_RETURN:
    case TOKEN_SWITCH:
    case TOKEN_THROW:
    case TOKEN_TRY:
    case TOKEN_VAR:
    case TOKEN_WHILE:
    case TOKEN_WITH: return;
    default: Fail(PARSE_ERROR_EXPECTED, static_cast<int32_t>(TokenKind(TOKEN_SEMICOLON)));
  }
}

// Looks at the character after the current token, which tells a label from an expression without
// reading a second token. It only works while the current token is the last one the lexer has
// read.
bool ScriptParser::PeekCharIs(int character) {
  while (true) {
    int next = lexer_.PeekChar();
    if (next == -1) Fail(PARSE_ERROR_UNCLOSED_COMMENT);
    if (next != '\n') return next == character;
    // PeekChar has consumed this break, so it is noted here for the next Advance to report.
    crossed_break_ = true;
  }
}

Status ScriptParser::Parse() {
  // Must come before the parsing, as CheckDepth measures from it.
  stack_base_ = StackPosition();
  return RecoveryFrame::Run([&] { ParseProgram(); });
}

void ScriptParser::ParseProgram() {
  ScriptControl boundary{CONTROL_BOUNDARY, false, {}, 0, 0, false, nullptr, nullptr};
  ParseStatementList(&boundary);
  // The list also stops at a `}`, case or default, and at the top level none of them has anything
  // to close.
  if (!Is(TOKEN_END)) Fail(PARSE_ERROR_EXPRESSION);
  // Left to the end because a goto may come before its label.
  CheckGotoLabels(&boundary);
}

void ScriptParser::ParseStatementList(ScriptControl* chain) {
  // The closing token is not read: the caller knows which one it expects and reports the others.
  while (!Is(TOKEN_RIGHT_BRACE) && !Is(TOKEN_CASE) && !Is(TOKEN_DEFAULT) && !Is(TOKEN_END)) {
    ParseStatement(chain);
  }
}

void ScriptParser::ParseStatement(ScriptControl* chain) {
  CheckDepth();
  ScriptCompileArena* expressions = U()->ExpressionArena();
  // Trees made after the mark vanish with the statement. A loop's condition, read before the body,
  // lies below the body's own mark and is still there when the code after the body is generated.
  ScriptCompileArena::Mark mark = expressions->GetMark();
  ParseStatementBody(chain);
  // The unit may have changed only inside a nested function, which is closed by now.
  expressions->Release(mark);
}

void ScriptParser::ParseStatementBody(ScriptControl* chain) {
  switch (Real()) {
    case TOKEN_VAR:
    case TOKEN_CONST: ParseVar(Real() == TOKEN_CONST); return;
    case TOKEN_IF: ParseIf(chain); return;
    case TOKEN_DO: ParseDo(chain); return;
    case TOKEN_WHILE: ParseWhile(chain); return;
    case TOKEN_FOR: ParseFor(chain); return;
    case TOKEN_SWITCH: ParseSwitch(chain); return;
    case TOKEN_WITH: ParseWith(chain); return;
    case TOKEN_TRY: ParseTry(chain); return;
    case TOKEN_THROW: ParseThrow(); return;
    case TOKEN_RETURN: ParseReturn(chain); return;
    case TOKEN_BREAK: ParseJumpOut(chain, CONTROL_BREAK); return;
    case TOKEN_CONTINUE: ParseJumpOut(chain, CONTROL_CONTINUE); return;
    case TOKEN_GOTO: ParseGoto(chain); return;
    case TOKEN_LEFT_BRACE:
      Consume();
      ParseStatementList(chain);
      Expect(TOKEN_RIGHT_BRACE);
      return;
    case TOKEN_SEMICOLON:
    case TOKEN_RIGHT_BRACE:
    // A `}` or the end stands for an empty statement and stays unread for the enclosing list; only
    // a semicolon is consumed.
    case TOKEN_END: EndStatement(); return;
    case TOKEN_FUNCTION:
      // `function (` without a name begins an expression, so it goes on to the expression
      // statement.
      if (PeekCharIs('(')) break;
      ParseFunctionDeclaration();
      return;
    case TOKEN_IDENTIFIER:
      // The name is still the current token after the look ahead, so when no colon follows the
      // expression parser can begin with it.
      if (PeekCharIs(':')) {
        ParseLabelled(chain);
        return;
      }
      break;
    default: break;
  }
  ParseExpressionStatement();
}

void ScriptParser::EmitLine(int line) { U()->RecordLine(static_cast<uint32_t>(line)); }

void ScriptParser::EmitDebug(uint32_t kind, int line) {
  if (!request_->switches.debug_info) return;
  // A negative line marks the wrapper of a named function expression, which has no source line of
  // its own.
  if (line < 0) {
    U()->Emit(Opcode::DebugEvent, 0xffffff);
    return;
  }
  U()->EmitDebugEvent(kind, static_cast<uint32_t>(line));
}

// Callers keep 0 for no variable, so the numbers from NextHiddenVariable must start above it.
uint32_t ScriptParser::NewHiddenVariable() {
  U()->SetUsesHiddenVariables();
  return strings_->NextHiddenVariable();
}

ScriptNode* ScriptParser::NewNode(uint32_t kind, ScriptNode* a, ScriptNode* b, ScriptNode* c) {
  ScriptNode* node = U()->ExpressionArena()->New<ScriptNode>();
  node->kind = kind;
  node->a = a;
  node->b = b;
  node->c = c;
  return node;
}

// Writes the new cell through the address of the last link and returns it, so the caller moves on
// to &cell->next and the list keeps source order without a search.
ScriptNodeList* ScriptParser::Append(ScriptNodeList** tail, ScriptNode* node) {
  ScriptNodeList* cell = U()->ExpressionArena()->New<ScriptNodeList>();
  cell->node = node;
  *tail = cell;
  return cell;
}

// a = 1, b: each name declared as it is read, the chain of declarators
// compiled together later.
ScriptNode* ScriptParser::ParseDeclarators(bool is_const, bool no_in, uint32_t* count, bool* any_initialiser) {
  // The chain runs through c and the initialisers hang from a; a declarator without one has a null
  // there.
  ScriptNode* first = nullptr;
  ScriptNode** link = &first;
  while (true) {
    ScriptNode* declarator = NewNode(NODE_DECLARATORS);
    declarator->value = ExpectIdentifier();
    // Declared before the initialiser is read, so a function inside the initialiser already finds
    // the name in the enclosing scope.
    ScriptScope::Declare(S(), declarator->value, NAME_VARIABLE);
    ++*count;
    if (Is(TOKEN_ASSIGN)) {
      Consume();
      // In a for header no_in leaves `in` unread, so `for (var a = 1 in b)` ends the initialiser
      // at 1.
      declarator->a = ParseAssignment(no_in);
      *any_initialiser = true;
    } else if (is_const) {
      Fail(PARSE_ERROR_CONST);
    }
    *link = declarator;
    link = &declarator->c;
    if (!Is(TOKEN_COMMA)) return first;
    Consume();
  }
}

void ScriptParser::ParseVar(bool is_const) {
  int line = line_;
  Consume();
  EmitLine(line);
  uint32_t count = 0;
  bool any = false;
  ScriptNode* first = ParseDeclarators(is_const, false, &count, &any);
  // Without an initialiser there is nothing to run here: the names are declared by the code
  // EndBody emits. The Pop drops the one value the declarators leave.
  if (any) {
    GenDeclarators(first);
    U()->Emit(Opcode::Pop);
  }
  EndStatement();
}

void ScriptParser::ParseIf(ScriptControl* chain) {
  // An else-if chain is handled by this loop, not by recursion, so its length costs no native
  // stack. The branches share this one end label.
  uint32_t end = U()->NewLabel();
  while (true) {
    int line = line_;
    Consume();
    EmitLine(line);
    ScriptNode* condition = ParseParenthesised();
    GenExpression(condition);
    U()->Emit(Opcode::ToBoolean);
    uint32_t otherwise = U()->NewLabel();
    U()->EmitJumpIfFalse(otherwise);
    ParseStatement(chain);
    if (!Is(TOKEN_ELSE)) {
      U()->PlaceLabel(otherwise);
      break;
    }
    Consume();
    // The taken branch must jump before the false label is placed, or it would run on into the
    // else part.
    U()->EmitJump(end);
    U()->PlaceLabel(otherwise);
    if (!Is(TOKEN_IF)) {
      ParseStatement(chain);
      break;
    }
  }
  U()->PlaceLabel(end);
}

namespace {

// A loop makes the continue targets waiting for it, of the labels right
// above it, its own.
void ClaimWaitingLabels(ScriptControl* chain, uint32_t label) {
  // For `a: b: while (x)` the walk passes the break, waiting and label entries of b, then those of
  // a, so `continue a` and `continue b` reach the same place. The first entry of another kind ends
  // it, which keeps labels outside an enclosing statement untouched. It must run before the body
  // is parsed, as the body's jumps look for these targets.
  for (ScriptControl* entry = chain; entry != nullptr; entry = entry->next) {
    if (entry->kind == CONTROL_CONTINUE_WAITING) {
      entry->kind = CONTROL_CONTINUE;
      entry->label = label;
    } else if (!(entry->named && (entry->kind == CONTROL_BREAK || entry->kind == CONTROL_LABEL))) {
      return;
    }
  }
}

// What a loop body sees: break leaves to exit, continue goes to cont.
struct LoopControls {
  // The body gets the address of continues, which links to breaks and from there to the outer
  // chain.
  LoopControls(ScriptControl* chain, uint32_t exit, uint32_t cont)
      : breaks{CONTROL_BREAK, false, {}, exit, 0, false, nullptr, chain},
        continues{CONTROL_CONTINUE, false, {}, cont, 0, false, nullptr, &breaks} {}
  // Copying would leave the copy's link pointing into the first object.
  LoopControls(const LoopControls&) = delete;
  LoopControls& operator=(const LoopControls&) = delete;

  ScriptControl breaks;
  ScriptControl continues;
};

}  // namespace

ScriptNode* ScriptParser::ParseParenthesised() {
  Expect(TOKEN_LEFT_PAREN);
  ScriptNode* expression = ParseExpression(false);
  Expect(TOKEN_RIGHT_PAREN);
  return expression;
}

void ScriptParser::ParseDo(ScriptControl* chain) {
  int line = line_;
  Consume();
  uint32_t top = U()->NewLabel();
  uint32_t cont = U()->NewLabel();
  uint32_t exit = U()->NewLabel();
  // The continue label exists before the body though it is placed after it, so that jumps in the
  // body can refer to it.
  ClaimWaitingLabels(chain, cont);
  LoopControls loop(chain, exit, cont);
  U()->PlaceLabel(top);
  ParseStatement(&loop.continues);
  if (!Is(TOKEN_WHILE)) Fail(PARSE_ERROR_EXPECTED, static_cast<int32_t>(TokenKind(TOKEN_WHILE)));
  Consume();
  ScriptNode* condition = ParseParenthesised();
  EmitLine(line);
  U()->PlaceLabel(cont);
  GenExpression(condition);
  U()->Emit(Opcode::ToBoolean);
  U()->EmitJumpIfTrue(top);
  U()->PlaceLabel(exit);
  // `do` ends with its condition and needs a statement end of its own; the other loops end with
  // their body.
  EndStatement();
}

void ScriptParser::ParseWhile(ScriptControl* chain) {
  int line = line_;
  Consume();
  EmitLine(line);
  ScriptNode* condition = ParseParenthesised();
  uint32_t top = U()->NewLabel();
  uint32_t cond = U()->NewLabel();
  uint32_t exit = U()->NewLabel();
  ClaimWaitingLabels(chain, cond);
  LoopControls loop(chain, exit, cond);
  // The condition is read first but its code follows the body, so a turn of the loop takes one
  // conditional jump, and this jump makes the first test happen before the body.
  U()->EmitJump(cond);
  U()->PlaceLabel(top);
  ParseStatement(&loop.continues);
  U()->PlaceLabel(cond);
  GenExpression(condition);
  U()->Emit(Opcode::ToBoolean);
  U()->EmitJumpIfTrue(top);
  U()->PlaceLabel(exit);
}

void ScriptParser::ParseFor(ScriptControl* chain) {
  int line = line_;
  Consume();
  Expect(TOKEN_LEFT_PAREN);
  ScriptNode* init = nullptr;
  bool declarations = false;
  bool any_initialiser = false;
  if (Is(TOKEN_VAR) || Is(TOKEN_CONST)) {
    bool is_const = Is(TOKEN_CONST);
    Consume();
    declarations = true;
    uint32_t count = 0;
    init = ParseDeclarators(is_const, true, &count, &any_initialiser);
    if (Is(TOKEN_IN)) {
      // `for (var a, b in c)` is refused, since each step has just one name to assign.
      if (count > 1) Fail(PARSE_ERROR_FOR_IN_DECLARATORS);
      Consume();
      ParseForIn(chain, init, line);
      return;
    }
  } else if (!Is(TOKEN_SEMICOLON)) {
    // The flag keeps `in` unread, so `a in b` is seen as a for-in header and not as the operator.
    init = ParseExpression(true);
    if (Is(TOKEN_IN)) {
      Consume();
      ParseForIn(chain, init, line);
      return;
    }
  }
  Expect(TOKEN_SEMICOLON);
  ScriptNode* condition = Is(TOKEN_SEMICOLON) ? nullptr : ParseExpression(false);
  Expect(TOKEN_SEMICOLON);
  ScriptNode* update = Is(TOKEN_RIGHT_PAREN) ? nullptr : ParseExpression(false);
  Expect(TOKEN_RIGHT_PAREN);

  EmitLine(line);
  // Declarations without initialisers produce no value, so there would be nothing to pop.
  if (init != nullptr && (!declarations || any_initialiser)) {
    if (declarations) {
      GenDeclarators(init);
    } else {
      GenExpression(init);
    }
    U()->Emit(Opcode::Pop);
  }
  uint32_t top = U()->NewLabel();
  uint32_t cond = U()->NewLabel();
  // Continue goes to the update when there is one, else to the condition, else to the top of the
  // body: `for (;;)` uses top, `for (; a;)` uses cond.
  uint32_t cont = update != nullptr ? U()->NewLabel() : (condition != nullptr ? cond : top);
  uint32_t exit = U()->NewLabel();
  ClaimWaitingLabels(chain, cont);
  LoopControls loop(chain, exit, cont);
  // The code runs as body, update, condition, so the loop is entered at the condition and the
  // update is passed over the first time.
  if (condition != nullptr) U()->EmitJump(cond);
  U()->PlaceLabel(top);
  ParseStatement(&loop.continues);
  if (update != nullptr) {
    U()->PlaceLabel(cont);
    EmitLine(line);
    GenExpression(update);
    U()->Emit(Opcode::Pop);
  }
  if (condition != nullptr) {
    U()->PlaceLabel(cond);
    EmitLine(line);
    GenExpression(condition);
    U()->Emit(Opcode::ToBoolean);
    U()->EmitJumpIfTrue(top);
  } else {
    // With no condition the loop repeats by a plain jump, and a jump out of it is the way to
    // leave.
    U()->EmitJump(top);
  }
  U()->PlaceLabel(exit);
}

void ScriptParser::ParseForIn(ScriptControl* chain, ScriptNode* target, int line) {
  ScriptNode* collection = ParseExpression(false);
  Expect(TOKEN_RIGHT_PAREN);
  bool declared = target->kind == NODE_DECLARATORS;
  // Each step assigns to the target, so it must be a declared name, a plain name or a member.
  if (!declared && target->kind != NODE_IDENTIFIER && target->kind != NODE_MEMBER_NAME &&
      target->kind != NODE_MEMBER_KEY) {
    Fail(PARSE_ERROR_FOR_IN_TARGET);
  }
  ScriptCodeUnit* unit = U();
  // An initialiser in the header runs once, before the collection is evaluated.
  if (declared && target->a != nullptr) {
    EmitLine(line);
    GenDeclarators(target);
    unit->Emit(Opcode::Pop);
  }
  // The loop's state lives in hidden variables and not on the stack, so the body runs and can be
  // left without loop values under it.
  uint32_t obj = NewHiddenVariable();
  uint32_t names = NewHiddenVariable();
  uint32_t index = NewHiddenVariable();
  uint32_t top = unit->NewLabel();
  uint32_t found = unit->NewLabel();
  uint32_t exit = unit->NewLabel();
  uint32_t done = unit->NewLabel();
  EmitLine(line);
  GenExpression(collection);
  unit->Emit(Opcode::Dup);
  unit->Emit(Opcode::PushNull);
  unit->Emit(Opcode::StrictEquals);
  // The value itself is still on the stack at this jump, and the exit label pops it. The body is
  // skipped for null and, below, for undefined.
  unit->EmitJumpIfTrue(exit);
  unit->Emit(Opcode::Dup);
  unit->Emit(Opcode::PushUndefined);
  unit->Emit(Opcode::StrictEquals);
  unit->EmitJumpIfTrue(exit);
  unit->Emit(Opcode::ToObject);
  // One copy is kept for the check in each step, the other is taken to start the enumeration.
  unit->Emit(Opcode::Dup);
  unit->Emit(Opcode::PutActivationVar, obj);
  unit->Emit(Opcode::ForInStart);
  unit->Emit(Opcode::PutActivationVar, names);
  unit->EmitValue(EngineValue::Int32(0));
  unit->Emit(Opcode::PutActivationVar, index);
  ClaimWaitingLabels(chain, top);
  unit->PlaceLabel(top);
  EmitLine(line);
  unit->Emit(Opcode::GetActivationVar, names);
  unit->Emit(Opcode::GetActivationVar, index);
  unit->Emit(Opcode::ForInNext);
  // ForInNext answers false when the names run out. The copy is compared and the value stays, so
  // this path also reaches exit with one value to pop.
  unit->Emit(Opcode::Dup);
  unit->EmitBoolean(false);
  unit->Emit(Opcode::StrictEquals);
  unit->EmitJumpIfTrue(exit);
  // The index moves on before the body runs, so a continue, which goes to top, cannot see the same
  // name twice.
  unit->Emit(Opcode::GetActivationVar, index);
  unit->Buffer()->Append(MakeSignedInstruction(Opcode::AddInt, 1));
  unit->Emit(Opcode::PutActivationVar, index);
  // A name that is no longer in the object, such as one deleted by an earlier step, is dropped and
  // the next one is fetched.
  unit->Emit(Opcode::Dup);
  unit->Emit(Opcode::GetActivationVar, obj);
  unit->Emit(Opcode::In);
  unit->EmitJumpIfTrue(found);
  unit->Emit(Opcode::Pop);
  unit->EmitJump(top);
  unit->PlaceLabel(found);
  unit->Emit(Opcode::ToPrimitiveString, 0);
  if (declared || target->kind == NODE_IDENTIFIER) {
    unit->EmitPutName(0, target->value);
  } else if (target->kind == NODE_MEMBER_NAME) {
    GenReference(target);
    // The name lies under the object GenReference pushed, while the store wants it on top.
    unit->Emit(Opcode::Swap);
    unit->EmitPutProperty(target->value);
  } else {
    GenReference(target);
    // Here object and key lie above the name, so it is raised from third place before the store.
    unit->Emit(Opcode::RaiseThird);
    unit->Emit(Opcode::PutElement);
  }
  // Break goes to done, past the Pop, because inside the body the stack no longer holds the name.
  LoopControls loop(chain, done, top);
  ParseStatement(&loop.continues);
  unit->EmitJump(top);
  unit->PlaceLabel(exit);
  unit->Emit(Opcode::Pop);
  unit->PlaceLabel(done);
  unit->Emit(Opcode::DeleteActivationVar, index);
  unit->Emit(Opcode::DeleteActivationVar, names);
  unit->Emit(Opcode::DeleteActivationVar, obj);
}

namespace {

// One case or default, kept in source order so the tests run in that order.
struct SwitchClause {
  ScriptNode* test;  // null for default
  uint32_t label;
  int line;
  SwitchClause* next;
};

}  // namespace

void ScriptParser::ParseSwitch(ScriptControl* chain) {
  int line = line_;
  Consume();
  EmitLine(line);
  ScriptNode* discriminant = ParseParenthesised();
  Expect(TOKEN_LEFT_BRACE);
  ScriptCodeUnit* unit = U();
  uint32_t saved = 0;
  if (unit->completion_variable != 0) {
    saved = NewHiddenVariable();
    unit->Emit(Opcode::GetActivationVar, unit->completion_variable);
    unit->Emit(Opcode::PutActivationVar, saved);
  }
  // The bodies are emitted as they are read, and the tests come after them in one block, which
  // needs the case labels and trees to be known. Entry therefore jumps over the bodies to
  // dispatch.
  uint32_t dispatch = unit->NewLabel();
  uint32_t exit = unit->NewLabel();
  unit->EmitJump(dispatch);
  ScriptControl breaks{CONTROL_BREAK, false, {}, exit, 0, false, nullptr, chain};
  SwitchClause* clauses = nullptr;
  SwitchClause** link = &clauses;
  SwitchClause* default_clause = nullptr;
  while (!Is(TOKEN_RIGHT_BRACE)) {
    // The clause and its test are made before the mark of any statement in the body, so they
    // survive until the tests are generated.
    SwitchClause* clause = unit->ExpressionArena()->New<SwitchClause>();
    clause->label = unit->NewLabel();
    if (Is(TOKEN_CASE)) {
      Consume();
      clause->line = line_;
      clause->test = ParseExpression(false);
    } else if (Is(TOKEN_DEFAULT)) {
      // One default a switch: a second would leave no single place for no match.
      if (default_clause != nullptr) Fail(PARSE_ERROR_EXPECTED, static_cast<int32_t>(TokenKind(TOKEN_CASE)));
      Consume();
      default_clause = clause;
    } else {
      Fail(PARSE_ERROR_EXPECTED, static_cast<int32_t>(TokenKind(TOKEN_RIGHT_BRACE)));
    }
    Expect(TOKEN_COLON);
    *link = clause;
    link = &clause->next;
    // The body follows the previous one directly, which gives the fall from one case into the next
    // without a jump.
    unit->PlaceLabel(clause->label);
    ParseStatementList(&breaks);
  }
  Consume();
  if (saved != 0) {
    unit->Emit(Opcode::GetActivationVar, saved);
    unit->Emit(Opcode::PutActivationVar, unit->completion_variable);
    unit->Emit(Opcode::DeleteActivationVar, saved);
  }
  // Running off the last body must skip the tests that follow.
  unit->EmitJump(exit);
  unit->PlaceLabel(dispatch);
  GenExpression(discriminant);
  for (SwitchClause* clause = clauses; clause != nullptr; clause = clause->next) {
    if (clause->test == nullptr) continue;
    // Each comparison uses up a copy. The original is popped on a match, or after the last test,
    // so the bodies start with the stack as it was before the switch.
    unit->Emit(Opcode::Dup);
    uint32_t kind = clause->test->kind;
    // Simple tests record no line of their own; anything that may call code does.
    bool plain = kind == NODE_IDENTIFIER || kind == NODE_STRING || kind == NODE_NUMBER || kind == NODE_NULL ||
                 kind == NODE_TRUE || kind == NODE_FALSE || kind == NODE_REGEXP;
    if (!plain) EmitLine(clause->line);
    GenExpression(clause->test);
    unit->Emit(Opcode::StrictEquals);
    uint32_t next = unit->NewLabel();
    unit->EmitJumpIfFalse(next);
    unit->Emit(Opcode::Pop);
    unit->EmitJump(clause->label);
    unit->PlaceLabel(next);
  }
  unit->Emit(Opcode::Pop);
  // Default is taken only after the tests have failed, wherever it stands: in `switch (2) {
  // default: a; case 2: b }` the case wins and b runs.
  if (default_clause != nullptr) unit->EmitJump(default_clause->label);
  unit->PlaceLabel(exit);
}

void ScriptParser::ParseWith(ScriptControl* chain) {
  int line = line_;
  Consume();
  EmitLine(line);
  S()->flags |= SCOPE_HAS_WITH;
  ScriptNode* object = ParseParenthesised();
  GenExpression(object);
  U()->Emit(Opcode::ToObject);
  U()->Emit(Opcode::PushWithScope);
  // This entry makes a break, goto or continue out of the body pop the object scope, which the
  // PopScope at the end does for the normal way out.
  ScriptControl scope{CONTROL_SCOPE, false, {}, 0, 0, false, nullptr, chain};
  ParseStatement(&scope);
  U()->Emit(Opcode::PopScope);
}

void ScriptParser::ParseTry(ScriptControl* chain) {
  Consume();
  S()->flags |= SCOPE_HAS_TRY;
  ScriptCodeUnit* unit = U();
  // The code is laid out as the try block, the handler with any catch, the rethrow, and then the
  // finally body as a subroutine. The subroutine exists without a finally too and then just
  // returns, so the ways out need no special case.
  uint32_t subroutine = unit->NewLabel();
  uint32_t handler = unit->NewLabel();
  uint32_t end = unit->NewLabel();
  unit->EmitEnterTry(handler);
  {
    ScriptControl guarded{CONTROL_TRY, false, {}, 0, subroutine, false, nullptr, chain};
    // ParseStatement would take a statement without braces, so the brace is checked here.
    if (!Is(TOKEN_LEFT_BRACE)) Fail(PARSE_ERROR_EXPECTED, static_cast<int32_t>(TokenKind(TOKEN_LEFT_BRACE)));
    ParseStatement(&guarded);
  }
  // Leaving the try comes before the call, so an error thrown by the finally code does not land in
  // this same handler.
  unit->Emit(Opcode::LeaveTry);
  unit->EmitCallFinally(subroutine);
  unit->EmitJump(end);
  unit->PlaceLabel(handler);
  unit->Emit(Opcode::Nop13);
  bool caught = Is(TOKEN_CATCH);
  if (caught) {
    Consume();
    Expect(TOKEN_LEFT_PAREN);
    EngineValue name = ExpectIdentifier();
    Expect(TOKEN_RIGHT_PAREN);
    // The handler begins with the thrown value on the stack. From value, object, Dup, SinkTop3 and
    // Swap make object, object, value; the put uses the upper two, and the object left over
    // becomes the scope that holds the catch name.
    unit->Emit(Opcode::NewObjectOfClass, 5);
    unit->Emit(Opcode::Dup);
    unit->Emit(Opcode::SinkTop3);
    unit->Emit(Opcode::Swap);
    unit->EmitPutProperty(name);
    unit->Emit(Opcode::PushWithScope);
    uint32_t inner = unit->NewLabel();
    // The catch block is guarded as well, so an error thrown inside it still runs the finally
    // code.
    unit->EmitEnterTry(inner);
    ScriptControl scope{CONTROL_SCOPE, true, name, 0, 0, true, nullptr, chain};
    // The guard must link directly to the catch scope, since Unwind recognises a catch block by
    // that pair.
    ScriptControl guarded{CONTROL_TRY, false, {}, 0, subroutine, false, nullptr, &scope};
    if (!Is(TOKEN_LEFT_BRACE)) Fail(PARSE_ERROR_EXPECTED, static_cast<int32_t>(TokenKind(TOKEN_LEFT_BRACE)));
    ParseStatement(&guarded);
    unit->Emit(Opcode::LeaveTry);
    unit->Emit(Opcode::PopScope);
    unit->EmitCallFinally(subroutine);
    unit->EmitJump(end);
    unit->PlaceLabel(inner);
    unit->Emit(Opcode::Nop13);
    // An error out of the catch block drops the scope and then joins the path below, which an
    // uncaught error reaches straight from the handler.
    unit->Emit(Opcode::PopScope);
  }
  bool has_finally = Is(TOKEN_FINALLY);
  if (!caught && !has_finally) Fail(PARSE_ERROR_EXPECTED, static_cast<int32_t>(TokenKind(TOKEN_CATCH)));
  uint32_t thrown = NewHiddenVariable();
  // The error waits in a hidden variable while the finally code runs and is thrown again
  // afterwards.
  unit->Emit(Opcode::PutActivationVar, thrown);
  unit->EmitCallFinally(subroutine);
  unit->Emit(Opcode::GetActivationVar, thrown);
  unit->Emit(Opcode::DeleteActivationVar, thrown);
  unit->EmitThrow();
  unit->PlaceLabel(subroutine);
  if (has_finally) {
    Consume();
    // Linked to the outer chain and not to the guard, so a jump out of the finally body does not
    // call the subroutine again.
    ScriptControl body{CONTROL_FINALLY, false, {}, 0, 0, false, nullptr, chain};
    if (!Is(TOKEN_LEFT_BRACE)) Fail(PARSE_ERROR_EXPECTED, static_cast<int32_t>(TokenKind(TOKEN_LEFT_BRACE)));
    ParseStatement(&body);
  }
  unit->EmitReturnFromFinally();
  unit->PlaceLabel(end);
}

void ScriptParser::ParseThrow() {
  int line = line_;
  Consume();
  EmitLine(line);
  ScriptNode* value = ParseExpression(false);
  GenExpression(value);
  // Emitted after the value is computed and just before the throw itself.
  EmitDebug(5, line);
  U()->EmitThrow();
  EndStatement();
}

// There is no test for null: a chain handed to the statement parsers ends in a boundary entry.
ScriptControl* ScriptParser::Boundary(ScriptControl* chain) const noexcept {
  while (chain->kind != CONTROL_BOUNDARY) chain = chain->next;
  return chain;
}

bool ScriptParser::InsideProtected(ScriptControl* chain) const noexcept {
  for (; chain->kind != CONTROL_BOUNDARY; chain = chain->next) {
    if (chain->kind == CONTROL_SCOPE || chain->kind == CONTROL_TRY || chain->kind == CONTROL_FINALLY) return true;
  }
  return false;
}

// What leaving the entries from `from` up to `to` takes.
void ScriptParser::Unwind(ScriptControl* from, ScriptControl* to) {
  // Goes from the innermost entry outwards and leaves `to` itself alone, so a jump to a loop
  // undoes what lies inside that loop and nothing more.
  ScriptCodeUnit* unit = U();
  for (ScriptControl* entry = from; entry != to; entry = entry->next) {
    switch (entry->kind) {
      case CONTROL_SCOPE: unit->Emit(Opcode::PopScope); break;
      case CONTROL_TRY: {
        // Taken first, because entry may move on to the catch scope below.
        uint32_t subroutine = entry->finally_label;
        unit->Emit(Opcode::LeaveTry);
        // A break in a catch block gives LeaveTry, PopScope, then the finally call, the same order
        // as the block's normal end. The scope is stepped over here so that it is not popped
        // twice.
        if (entry->next != to && entry->next->kind == CONTROL_SCOPE && entry->next->catch_scope) {
          unit->Emit(Opcode::PopScope);
          entry = entry->next;
        }
        unit->EmitCallFinally(subroutine);
        break;
      }
      // The finally body was entered by a call, and leaving it by a jump means its return never
      // runs.
      case CONTROL_FINALLY: unit->Emit(Opcode::DropFinallyFrame); break;
      default: break;
    }
  }
}

void ScriptParser::ParseReturn(ScriptControl* chain) {
  int line = line_;
  if (scopes_.Depth() <= 0) Fail(PARSE_ERROR_RETURN);
  Consume();
  EmitLine(line);
  ScriptCodeUnit* unit = U();
  // The test looks at the current token and not past a line break, so a value on the next line is
  // a statement of its own and the return gives undefined.
  bool has_value = current_ != TOKEN_END && current_ != TOKEN_LINE_BREAK && current_ != TOKEN_RIGHT_BRACE &&
                   current_ != TOKEN_SEMICOLON;
  if (has_value) GenExpression(ParseExpression(false));
  bool guarded = false;
  ScriptControl* boundary = Boundary(chain);
  for (ScriptControl* entry = chain; entry != boundary; entry = entry->next) {
    // A with scope alone does not ask for unwinding; a try or finally does.
    if (entry->kind == CONTROL_TRY || entry->kind == CONTROL_FINALLY) guarded = true;
  }
  if (guarded) {
    if (has_value) {
      uint32_t kept = NewHiddenVariable();
      // The value is computed before the finally code runs and kept aside, so changes made there
      // to the variables it came from do not alter the result.
      unit->Emit(Opcode::PutActivationVar, kept);
      Unwind(chain, boundary);
      unit->Emit(Opcode::GetActivationVar, kept);
      unit->Emit(Opcode::DeleteActivationVar, kept);
    } else {
      Unwind(chain, boundary);
    }
  }
  if (!has_value) unit->Emit(Opcode::PushUndefined);
  EmitDebug(1, line);
  unit->EmitReturn();
  EndStatement();
}

void ScriptParser::ParseJumpOut(ScriptControl* chain, int kind) {
  int line = line_;
  Consume();
  EmitLine(line);
  // The label must stand on the same line; after a line break the jump is the bare form.
  bool named = current_ == TOKEN_IDENTIFIER;
  EngineValue name;
  if (named) {
    name = value_;
    Consume();
  }
  // The nearest fitting entry wins. A bare continue inside a switch passes the switch's break
  // entry, and the search stops at the boundary, so no jump leaves its function. A label on a
  // plain block has no continue entry, so `continue a` fails there.
  for (ScriptControl* entry = chain; entry->kind != CONTROL_BOUNDARY; entry = entry->next) {
    if (entry->kind != kind || entry->named != named) continue;
    if (named && !SameText(strings_, entry->name, name)) continue;
    Unwind(chain, entry);
    U()->EmitJump(entry->label);
    EndStatement();
    return;
  }
  if (named) FailName(PARSE_ERROR_NO_TARGET, name);
  Fail(PARSE_ERROR_NO_TARGET);
}

ScriptGotoLabel* ScriptParser::FindGotoLabel(ScriptControl* boundary, const EngineValue& name) const {
  for (ScriptGotoLabel* entry = boundary->gotos; entry != nullptr; entry = entry->next) {
    if (SameText(strings_, entry->name, name)) return entry;
  }
  return nullptr;
}

void ScriptParser::ParseGoto(ScriptControl* chain) {
  int line = line_;
  Consume();
  EmitLine(line);
  EngineValue name = ExpectIdentifier();
  ScriptControl* boundary = Boundary(chain);
  ScriptGotoLabel* entry = FindGotoLabel(boundary, name);
  // A goto ahead of its label makes the entry and leaves the label to be placed by DefineLabel.
  if (entry == nullptr) {
    entry = arena_->New<ScriptGotoLabel>();
    entry->name = name;
    entry->label = U()->NewLabel();
    entry->state = GOTO_USED_BEFORE;
    entry->next = boundary->gotos;
    boundary->gotos = entry;
  } else if ((entry->state & GOTO_DEFINED_TWICE) != 0) {
    FailName(PARSE_ERROR_LABEL_TWICE, name);
  } else if ((entry->state & GOTO_DEFINED) != 0 && (entry->state & GOTO_OUTSIDE) == 0) {
    FailName(PARSE_ERROR_GOTO_INTO, name);
  }
  // A label that can be reached lies outside any protected block of the function, so undoing
  // everything up to the boundary is right for each goto.
  Unwind(chain, boundary);
  U()->EmitJump(entry->label);
  EndStatement();
}

void ScriptParser::DefineLabel(ScriptControl* chain, const EngineValue& name) {
  ScriptControl* boundary = Boundary(chain);
  bool outside = !InsideProtected(chain);
  ScriptGotoLabel* entry = FindGotoLabel(boundary, name);
  if (entry == nullptr) {
    entry = arena_->New<ScriptGotoLabel>();
    entry->name = name;
    entry->label = U()->NewLabel();
    entry->state = outside ? GOTO_DEFINED | GOTO_OUTSIDE : GOTO_DEFINED;
    entry->next = boundary->gotos;
    boundary->gotos = entry;
  } else if ((entry->state & GOTO_DEFINED) == 0) {
    // An earlier goto has already undone its blocks up to the boundary, so its label may not turn
    // up inside one.
    if (!outside) FailName(PARSE_ERROR_GOTO_INTO, name);
    entry->state = GOTO_DEFINED | GOTO_USED_BEFORE | GOTO_OUTSIDE;
  } else {
    // A repeated label is an error when a goto ahead of the first definition used it. Otherwise it
    // is only marked, and a later goto to it fails.
    if ((entry->state & GOTO_USED_BEFORE) != 0) FailName(PARSE_ERROR_LABEL_TWICE, name);
    entry->state = GOTO_DEFINED | GOTO_DEFINED_TWICE;
    // A second definition gets a block of its own; no goto may reach it.
    entry->label = U()->NewLabel();
  }
  U()->PlaceLabel(entry->label);
}

void ScriptParser::CheckGotoLabels(ScriptControl* boundary) {
  for (ScriptGotoLabel* entry = boundary->gotos; entry != nullptr; entry = entry->next) {
    // Its jumps would refer to a label that was never placed.
    if ((entry->state & GOTO_DEFINED) == 0) FailName(PARSE_ERROR_GOTO_UNDEFINED, entry->name);
  }
}

void ScriptParser::ParseLabelled(ScriptControl* chain) {
  EngineValue name = value_;
  Consume();
  Expect(TOKEN_COLON);
  for (ScriptControl* entry = chain; entry->kind != CONTROL_BOUNDARY; entry = entry->next) {
    // A label may not be nested within itself, while the same label on two statements side by side
    // gets past this check.
    if (entry->kind == CONTROL_LABEL && SameText(strings_, entry->name, name)) FailName(PARSE_ERROR_LABEL_TWICE, name);
  }
  DefineLabel(chain, name);
  uint32_t exit = U()->NewLabel();
  ScriptControl active{CONTROL_LABEL, true, name, 0, 0, false, nullptr, chain};
  ScriptControl waiting{CONTROL_CONTINUE_WAITING, true, name, 0, 0, false, nullptr, &active};
  // The entries link as break, waiting, label, then the outer chain, the pattern
  // ClaimWaitingLabels walks through. The break entry works for any statement, not only for loops.
  ScriptControl breaks{CONTROL_BREAK, true, name, exit, 0, false, nullptr, &waiting};
  // Only a loop, or a further label over one, takes the continue target.
  TokenCode next = Real();
  // An identifier may be a further label with a loop behind it, so it keeps the target waiting.
  if (next != TOKEN_DO && next != TOKEN_WHILE && next != TOKEN_FOR && next != TOKEN_IDENTIFIER) {
    waiting.kind = CONTROL_NOTHING;
  }
  ParseStatement(&breaks);
  // If no loop claimed it after all, as in `a: b = 1`, the target is withdrawn.
  if (waiting.kind == CONTROL_CONTINUE_WAITING) waiting.kind = CONTROL_NOTHING;
  U()->PlaceLabel(exit);
}

void ScriptParser::ParseFunctionDeclaration() {
  int line = line_;
  Consume();
  EngineValue name = ExpectIdentifier();
  if (!Is(TOKEN_DOT)) {
    // No code is emitted here: EndBody creates the closure and binds the name ahead of the body,
    // so calls above the declaration work.
    ScriptNameEntry* own = ScriptScope::Declare(S(), name, NAME_FUNCTION);
    ParseFunctionRest(own, SCOPE_KIND_DECLARATION, line);
    return;
  }
  // function a.b.c() {}: made under a unique name, assigned to a.b.c here.
  ScriptNode* target = NewNode(NODE_IDENTIFIER);
  target->value = name;
  while (Is(TOKEN_DOT)) {
    Consume();
    ScriptNode* member = NewNode(NODE_MEMBER_NAME, target);
    member->value = ExpectIdentifier();
    target = member;
  }
  // The name is made from a fresh hidden-variable number, so several such functions in one scope
  // do not share an entry.
  EngineValue unique = strings_->ValueName(strings_->NextHiddenVariable());
  ScriptNameEntry* own = ScriptScope::Declare(S(), unique, NAME_FUNCTION);
  ParseFunctionRest(own, SCOPE_KIND_DECLARATION, line);
  ScriptNode* value = NewNode(NODE_IDENTIFIER);
  value->value = unique;
  EmitLine(line);
  // The closure exists from the start of the body, but a.b.c gets it only when this point of the
  // code is reached.
  GenExpression(NewNode(NODE_BUILT_ASSIGN, target, value));
  U()->Emit(Opcode::Pop);
}

void ScriptParser::ParseExpressionStatement() {
  int line = line_;
  // The flag selects the error number ParsePrimary raises. It is cleared inside brackets, literals
  // and function bodies, and saved here because a function within the expression parses statements
  // of its own.
  bool outer = expression_statement_;
  expression_statement_ = true;
  ScriptNode* expression = ParseExpression(false);
  expression_statement_ = outer;
  EmitLine(line);
  // The word is an ordinary identifier to the lexer, so it is recognised here, and only when it is
  // the whole expression.
  if (expression->kind == NODE_IDENTIFIER && TextIs(strings_, expression->value, u"debugger")) {
    U()->EmitDebugEvent(6, static_cast<uint32_t>(line));
  } else {
    GenExpression(expression);
    // When the completion is wanted, each expression statement overwrites it, so the last one to
    // run gives the result.
    if (U()->completion_variable != 0) {
      U()->Emit(Opcode::PutActivationVar, U()->completion_variable);
    } else {
      U()->Emit(Opcode::Pop);
    }
  }
  EndStatement();
}

void ScriptParser::BeginBody(bool keep_completion) {
  ScriptCodeUnit* unit = U();
  // Names and nested functions are known only after the body has been read, so the code that
  // declares them is placed at the end. Entry jumps there first, and it jumps back to body_label.
  unit->declarations_label = unit->NewLabel();
  unit->body_label = unit->NewLabel();
  unit->EmitJump(unit->declarations_label);
  unit->PlaceLabel(unit->body_label);
  if (keep_completion) {
    unit->completion_variable = NewHiddenVariable();
    // A program that runs no expression statement then gives undefined.
    unit->Emit(Opcode::PushUndefined);
    unit->Emit(Opcode::PutActivationVar, unit->completion_variable);
  }
}

void ScriptParser::EndBody(bool is_program) {
  ScriptCodeUnit* unit = U();
  ScriptScope* scope = S();
  uint32_t exit = unit->NewLabel();
  // The end of the body must pass over the declarations, which lie behind it.
  unit->EmitJump(exit);
  unit->PlaceLabel(unit->declarations_label);
  // Only names declared at the top level of eval code may be deleted later.
  bool deletable = scope->parent == nullptr && (scope->flags & SCOPE_EVAL_CODE) != 0;
  // The closures are stored before the body's first instruction, which is what makes functions
  // usable above their text.
  for (ScriptScope* child = scope->declarations; child != nullptr; child = child->sibling) {
    unit->EmitDeclareVar(!deletable, 0, child->own_name->name);
    unit->Emit(Opcode::NewClosure, child->constant_index);
    unit->EmitPutName(0, child->own_name->name);
  }
  for (ScriptNameEntry* entry = scope->names; entry != nullptr; entry = entry->next) {
    // Parameters and functions are skipped by their kind, and `arguments` by its text.
    if (entry->kind != NAME_VARIABLE || TextIs(strings_, entry->name, u"arguments")) continue;
    unit->EmitDeclareVar(!deletable, 0, entry->name);
  }
  if (is_program) unit->Emit(Opcode::HostNotify, 1);
  unit->EmitJump(unit->body_label);
  unit->PlaceLabel(exit);
  // Leaves exactly one value, the completion or undefined, for the return the caller emits next.
  if (unit->completion_variable != 0) {
    unit->Emit(Opcode::GetActivationVar, unit->completion_variable);
    unit->Emit(Opcode::DeleteActivationVar, unit->completion_variable);
  } else {
    unit->Emit(Opcode::PushUndefined);
  }
}

void ScriptParser::BeginProgram() { BeginBody(request_->options.keep_completion); }

void ScriptParser::EndProgram() {
  EndBody(true);
  U()->EmitReturn();
}

void ScriptParser::BeginFunction(int line) {
  EmitDebug(0, line);
  BeginBody(false);
}

void ScriptParser::EndFunction(int line) {
  EndBody(false);
  EmitDebug(1, line);
  U()->EmitReturn();
}

// After `function` and any name: parameters and body, compiled as a nested
// function attached to the enclosing scope.
ScriptScope* ScriptParser::ParseFunctionRest(ScriptNameEntry* own_name, int kind, int line) {
  // Kept because S() gives the new scope once OpenScope has run.
  ScriptScope* parent = S();
  ScriptScope* scope = OpenScope(own_name, kind);
  Expect(TOKEN_LEFT_PAREN);
  if (!Is(TOKEN_RIGHT_PAREN)) {
    while (true) {
      ScriptScope::Declare(scope, ExpectIdentifier(), NAME_PARAMETER);
      if (!Is(TOKEN_COMMA)) break;
      Consume();
    }
  }
  Expect(TOKEN_RIGHT_PAREN);
  Expect(TOKEN_LEFT_BRACE);
  BeginFunction(line);
  bool outer = expression_statement_;
  // An error inside the body is not one in the statement that surrounds the function.
  expression_statement_ = false;
  // With a fresh boundary, loops and labels around the function cannot be seen from inside, and
  // goto labels are kept for each function apart.
  ScriptControl boundary{CONTROL_BOUNDARY, false, {}, 0, 0, false, nullptr, nullptr};
  ParseStatementList(&boundary);
  CheckGotoLabels(&boundary);
  expression_statement_ = outer;
  // Taken while the closing brace is current; after Expect it would be the line of the token
  // behind it.
  int end_line = line_;
  Expect(TOKEN_RIGHT_BRACE);
  // The end code belongs to this function's unit, so it is emitted before the scope closes; the
  // finished scope is then attached to its parent.
  EndFunction(end_line);
  CloseScope();
  ScriptScope::AttachChild(parent, scope, kind);
  return scope;
}

ScriptNode* ScriptParser::ParseFunctionExpression() {
  int line = line_;
  Consume();
  if (!Is(TOKEN_IDENTIFIER)) {
    ScriptNode* node = NewNode(NODE_FUNCTION);
    node->scope = ParseFunctionRest(nullptr, SCOPE_KIND_EXPRESSION, line);
    return node;
  }
  // A named function expression: a wrapper without parameters declares the
  // name, makes the function under it and returns it.
  EngineValue name = value_;
  Consume();
  ScriptScope* parent = S();
  // The node belongs to the enclosing unit's arena.
  ScriptNode* node = NewNode(NODE_FUNCTION);
  ScriptScope* wrapper = OpenScope(nullptr, SCOPE_KIND_EXPRESSION);
  BeginFunction(-1);
  ScriptNameEntry* own = ScriptScope::Declare(wrapper, name, NAME_FUNCTION);
  ParseFunctionRest(own, SCOPE_KIND_DECLARATION, line);
  // The wrapper's declarations run before its body, so the name already holds the inner function
  // here.
  U()->EmitGetName(0, name);
  U()->EmitReturn();
  EndFunction(-1);
  CloseScope();
  ScriptScope::AttachChild(parent, wrapper, SCOPE_KIND_EXPRESSION);
  node->scope = wrapper;
  // The wrapper is called on the spot without arguments, so the value of the whole expression is
  // the inner function.
  return NewNode(NODE_CALL, node);
}

ScriptNode* ScriptParser::ParseExpression(bool no_in) {
  ScriptNode* node = ParseAssignment(no_in);
  while (Is(TOKEN_COMMA)) {
    Consume();
    // The tree so far becomes the left side, so `a, b, c` groups as (a, b), c.
    node = NewNode(NODE_COMMA, node, ParseAssignment(no_in));
  }
  return node;
}

ScriptNode* ScriptParser::ParseAssignment(bool no_in) {
  ScriptNode* target = ParseConditional(no_in);
  if (Real() == TOKEN_SLASH) ReadDivision();
  TokenCode token = Real();
  // Precedence 2 alone is not enough; the bound on the kind narrows it to the assignment
  // operators.
  if (TokenPrecedence(token) != 2 || TokenKind(token) > 13) return target;
  Consume();
  uint32_t op = token == TOKEN_ASSIGN ? OP_ASSIGN : TokenBinaryOperator(token);
  // The recursion on the right side makes `a = b = c` assign to b first. A plain `=` gives (44 <<
  // 4) | 6 = 710, which is NODE_BUILT_ASSIGN.
  return NewNode((op << 4) | NODE_CLASS_ASSIGN, target, ParseAssignment(no_in));
}

ScriptNode* ScriptParser::ParseConditional(bool no_in) {
  ScriptNode* node = ParseBinary(4, no_in);
  while (Is(TOKEN_QUESTION)) {
    Consume();
    // The middle part lies between `?` and `:`, so `in` is an operator there even in a for header.
    ScriptNode* then = ParseAssignment(false);
    Expect(TOKEN_COLON);
    ScriptNode* otherwise = ParseAssignment(no_in);
    node = NewNode(NODE_CONDITIONAL, node, then, otherwise);
  }
  return node;
}

ScriptNode* ScriptParser::ParseBinary(uint32_t minimum, bool no_in) {
  ScriptNode* left = ParseUnary();
  while (true) {
    // A slash has no precedence until it is settled, and after an operand it can only be a
    // division.
    if (Real() == TOKEN_SLASH) ReadDivision();
    TokenCode token = Real();
    uint32_t precedence = TokenPrecedence(token);
    if (precedence < minimum || precedence > 13 || precedence < 4) return left;
    if (no_in && token == TOKEN_IN) return left;
    Consume();
    // Asking for a higher precedence on the right leaves an operator of the same rank to this
    // loop, so `a - b - c` becomes (a - b) - c, while in `a - b * c` the right side takes the
    // product.
    ScriptNode* right = ParseBinary(precedence + 1, no_in);
    uint32_t op = TokenBinaryOperator(token);
    // The short-circuit operators and instanceof share a class, and with it a generator routine;
    // `in` stays with the binary ones.
    uint32_t node_class = op == OP_LOGICAL_OR || op == OP_LOGICAL_AND || op == OP_INSTANCEOF ? NODE_CLASS_LOGICAL
                                                                                              : NODE_CLASS_BINARY;
    left = NewNode((op << 4) | node_class, left, right);
  }
}

ScriptNode* ScriptParser::ParseUnary() {
  CheckDepth();
  TokenCode token = Real();
  switch (token) {
    case TOKEN_DELETE:
    case TOKEN_VOID:
    case TOKEN_TYPEOF:
    case TOKEN_INCREMENT:
    case TOKEN_DECREMENT:
    case TOKEN_BIT_NOT:
    case TOKEN_NOT:
    case TOKEN_PLUS:
    case TOKEN_MINUS: {
      Consume();
      uint32_t op = TokenUnaryOperator(token);
      // Relies on the order of the operator numbers: 28 to 30 are the words, 31 and 32 the prefix
      // steps, and the rest are above. typeof gives (30 << 4) | 4 = 484.
      uint32_t node_class = op <= OP_TYPEOF ? NODE_CLASS_WORD_UNARY
                            : op <= OP_PREFIX_DECREMENT ? NODE_CLASS_PREFIX
                                                        : NODE_CLASS_UNARY;
      return NewNode((op << 4) | node_class, ParseUnary());
    }
    case TOKEN_MODULO:
      if (request_->library_build) return ParseIntrinsic();
      break;
    default: break;
  }
  ScriptNode* node = ParsePrimary(false);
  // Looks at the current token without passing a line break, so in `a \n ++b` the step belongs to
  // b.
  if (current_ == TOKEN_INCREMENT || current_ == TOKEN_DECREMENT) {
    uint32_t op = current_ == TOKEN_INCREMENT ? OP_POSTFIX_INCREMENT : OP_POSTFIX_DECREMENT;
    Consume();
    node = NewNode((op << 4) | NODE_CLASS_POSTFIX, node);
  }
  return node;
}

ScriptNode* ScriptParser::ParseIntrinsic() {
  Consume();
  if (!Is(TOKEN_IDENTIFIER)) Fail(PARSE_ERROR_IDENTIFIER);
  // The lookup comes before Consume, which replaces value_.
  const ScriptIntrinsic* intrinsic = FindScriptIntrinsic(strings_->StringText(value_));
  if (intrinsic == nullptr) Fail(PARSE_ERROR_EXPRESSION);
  Consume();
  // Expect is called just to raise the error; a parenthesis that is there must stay for
  // ParseArguments to read.
  if (!Is(TOKEN_LEFT_PAREN)) Expect(TOKEN_LEFT_PAREN);
  ScriptNodeList* values = ParseArguments();
  uint32_t literal[2] = {0, 0};
  for (uint32_t i = 0; i < intrinsic->literals; ++i) {
    if (values == nullptr || values->node->kind != NODE_NUMBER) Fail(PARSE_ERROR_EXPRESSION);
    double number = values->node->value.AsNumber();
    // A literal must be a whole number from 0 to 65535. Written with a negation, the range test
    // also refuses NaN.
    if (!(number >= 0 && number <= 0xffff) || number != static_cast<uint32_t>(number)) Fail(PARSE_ERROR_EXPRESSION);
    literal[i] = static_cast<uint32_t>(number);
    values = values->next;
  }
  uint32_t count = 0;
  for (ScriptNodeList* cell = values; cell != nullptr; cell = cell->next) ++count;
  const OpcodeInfo* info = FindOpcodeInfo(static_cast<unsigned>(intrinsic->op));
  int results = 1;
  if (intrinsic->arguments == INTRINSIC_VARIADIC) {
    // The callee and this are required, so two values are the least.
    if (count < 2) Fail(PARSE_ERROR_EXPRESSION);
  } else {
    // The values pushed plus the instruction's own effect on the stack give what is left: two
    // values and an effect of -1 leave one. An expression can carry one result or none.
    results = static_cast<int>(count) + info->stack;
    if (count != static_cast<uint32_t>(intrinsic->arguments) || results < 0 || results > 1) {
      Fail(PARSE_ERROR_EXPRESSION);
    }
  }
  ScriptNode* node = NewNode(NODE_INTRINSIC);
  node->list = values;
  // For this kind of node the flag says that the instruction leaves no value.
  node->has_hole = results == 0;
  if (intrinsic->arguments == INTRINSIC_VARIADIC) {
    // The callee and this are not counted among the arguments.
    node->index = MakeIndexCountInstruction(intrinsic->op, count - 2, 0);
  } else if (intrinsic->literals == 2) {
    // The two literals change places: the one written first becomes the last operand.
    node->index = MakeIndexCountInstruction(intrinsic->op, literal[1], literal[0]);
  } else {
    node->index = MakeInstruction(intrinsic->op, literal[0]);
  }
  // The text it evaluates may name the function's variables.
  if (intrinsic->op == Opcode::Eval) S()->flags |= SCOPE_USES_EVAL;
  return node;
}

ScriptNodeList* ScriptParser::ParseArguments() {
  // The parenthesis is read without a check, so the caller must have seen it. An empty list comes
  // back as null.
  Consume();
  ScriptNodeList* first = nullptr;
  ScriptNodeList** link = &first;
  if (!Is(TOKEN_RIGHT_PAREN)) {
    while (true) {
      ScriptNodeList* cell = Append(link, ParseAssignment(false));
      link = &cell->next;
      if (!Is(TOKEN_COMMA)) break;
      Consume();
    }
  }
  Expect(TOKEN_RIGHT_PAREN);
  return first;
}

ScriptNode* ScriptParser::ParsePrimary(bool no_call) {
  CheckDepth();
  ScriptNode* node = nullptr;
  if (Real() == TOKEN_SLASH) {
    // In operand position a slash begins a regular expression. It has to be scanned before any
    // other token is asked for, and its text replaces value_, which a division leaves alone.
    TokenCode token = lexer_.ScanRegExp();
    if (current_ == TOKEN_LINE_BREAK) {
      next_ = token;
    } else {
      current_ = token;
    }
    value_ = lexer_.TokenValue();
    if (token != TOKEN_REGEXP) Fail(PARSE_ERROR_EXPRESSION);
  }
  switch (Real()) {
    case TOKEN_IDENTIFIER:
      node = NewNode(NODE_IDENTIFIER);
      node->value = value_;
      // Noted inside functions only, where these names touch the function's own variables.
      if (scopes_.Depth() >= 1) {
        if (TextIs(strings_, value_, u"arguments")) S()->flags |= SCOPE_USES_ARGUMENTS;
        if (TextIs(strings_, value_, u"eval")) S()->flags |= SCOPE_USES_EVAL;
      }
      Consume();
      break;
    case TOKEN_STRING:
      node = NewNode(NODE_STRING);
      node->value = value_;
      // The constant is entered while parsing, so the node needs just its index when code is
      // generated.
      node->index = U()->ConstantIndex(value_);
      Consume();
      break;
    case TOKEN_REGEXP:
      node = NewNode(NODE_REGEXP);
      node->index = U()->ConstantIndex(value_, ConstantKind::REGEXP_TEXT);
      Consume();
      break;
    case TOKEN_NUMBER:
      node = NewNode(NODE_NUMBER);
      node->value = value_;
      Consume();
      break;
    case TOKEN_TRUE: node = NewNode(NODE_TRUE); Consume(); break;
    case TOKEN_FALSE: node = NewNode(NODE_FALSE); Consume(); break;
    case TOKEN_NULL: node = NewNode(NODE_NULL); Consume(); break;
    case TOKEN_THIS: node = NewNode(NODE_THIS); Consume(); break;
    case TOKEN_LEFT_PAREN: {
      Consume();
      bool outer = expression_statement_;
      // Parentheses hold a full expression, so an error within them is reported as such and not as
      // a bad statement.
      expression_statement_ = false;
      node = ParseExpression(false);
      expression_statement_ = outer;
      Expect(TOKEN_RIGHT_PAREN);
      break;
    }
    case TOKEN_LEFT_BRACKET: node = ParseArrayLiteral(); break;
    case TOKEN_LEFT_BRACE: node = ParseObjectLiteral(); break;
    case TOKEN_FUNCTION: node = ParseFunctionExpression(); break;
    case TOKEN_NEW: {
      Consume();
      // With no_call set the callee takes members but leaves the parenthesis: in `new a.b(c)` it
      // is a.b, and (c) becomes the arguments of new. In `new new a(1)(2)` the inner new takes (1)
      // and the outer (2).
      ScriptNode* callee = ParsePrimary(true);
      ScriptNodeList* arguments = Is(TOKEN_LEFT_PAREN) ? ParseArguments() : nullptr;
      node = NewNode(NODE_NEW, callee);
      node->list = arguments;
      break;
    }
    default: Fail(expression_statement_ ? PARSE_ERROR_STATEMENT_EXPRESSION : PARSE_ERROR_EXPRESSION);
  }
  // Members, keys and calls wrap the tree from the inside out, so `a.b[c](d)` ends as a call whose
  // callee is the key access on a.b.
  while (true) {
    if (Is(TOKEN_DOT)) {
      Consume();
      ScriptNode* member = NewNode(NODE_MEMBER_NAME, node);
      if (request_->library_build && Is(TOKEN_STRING)) {
        // The library names private slots, whose names are digits, this way.
        member->value = strings_->InternName(strings_->StringText(value_));
        Consume();
      } else {
        member->value = ExpectIdentifier();
      }
      node = member;
    } else if (Is(TOKEN_LEFT_BRACKET)) {
      Consume();
      bool outer = expression_statement_;
      expression_statement_ = false;
      ScriptNode* key = ParseExpression(false);
      expression_statement_ = outer;
      Expect(TOKEN_RIGHT_BRACKET);
      node = NewNode(NODE_MEMBER_KEY, node, key);
    } else if (!no_call && Is(TOKEN_LEFT_PAREN)) {
      bool outer = expression_statement_;
      expression_statement_ = false;
      ScriptNodeList* arguments = ParseArguments();
      expression_statement_ = outer;
      node = NewNode(NODE_CALL, node);
      node->list = arguments;
    } else {
      return node;
    }
  }
}

ScriptNode* ScriptParser::ParseArrayLiteral() {
  Consume();
  bool outer = expression_statement_;
  expression_statement_ = false;
  ScriptNode* node = NewNode(NODE_ARRAY);
  ScriptNodeList** link = &node->list;
  uint32_t positions = 0;
  while (!Is(TOKEN_RIGHT_BRACKET)) {
    if (Is(TOKEN_END)) Fail(PARSE_ERROR_EXPECTED, static_cast<int32_t>(TokenKind(TOKEN_RIGHT_BRACKET)));
    ScriptNode* element;
    // An element takes the comma after it, so a comma met here has no element. `[1,,2]` gives 1, a
    // hole and 2, and `[1,]` has one position.
    if (Is(TOKEN_COMMA)) {
      Consume();
      element = NewNode(NODE_HOLE);
      node->has_hole = true;
    } else {
      element = ParseAssignment(false);
      if (Is(TOKEN_COMMA)) Consume();
    }
    ScriptNodeList* cell = Append(link, element);
    link = &cell->next;
    ++positions;
  }
  Consume();
  node->index = positions;
  expression_statement_ = outer;
  return node;
}

namespace {

// "0" or digits without a leading zero, up to 4294967294.
bool ReadArrayIndex(std::u16string_view text, uint32_t* index) {
  // Ten digits at most keep the sum below 10000000000, so it cannot overflow 64 bits before the
  // range test. "7" is an index, "07" stays a name.
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == u'0')) return false;
  uint64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + static_cast<uint64_t>(c - u'0');
  }
  if (value > 4294967294u) return false;
  *index = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

ScriptNode* ScriptParser::ParseObjectLiteral() {
  Consume();
  bool outer = expression_statement_;
  expression_statement_ = false;
  ScriptNode* node = NewNode(NODE_OBJECT);
  ScriptNodeList** link = &node->list;
  while (!Is(TOKEN_RIGHT_BRACE)) {
    if (Is(TOKEN_END)) Fail(PARSE_ERROR_EXPECTED, static_cast<int32_t>(TokenKind(TOKEN_RIGHT_BRACE)));
    int accessor = 0;  // 1 getter, 2 setter
    if (Is(TOKEN_IDENTIFIER) && (TextIs(strings_, value_, u"get") || TextIs(strings_, value_, u"set"))) {
      bool getter = TextIs(strings_, value_, u"get");
      // With a colon behind it, `get` or `set` is an ordinary property name, as in `{get: 1}`;
      // otherwise it announces an accessor and the real name follows.
      if (!PeekCharIs(':')) {
        accessor = getter ? 1 : 2;
        Consume();
      }
    }
    ScriptNode* member = NewNode(NODE_PROPERTY_NAME);
    bool indexed = false;
    if (Is(TOKEN_IDENTIFIER)) {
      member->value = value_;
    } else if (Is(TOKEN_STRING)) {
      // The string is kept as the value in either case; whether the index counts is shown by the
      // kind set below.
      indexed = ReadArrayIndex(strings_->StringText(value_), &member->index);
      member->value = value_;
    } else if (Is(TOKEN_NUMBER)) {
      double number = value_.AsNumber();
      if (number >= 0 && number <= 4294967295.0 && number == std::floor(number) && !std::signbit(number)) {
        indexed = true;
        member->index = static_cast<uint32_t>(number);
      } else {
        char text[SCRIPT_NUMBER_BUFFER_SIZE];
        // Other numbers become names by their script text, so 0.50 and .5 both name the property
        // "0.5".
        ScriptNumberToString(text, number);
        std::u16string wide(text, text + std::strlen(text));
        member->value = strings_->InternName(wide);
      }
    } else {
      Fail(PARSE_ERROR_IDENTIFIER);
    }
    Consume();
    if (accessor != 0) {
      int line = line_;
      ScriptNode* function = NewNode(NODE_FUNCTION);
      // The accessor's function has no name entry of its own and is reached through the member
      // node alone.
      function->scope = ParseFunctionRest(nullptr, SCOPE_KIND_EXPRESSION, line);
      member->a = function;
      member->kind = accessor == 1 ? (indexed ? NODE_GETTER_INDEX : NODE_GETTER_NAME)
                                   : (indexed ? NODE_SETTER_INDEX : NODE_SETTER_NAME);
    } else {
      Expect(TOKEN_COLON);
      member->a = ParseAssignment(false);
      member->kind = indexed ? NODE_PROPERTY_INDEX : NODE_PROPERTY_NAME;
    }
    ScriptNodeList* cell = Append(link, member);
    link = &cell->next;
    // A comma before the closing brace is accepted, because the loop then meets the brace and
    // ends.
    if (!Is(TOKEN_COMMA)) break;
    Consume();
  }
  Expect(TOKEN_RIGHT_BRACE);
  expression_statement_ = outer;
  return node;
}
