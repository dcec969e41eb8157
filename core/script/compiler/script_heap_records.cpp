/*
 * Builds the heap records that hold compiled functions. Create makes a zeroed record with room for
 * code and line words and keeps it in held_ as a root, and the Set methods then fill it in through
 * the opaque pointer. SetOrigin has to come before the methods that set a name and flags, since it
 * overwrites the flags while they merge into them.
 */
#include "core/script/compiler/script_heap_records.h"

#include <cstring>

#include "core/base/status/raise.h"

namespace {

CompiledFunctionCell* Record(void* record) noexcept { return static_cast<CompiledFunctionCell*>(record); }

// A value that carries no cell, such as undefined, becomes null.
ScriptCell* CellOf(const EngineValue& value) noexcept {
  return value.CarriesReference() ? value.AsCell() : nullptr;
}

void Complete(CompiledFunctionCell* record, const EngineValue& name, uint32_t flags) noexcept {
  record->name = CellOf(name);
  // The option bits set by SetOrigin survive, and the same bits in the argument are masked out, so
  // callers cannot change them here.
  record->flags = static_cast<uint16_t>((record->flags & COMPILED_OPTION_FLAGS) | (flags & ~uint32_t{COMPILED_OPTION_FLAGS}));
}

}  // namespace

ScriptRecordSpace ScriptHeapRecordMaker::Create(uint32_t code_length, uint32_t constant_count, uint32_t stack_size,
                                                uint32_t line_count) {
  // 64-bit sums of 32-bit counts cannot wrap; the heap refuses what passes
  // 32 bits.
  size_t bytes = sizeof(CompiledFunctionCell) + (uint64_t{code_length} + line_count) * sizeof(uint32_t);
  auto* record = static_cast<CompiledFunctionCell*>(heap_.AllocateCell(bytes, KindBits(CELL_KIND_PROGRAM)));
  // Clears only what follows the ScriptCell header, which must stay as AllocateCell made it.
  std::memset(reinterpret_cast<char*>(record) + sizeof(ScriptCell), 0,
              sizeof(CompiledFunctionCell) - sizeof(ScriptCell));
  // Code words start right behind the record and line words follow them: with 10 code words and 3
  // line words, the lines begin at code + 10.
  record->code = reinterpret_cast<uint32_t*>(record + 1);
  record->code_length = code_length;
  record->line_count = line_count;
  record->stack_size = stack_size;
  std::memset(record->code, 0, (size_t{code_length} + line_count) * sizeof(uint32_t));
  // Until the record is held a failure leaves it to the next sweep.
  CellArrayCell* constants = MakeCellArray(heap_, constant_count);
  // Set to the full count at once, because SetConstant writes by index and does not change it.
  constants->count = constant_count;
  record->constants = constants;
  held_.AddOrRaise(record, record);
  return {record, record->code, record->code + code_length};
}

EngineValue ScriptHeapRecordMaker::RecordValue(void* record) {
  return EngineValue::Reference(TAG_CELL, Record(record));
}

void ScriptHeapRecordMaker::SetConstant(void* record, uint32_t index, const EngineValue& value) {
  // The index must be below the constant count given to Create.
  static_cast<CellArrayCell*>(Record(record)->constants)->Cells()[index] = CellOf(value);
}

void ScriptHeapRecordMaker::SetOrigin(void* record, const EngineValue& script_info, uint32_t function_index,
                                      uint32_t script_id, uint32_t option_flags) {
  CompiledFunctionCell* r = Record(record);
  r->source_info = CellOf(script_info);
  r->function_index = function_index;
  r->script_id = script_id;
  r->flags = static_cast<uint16_t>(option_flags & COMPILED_OPTION_FLAGS);
}

void ScriptHeapRecordMaker::SetSlotInfo(void* record, const EngineValue& name, uint32_t flags,
                                        uint32_t parameter_count, uint32_t slot_count, uint32_t arguments_slot) {
  CompiledFunctionCell* r = Record(record);
  Complete(r, name, flags);
  r->parameter_count = static_cast<uint16_t>(parameter_count);
  r->slot_count = static_cast<uint16_t>(slot_count);
  r->arguments_slot = static_cast<uint16_t>(arguments_slot);
}

void ScriptHeapRecordMaker::SetParameterNames(void* record, const EngineValue& name, uint32_t flags,
                                              const EngineValue* names, uint32_t parameter_count) {
  CompiledFunctionCell* r = Record(record);
  // The array is filled before the record is touched, so a failed allocation leaves the record
  // unchanged.
  CellArrayCell* array = MakeCellArray(heap_, parameter_count);
  for (uint32_t i = 0; i < parameter_count; ++i) array->Cells()[i] = CellOf(names[i]);
  array->count = parameter_count;
  Complete(r, name, flags);
  r->parameter_count = static_cast<uint16_t>(parameter_count);
  r->parameter_names = array;
}

void ScriptHeapRecordMaker::SetProgramFlags(void* record, uint32_t flags) {
  // A program has no name; undefined is stored as a null name.
  Complete(Record(record), EngineValue::Undefined(), flags);
}

void ScriptHeapRecordMaker::MarkReferences(ScriptHeap& heap) {
  held_.ForEach([&heap](void* cell) { heap.Mark(static_cast<ScriptCell*>(cell)); });
}
