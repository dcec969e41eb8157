#include "core/script/interpreter/script_activation.h"

#include "core/script/interpreter/script_interpreter.h"
#include "core/script/script_engine_globals.h"

namespace {

ValueVectorCell* MakeSlotNode(ScriptHeap& heap, uint32_t count, bool inline_values) {
  size_t bytes = sizeof(ValueVectorCell) + (inline_values ? size_t{count} * sizeof(EngineValue) : 0);
  auto* node = static_cast<ValueVectorCell*>(heap.AllocateCell(bytes, KindBits(CELL_KIND_VALUE_VECTOR)));
  node->link = nullptr;
  node->count = count;
  node->values = inline_values ? node->InlineValues() : nullptr;
  for (uint32_t i = 0; inline_values && i < count; ++i) new (&node->values[i]) EngineValue();
  return node;
}

ScriptIdentifier* ParameterName(const CompiledFunctionCell* record, uint32_t i) {
  const auto* names = static_cast<const CellArrayCell*>(record->parameter_names);
  if (names == nullptr || i >= names->count) return nullptr;
  return static_cast<ScriptIdentifier*>(names->Cells()[i]);
}

}  // namespace

void ScriptActivation::Enter(ScriptContext& c, FunctionObjectCell* function, CompiledFunctionCell* record) {
  uint32_t p = record->parameter_count;
  uint32_t n = static_cast<uint32_t>(c.argument_count);
  EngineValue* arguments = c.frame_base + 2;
  if (record->flags & COMPILED_SLOT_MODE) {
    uint32_t locals = record->slot_count;
    uint32_t extra = n > p ? n - p : 0;
    uint32_t count = locals + extra;
    ValueVectorCell* node;
    if (record->flags & COMPILED_STACK_SLOT_MODE) {
      node = MakeSlotNode(c.globals.heap, count, false);
      // Room was made at the call: the slots follow the this slot.
      while (static_cast<uint32_t>(c.stack_top - arguments + 1) < count) *++c.stack_top = EngineValue::Undefined();
      if (extra > 0 && locals > p) {
        for (uint32_t i = extra; i-- > 0;) arguments[locals + i] = arguments[p + i];
      }
      for (uint32_t i = n < p ? n : p; i < locals; ++i) arguments[i].SetUndefined();
      node->values = arguments;
    } else {
      node = MakeSlotNode(c.globals.heap, count, true);
      for (uint32_t i = 0; i < (n < p ? n : p); ++i) node->values[i] = arguments[i];
      for (uint32_t i = 0; i < extra; ++i) node->values[locals + i] = arguments[p + i];
    }
    node->link = function->scope;
    c.scope = node;
    return;
  }
  if (record->native_step != 0) return;
  ScriptObjectCell* object = c.objects.MakeObject(c, nullptr, OBJECT_CLASS_OBJECT);
  auto* node = static_cast<ScopeNodeCell*>(
      c.globals.heap.AllocateCell(sizeof(ScopeNodeCell), KindBits(CELL_KIND_SCOPE_NODE) | CELL_OWNER_BIT));
  node->next = function->scope;
  node->object = object;
  for (uint32_t i = 0; i < p; ++i) {
    ScriptIdentifier* name = ParameterName(record, i);
    if (name != nullptr) {
      c.objects.DefineNamed(c, object, name, i < n ? arguments[i] : EngineValue::Undefined(), PROPERTY_DONT_DELETE);
    }
  }
  c.scope = node;
  if (record->flags & COMPILED_ACTIVATION_OBJECT) c.activation = object;
}

void ScriptActivation::Leave(ScriptContext& c, FunctionObjectCell*, CompiledFunctionCell*) noexcept {
  c.scope = nullptr;
}

EngineValue ScriptActivation::Argument(ScriptContext& c, uint32_t index) {
  if (index >= static_cast<uint32_t>(c.argument_count)) return EngineValue::Undefined();
  CompiledFunctionCell* record = c.function;
  uint32_t p = record->parameter_count;
  if ((record->flags & COMPILED_SLOT_MODE) && c.scope != nullptr && c.scope->Kind() == CELL_KIND_VALUE_VECTOR) {
    auto* node = static_cast<ValueVectorCell*>(c.scope);
    uint32_t slot = index < p ? index : record->slot_count + (index - p);
    return slot < node->count ? node->values[slot] : EngineValue::Undefined();
  }
  return c.frame_base[2 + index];
}
