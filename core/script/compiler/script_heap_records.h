// Compiled function records in the engine heap: the fixed part, then the
// code words, then the line table, with the constants in an engine array.
// A collection may run while a compilation is suspended between steps, so
// every record made stays a root until this maker goes; the program record
// is then the caller's to hold, and the nested records hang from its
// constants.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_hash_table.h"
#include "core/script/compiler/script_code_layout.h"
#include "core/script/script_heap.h"

class ScriptHeapRecordMaker final : public ScriptRecordMaker, private RootHolder {
 public:
  explicit ScriptHeapRecordMaker(ScriptHeap& heap) noexcept : RootHolder(heap), heap_(heap) {}

  // Raises -2 when the heap is exhausted and -4003 for a record past 32 bits.
  ScriptRecordSpace Create(uint32_t code_length, uint32_t constant_count, uint32_t stack_size,
                           uint32_t line_count) override;
  EngineValue RecordValue(void* record) override;
  // Constants are cells; a value that carries none leaves its entry clear.
  void SetConstant(void* record, uint32_t index, const EngineValue& value) override;
  void SetOrigin(void* record, const EngineValue& script_info, uint32_t function_index, uint32_t script_id,
                 uint32_t option_flags) override;
  void SetSlotInfo(void* record, const EngineValue& name, uint32_t flags, uint32_t parameter_count,
                   uint32_t slot_count, uint32_t arguments_slot) override;
  void SetParameterNames(void* record, const EngineValue& name, uint32_t flags, const EngineValue* names,
                         uint32_t parameter_count) override;
  void SetProgramFlags(void* record, uint32_t flags) override;

  int32_t HeldCount() const noexcept { return held_.GetCount(); }

 private:
  void MarkReferences(ScriptHeap& heap) override;

  ScriptHeap& heap_;
  PtrHashTable held_;
};

// The flag bits the compile options give, which the completions keep.
inline constexpr uint16_t COMPILED_OPTION_FLAGS = 0x320;

inline CompiledFunctionCell* AsCompiledFunction(const EngineValue& value) noexcept {
  return static_cast<CompiledFunctionCell*>(value.AsCell());
}
