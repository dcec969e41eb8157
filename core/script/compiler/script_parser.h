// ScriptParser: reads the tokens of one compilation by recursive descent and
// drives code generation as it goes. Statements are compiled the moment they
// are recognised; each expression becomes a small tree in its function's
// expression arena, is compiled at once and dropped with the statement.
// Every function literal opens a nested scope and code unit, so a script and
// all its functions compile in one pass. The first error ends the work: it
// is recorded in the request and -4000 raised.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/script/compiler/script_code_unit.h"
#include "core/script/compiler/script_lexer.h"
#include "core/script/compiler/script_scope.h"

// How far the native stack may grow below the parse's start before the
// nesting is refused; the sanitizers' frames are larger.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr uintptr_t SCRIPT_PARSE_STACK_LIMIT = 0x100000;
#else
inline constexpr uintptr_t SCRIPT_PARSE_STACK_LIMIT = 0x20000;
#endif

// Compile error numbers.
enum : int32_t {
  PARSE_ERROR_EXPECTED = 1,
  PARSE_ERROR_IDENTIFIER = 2,
  PARSE_ERROR_EXPRESSION = 3,
  PARSE_ERROR_STATEMENT_EXPRESSION = 4,
  PARSE_ERROR_FOR_IN_DECLARATORS = 5,
  PARSE_ERROR_UNCLOSED_COMMENT = 7,
  PARSE_ERROR_RETURN = 8,
  PARSE_ERROR_FOR_IN_TARGET = 9,
  PARSE_ERROR_CONST = 10,
  PARSE_ERROR_PATTERN_COMPOUND = 13,
  PARSE_ERROR_ACCESSOR_CLASH = 19,
  PARSE_ERROR_NO_TARGET = 34,
  PARSE_ERROR_GOTO_UNDEFINED = 35,
  PARSE_ERROR_LABEL_TWICE = 36,
  PARSE_ERROR_GOTO_INTO = 37,
};

struct ScriptNode;
struct ScriptNodeList;
struct ScriptControl;
struct ScriptGotoLabel;

class ScriptParser {
 public:
  // Over the request's source; a function body starts at depth 0, a program at -1.
  ScriptParser(CompileRequest* request, const ScriptSourceSegment* segments, uint32_t segment_count,
               ScriptCompileStrings* strings, ScriptCompileArena* arena, bool function_body) noexcept;
  ScriptParser(const ScriptParser&) = delete;
  ScriptParser& operator=(const ScriptParser&) = delete;

  // Reads the first token.
  void Start();
  ScriptScope* OpenScope(ScriptNameEntry* own_name, int kind) { return scopes_.OpenScope(own_name, kind); }
  void CloseScope() { scopes_.CloseScope(); }
  void BeginProgram();
  void EndProgram();
  void BeginFunction(int line);
  void EndFunction(int line);
  // 0, -4000 for a syntax error (number and argument in the request) or -2.
  Status Parse();

  ScriptScope* TopScope() const noexcept { return scopes_.Top(); }
  ScriptCodeUnit* Unit() const noexcept { return scopes_.Unit(); }

 private:

  // Tokens.
  void Advance();
  TokenCode Real() const noexcept { return current_ == TOKEN_LINE_BREAK ? next_ : current_; }
  bool Is(TokenCode code) const noexcept { return Real() == code; }
  bool LineBreakBefore() const noexcept { return current_ == TOKEN_LINE_BREAK; }
  // Consumes the real current token.
  void Consume();
  void Expect(TokenCode code);
  EngineValue ExpectIdentifier();
  void EndStatement();
  bool PeekCharIs(int character);
  TokenCode ReadDivision();
  void CheckDepth();
  [[noreturn]] void Fail(int32_t number, int32_t argument = 0);
  [[noreturn]] void FailName(int32_t number, const EngineValue& name);

  // Statements.
  void ParseProgram();
  void ParseStatementList(ScriptControl* chain);
  void ParseStatement(ScriptControl* chain);
  void ParseStatementBody(ScriptControl* chain);
  void ParseVar(bool is_const);
  ScriptNode* ParseDeclarators(bool is_const, bool no_in, uint32_t* count, bool* any_initialiser);
  void ParseIf(ScriptControl* chain);
  void ParseDo(ScriptControl* chain);
  void ParseWhile(ScriptControl* chain);
  void ParseFor(ScriptControl* chain);
  void ParseForIn(ScriptControl* chain, ScriptNode* target, int line);
  void ParseSwitch(ScriptControl* chain);
  void ParseWith(ScriptControl* chain);
  void ParseTry(ScriptControl* chain);
  void ParseThrow();
  void ParseReturn(ScriptControl* chain);
  void ParseJumpOut(ScriptControl* chain, int kind);
  void ParseGoto(ScriptControl* chain);
  void ParseLabelled(ScriptControl* chain);
  void ParseFunctionDeclaration();
  void ParseExpressionStatement();
  void Unwind(ScriptControl* from, ScriptControl* to);
  ScriptControl* Boundary(ScriptControl* chain) const noexcept;
  bool InsideProtected(ScriptControl* chain) const noexcept;
  void DefineLabel(ScriptControl* chain, const EngineValue& name);
  ScriptGotoLabel* FindGotoLabel(ScriptControl* boundary, const EngineValue& name) const;
  void CheckGotoLabels(ScriptControl* boundary);
  void BeginBody(bool keep_completion);
  void EndBody(bool is_program);
  uint32_t NewHiddenVariable();

  // Expressions.
  ScriptNode* NewNode(uint32_t kind, ScriptNode* a = nullptr, ScriptNode* b = nullptr, ScriptNode* c = nullptr);
  ScriptNodeList* Append(ScriptNodeList** tail, ScriptNode* node);
  ScriptNode* ParseExpression(bool no_in);
  // A parenthesised expression: the head of if, while, switch and with.
  ScriptNode* ParseParenthesised();
  ScriptNode* ParseAssignment(bool no_in);
  ScriptNode* ParseConditional(bool no_in);
  ScriptNode* ParseBinary(uint32_t minimum, bool no_in);
  ScriptNode* ParseUnary();
  // %Name(literals..., values...) of a library build.
  ScriptNode* ParseIntrinsic();
  ScriptNode* ParsePrimary(bool no_call);
  ScriptNode* ParseArrayLiteral();
  ScriptNode* ParseObjectLiteral();
  ScriptNodeList* ParseArguments();
  ScriptNode* ParseFunctionLiteral(bool declaration, ScriptNameEntry* own_name, int line);
  ScriptScope* ParseFunctionRest(ScriptNameEntry* own_name, int kind, int line);
  ScriptNode* ParseFunctionExpression();

  // Code.
  void GenExpression(ScriptNode* node);
  void GenReference(ScriptNode* member);
  void GenAssignment(ScriptNode* node);
  void GenPatternAssignment(ScriptNode* node);
  void GenIncDec(ScriptNode* node);
  // Pushes the target's value; a member's reference, on the stack below,
  // stays there.
  void GenTargetValue(ScriptNode* target);
  // Stores the top into the target (a member's reference below it).
  void GenPutTarget(ScriptNode* target);
  void GenCall(ScriptNode* node);
  void GenDirectEval(ScriptNode* node);
  void GenArguments(ScriptNodeList* arguments, uint32_t* count);
  void GenObjectLiteral(ScriptNode* node);
  void GenArrayLiteral(ScriptNode* node);
  void GenDeclarators(ScriptNode* node);
  void GenInvalidTarget(ScriptNode* target, ScriptNode* value, uint32_t message);
  // The operator's conversion of an operand, left out when the operand's
  // expression (null when unknown) already gives what it would make.
  void GenBinaryWord(uint32_t op, bool after_right, const ScriptNode* operand);
  void GenConversion(Opcode conversion, uint32_t operand, const ScriptNode* value);
  void GenBinaryOperation(uint32_t op);
  void EmitLine(int line);
  void EmitDebug(uint32_t kind, int line);

  ScriptCodeUnit* U() const noexcept { return scopes_.Unit(); }
  ScriptScope* S() const noexcept { return scopes_.Current(); }

  ScriptLexer lexer_;
  CompileRequest* request_;
  ScriptCompileStrings* strings_;
  ScriptCompileArena* arena_;
  ScriptScopeChain scopes_;
  bool expression_statement_ = false;
  uintptr_t stack_base_ = 0;
  TokenCode current_ = TOKEN_END;
  TokenCode next_ = TOKEN_END;
  // The value and line of the real current token.
  EngineValue value_;
  int line_ = 1;
  bool crossed_break_ = false;
  ScriptControl* function_chain_ = nullptr;
  EngineValue name_length_;
};
