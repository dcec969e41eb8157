// Laying out one function's blocks into a record's instruction array. The
// simple layout keeps every block, in number order, behind a table of holder
// words that the far jumps name; the optimised layout keeps only the blocks
// reachable from the entry, chains each block to the target of its closing
// jump where it can, and turns far jumps into relative ones.
#pragma once

#include <cstdint>

#include "core/script/compiler/script_code_unit.h"

// Where a laid-out function goes: a record with room for its code and line
// table. The engine heap's compiled function records stand behind it.
struct ScriptRecordSpace {
  void* record;
  InstructionWord* code;
  uint32_t* lines;
};

class ScriptRecordMaker {
 public:
  virtual ~ScriptRecordMaker() = default;
  // Every field cleared; raises -2 when the heap is exhausted.
  virtual ScriptRecordSpace Create(uint32_t code_length, uint32_t constant_count, uint32_t stack_size,
                                   uint32_t line_count) = 0;
  // The record as a constant of its enclosing function.
  virtual EngineValue RecordValue(void* record) = 0;
  virtual void SetConstant(void* record, uint32_t index, const EngineValue& value) = 0;
  // The source information object, the function index, the script id and
  // the option bits 0x20, 0x100 and 0x200 of the flag word.
  virtual void SetOrigin(void* record, const EngineValue& script_info, uint32_t function_index, uint32_t script_id,
                         uint32_t option_flags) = 0;
  // The three completions keep the option bits and replace the rest of the
  // flag word.
  virtual void SetSlotInfo(void* record, const EngineValue& name, uint32_t flags, uint32_t parameter_count,
                           uint32_t slot_count, uint32_t arguments_slot) = 0;
  virtual void SetParameterNames(void* record, const EngineValue& name, uint32_t flags, const EngineValue* names,
                                 uint32_t parameter_count) = 0;
  virtual void SetProgramFlags(void* record, uint32_t flags) = 0;
};

struct ScriptScope;
class ScriptPeepholeScratch;

class ScriptCompiler {
 public:
  // The optimisation pass over a whole compilation, after parsing and before
  // records are built: every function below the top level is optimised as
  // its level asks and slot-mode functions get their slot instructions.
  static void Optimise(ScriptScope* top, ScriptPeepholeScratch* scratch);
  static void OptimiseFunction(ScriptScope* scope, ScriptPeepholeScratch* scratch);
  // Drops empty chunks and clears the visit marks of every function.
  static void Tidy(ScriptScope* top);
  static void ThreadJumps(ScriptCodeBuffer* buffer);
  static void PeepholeBlocks(ScriptCodeBuffer* buffer, ScriptCompileStrings* strings, ScriptPeepholeScratch* scratch);

  // Rewrites the name instructions of a slot-mode function into slot
  // instructions where the names resolve at compile time.
  static void UseSlots(ScriptScope* scope);

  // Optimised for a nested function of a level above 0, else simple.
  static ScriptRecordSpace Layout(ScriptCodeBuffer* buffer, ScriptRecordMaker* maker, bool nested,
                                  int optimisation_level, bool debug_info);
  static ScriptRecordSpace LayoutSimple(ScriptCodeBuffer* buffer, ScriptRecordMaker* maker);
  static ScriptRecordSpace LayoutOptimised(ScriptCodeBuffer* buffer, ScriptRecordMaker* maker, bool debug_info);
  // Marks the blocks reachable from the entry, gives each its entry depth,
  // clears their EnsureStack placeholders; answers the first visited block
  // (the entry) and the stack size of the function.
  static ScriptCodeBlock* OrderBlocks(ScriptCodeBuffer* buffer, uint32_t* stack_size);

  // The finished record of a scope and, in its constants, of every function
  // nested in it.
  static void* BuildProgram(ScriptScope* top, CompileRequest* request, ScriptRecordMaker* maker);
  static void* BuildFunction(ScriptScope* scope, CompileRequest* request, ScriptRecordMaker* maker);
  static void* BuildRecord(ScriptScope* scope, CompileRequest* request, ScriptRecordMaker* maker);
};
