// The generation state of one function. Instructions are appended to basic
// blocks, stored as chained chunks of 50 words in the compile arena; a label
// is a block number, and a far jump names its target block (its operand is
// the block number minus 1) until the layout resolves it. Every transfer of
// control ends a block, so a block ends with one unconditional transfer,
// optionally after one conditional transfer. Constants go to a pool shared
// by content for strings.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/script/compiler/script_compile_arena.h"
#include "core/script/compiler/script_compile_request.h"
#include "core/script/compiler/script_lexer.h"
#include "core/script/compiler/script_radix_table.h"
#include "core/script/interpreter/engine_value.h"
#include "core/script/interpreter/opcode.h"

inline constexpr uint32_t CODE_CHUNK_WORDS = 50;
inline constexpr uint32_t MAX_CONSTANT_INDEX = 0xffffff;
inline constexpr uint32_t MAX_CALL_ARGUMENTS = 0xffff;
// Past this many constants no constant is looked up again.
inline constexpr uint32_t CONSTANT_SHARING_LIMIT = 300;
// The debug event that marks the start of a statement's line.
inline constexpr uint32_t DEBUG_EVENT_LINE = 4;
inline constexpr uint32_t MAX_DEBUG_POSITION = 0x1fffff;

struct ScriptCodeChunk {
  ScriptCodeChunk* next;
  uint32_t used;
  InstructionWord words[CODE_CHUNK_WORDS];
};

struct ScriptCodeBlock {
  ScriptCodeChunk* first;
  ScriptCodeChunk* last;
  bool visited;
  int32_t net_change;
  int32_t deepest;
  int32_t entry_depth;
  ScriptCodeBlock* next_visited;
  uint32_t start;  // word index in the laid-out code
  bool emitted;
};

enum class ConstantKind : uint8_t {
  VALUE,
  REGEXP_TEXT,  // never shared, even with an equal text
  RESERVED,     // holds a nested function's record once records are built
};

struct ScriptConstant {
  EngineValue value;
  ConstantKind kind;
};

// The engine's names and strings as the compiler sees them: the pool
// compares strings by content, and hidden variables are named by number.
class ScriptCompileStrings : public LexerHost {
 public:
  virtual std::u16string_view StringText(const EngineValue& value) = 0;
  // The interned name of a hidden variable; raises -2 when memory runs out.
  virtual EngineValue ValueName(uint32_t number) = 0;
  // The next value of the engine-wide counter of hidden variables.
  virtual uint32_t NextHiddenVariable() = 0;
};

class ScriptCodeBuffer {
 public:
  explicit ScriptCodeBuffer(ScriptCompileArena* arena) noexcept : arena_(arena) {}

  ScriptCompileArena* Arena() const noexcept { return arena_; }
  uint32_t BlockCount() const noexcept { return blocks_.Count(); }
  ScriptCodeBlock* Block(uint32_t number) const noexcept { return blocks_.At(number); }
  uint32_t ConstantCount() const noexcept { return constants_.Count(); }
  ScriptConstant& Constant(uint32_t index) const noexcept { return constants_.At(index); }
  ScriptConstant& AddConstant() { return constants_.Append(arena_); }

  // Reserves the next block number.
  uint32_t NewLabel();
  // Starts the label's block with its EnsureStack placeholder.
  void BeginBlock(uint32_t label);
  // What follows is in no block and is discarded until the next label.
  void CloseBlock() noexcept { current_ = nullptr; }
  bool Discarding() const noexcept { return current_ == nullptr; }

  void Append(InstructionWord word);
  // The three words of PushDouble, kept within one chunk.
  void AppendThree(InstructionWord word, InstructionWord second, InstructionWord third);
  // The opcode of the last word written, 0xff when the block has just begun.
  unsigned LastOpcode() const noexcept { return last_opcode_; }

  uint32_t LastLine() const noexcept { return last_line_; }
  void SetLastLine(uint32_t line) noexcept { last_line_ = line; }

  // Drops empty chunks from every block and clears the visiting marks.
  void Tidy() noexcept;
  // For each block: its deepest point and net change, written into its
  // EnsureStack placeholder and record.
  void ComputeBlockDepths() noexcept;

 private:
  void Reserve(uint32_t words);

  ScriptCompileArena* arena_;
  ScriptRadixTable<ScriptCodeBlock*> blocks_;
  ScriptRadixTable<ScriptConstant> constants_;
  ScriptCodeBlock* current_ = nullptr;
  unsigned last_opcode_ = 0xff;
  uint32_t last_line_ = 0;
};

class ScriptCodeUnit {
 public:
  // The arena holds the buffer's blocks and constants; the unit's own
  // expression arena is freed with the unit.
  ScriptCodeUnit(ScriptCompileArena* arena, CompileRequest* request, ScriptCompileStrings* strings) noexcept;
  ScriptCodeUnit(const ScriptCodeUnit&) = delete;
  ScriptCodeUnit& operator=(const ScriptCodeUnit&) = delete;

  // Makes the buffer and opens the entry block, number 0.
  void CreateBuffer();
  ScriptCodeBuffer* Buffer() noexcept { return &buffer_; }
  ScriptCompileArena* ExpressionArena() noexcept { return &expressions_; }
  CompileRequest* Request() const noexcept { return request_; }
  ScriptCompileStrings* Strings() const noexcept { return strings_; }

  uint32_t NewLabel() { return buffer_.NewLabel(); }
  void PlaceLabel(uint32_t label);
  void EndBlock() noexcept { buffer_.CloseBlock(); }

  // The pool index of the value, added when no entry may be shared.
  uint32_t ConstantIndex(const EngineValue& value, ConstantKind kind = ConstantKind::VALUE);
  // An empty entry that nothing shares.
  uint32_t ReserveConstant();

  void EmitValue(const EngineValue& value);
  void EmitBoolean(bool value);
  void EmitGetName(uint32_t hops, const EngineValue& name);
  void EmitPutName(uint32_t hops, const EngineValue& name);
  void EmitFindNameBase(uint32_t hops, const EngineValue& name);
  void EmitGetNameWithThis(uint32_t hops, const EngineValue& name);
  void EmitGetNameOrUndefined(uint32_t hops, const EngineValue& name);
  void EmitDeleteName(uint32_t hops, const EngineValue& name);
  void EmitDeclareVar(bool attribute, uint32_t hops, const EngineValue& name);
  void EmitGetProperty(const EngineValue& name);
  void EmitPutProperty(const EngineValue& name);
  void EmitCall(uint32_t argument_count, uint32_t kind);
  void EmitDebugEvent(uint32_t kind, uint32_t position);
  void RecordLine(uint32_t line);
  void EmitJump(uint32_t label);
  void EmitJumpIfFalse(uint32_t label);
  void EmitJumpIfTrue(uint32_t label);
  void EmitCallFinally(uint32_t label);
  void EmitEnterTry(uint32_t label);
  void EmitThrow();
  void EmitReturnFromFinally();
  void EmitReturn();
  // Any other instruction of one word.
  void Emit(Opcode op, uint32_t operand = 0) { buffer_.Append(MakeInstruction(op, operand)); }

  bool UsesDynamicNames() const noexcept { return uses_dynamic_names_; }
  bool UsesHiddenVariables() const noexcept { return uses_hidden_variables_; }
  void SetUsesHiddenVariables() noexcept { uses_hidden_variables_ = true; }

  // The completion variable and the two labels the function code uses.
  uint32_t completion_variable = 0;
  uint32_t declarations_label = 0;
  uint32_t body_label = 0;

 private:
  void EmitName(Opcode op, Opcode dynamic, uint32_t hops, const EngineValue& name);
  void EmitFar(Opcode op, uint32_t label);
  void EmitConditional(Opcode op, uint32_t label);
  bool SameConstant(const ScriptConstant& entry, const EngineValue& value);
  uint32_t Hash(const EngineValue& value);
  void BuildHashIndex(uint32_t bucket_count);
  void EnterHashIndex(uint32_t index);
  [[noreturn]] void LimitError();

  bool uses_hidden_variables_ = false;
  bool uses_dynamic_names_ = false;
  ScriptCompileArena expressions_;
  ScriptCodeBuffer buffer_;
  CompileRequest* request_;
  ScriptCompileStrings* strings_;
  uint32_t* hash_index_ = nullptr;
  uint32_t hash_size_ = 0;
};
