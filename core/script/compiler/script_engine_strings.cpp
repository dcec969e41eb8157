/*
 * Turns the compiler's names and text into string values and keeps the cells behind them alive.
 * Interning and string creation both end in Hold, which records the cell in held_, and
 * MarkReferences marks those cells when the heap asks for roots.
 */
#include "core/script/compiler/script_engine_strings.h"

#include "core/base/status/raise.h"
#include "core/script/script_identifier.h"
#include "core/script/script_string.h"

EngineValue ScriptEngineStrings::InternName(std::u16string_view name) {
  return Hold(globals_.identifiers.FindOrIntern(name));
}

EngineValue ScriptEngineStrings::MakeString(std::u16string_view text) {
  return Hold(::MakeString(globals_, text));
}

std::u16string_view ScriptEngineStrings::StringText(const EngineValue& value) {
  ScriptCell* cell = value.AsCell();
  // Both kinds of cell travel under TAG_STRING, so the cell's kind has to pick the reader.
  if (cell->Kind() == CELL_KIND_IDENTIFIER) return static_cast<ScriptIdentifier*>(cell)->Text();
  return ::StringText(static_cast<StringCell*>(cell));
}

EngineValue ScriptEngineStrings::ValueName(uint32_t number) {
  return Hold(globals_.identifiers.ValueName(number));
}

uint32_t ScriptEngineStrings::NextHiddenVariable() {
  uint32_t& counter = globals_.hidden_variable_counter;
  // After 4294967295 the first increment wraps to 0 and the second gives 1.
  if (++counter == 0) ++counter;
  return counter;
}

EngineValue ScriptEngineStrings::Hold(ScriptCell* cell) {
  Status status = held_.Add(cell, cell);
  if (status == STATUS_NO_MEMORY) RaiseNoMemory();
  return EngineValue::Reference(TAG_STRING, cell);
}

void ScriptEngineStrings::MarkReferences(ScriptHeap& heap) {
  held_.ForEach([&heap](void* cell) { heap.Mark(static_cast<ScriptCell*>(cell)); });
}
