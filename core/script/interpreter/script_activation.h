// Entering and leaving a script function: where its arguments and locals
// live (a value array, on the call's own stack region or not, or an
// activation object), the scope node that makes them visible, the call
// records a function object keeps of its live activations, and the
// arguments object whose elements follow the parameters.
#pragma once

#include <cstdint>

#include "core/script/interpreter/script_context.h"

inline constexpr uint16_t COMPILED_USES_ARGUMENTS = 0x2;
inline constexpr uint16_t COMPILED_STACK_SLOT_MODE = 0x4;
inline constexpr uint16_t COMPILED_ACTIVATION_OBJECT = 0x10;
inline constexpr uint32_t OBJECT_CLASS_ARGUMENTS = 10;
// A call record's argument count rides in its header's high half, as calls
// take at most 0xffff.
inline constexpr uint32_t ACTIVATION_COUNT_SHIFT = 16;

class ScriptActivation {
 public:
  // After the frame is pushed and the registers set: the arguments are in
  // the slots above the frame base's this slot. Raises -2.
  static void Enter(ScriptContext& context, FunctionObjectCell* function, CompiledFunctionCell* record) {
    constexpr uint16_t mode = COMPILED_SLOT_MODE | COMPILED_STACK_SLOT_MODE | COMPILED_USES_ARGUMENTS;
    if ((record->flags & mode) == (COMPILED_SLOT_MODE | COMPILED_STACK_SLOT_MODE)) {
      EnterStackSlots(context, function, record);
    } else {
      EnterGeneral(context, function, record);
    }
  }
  static void Leave(ScriptContext& context, FunctionObjectCell* function, CompiledFunctionCell* record) {
    context.scope = nullptr;
    // A native routine's own record never entered: it keeps no call record.
    if (function == nullptr || record->native_step != 0) return;
    auto* call = static_cast<ChainedRecordCell*>(function->activation);
    if (call == nullptr) return;
    function->activation = call->words[0];
    ScriptCell* storage = call->words[2];
    if (storage != nullptr && storage->IsObject()) {
      LeaveWithArguments(context, function, record, call);
      return;
    }
    if ((record->flags & COMPILED_STACK_SLOT_MODE) && storage != nullptr && storage->Kind() == CELL_KIND_VALUE_VECTOR) {
      context.ReturnActivation(static_cast<ValueVectorCell*>(storage));
    }
    context.ReturnChained(call);
  }
  // The argument at the position of the current call, undefined past the count.
  static EngineValue Argument(ScriptContext& context, uint32_t index);
  // The arguments object over an activation's storage (its slot node or
  // activation scope node). Raises -2.
  static ScriptObjectCell* MakeArguments(ScriptContext& context, FunctionObjectCell* function, ScriptCell* storage,
                                         uint32_t count, CompiledFunctionCell* record);
  // The newest activation's arguments object, made when it has none yet;
  // null when the function runs nowhere. For reads of a function's "arguments".
  static ScriptObjectCell* MaterializeArguments(ScriptContext& context, FunctionObjectCell* function);

 private:
  // The call record a function keeps of each live activation: the older
  // record, the code and the storage (once made, the arguments object).
  static void RecordActivation(ScriptContext& context, FunctionObjectCell* function, CompiledFunctionCell* record,
                               ScriptCell* storage, uint32_t count) {
    ChainedRecordCell* call = context.TakeChained(function->activation, record, storage);
    call->header = KindBits(CELL_KIND_CHAINED_RECORD) | (call->header & CELL_MARK) |
                   (count << ACTIVATION_COUNT_SHIFT);
    function->activation = call;
    if (record->flags & COMPILED_USES_ARGUMENTS) call->words[2] = MakeArguments(context, function, storage, count, record);
  }
  // Slots on the call's own stack region, no arguments object: the values
  // are where the call left them.
  static void EnterStackSlots(ScriptContext& context, FunctionObjectCell* function, CompiledFunctionCell* record) {
    uint32_t p = record->parameter_count;
    uint32_t n = static_cast<uint32_t>(context.argument_count);
    EngineValue* arguments = context.frame_base + 2;
    uint32_t locals = record->slot_count;
    uint32_t extra = n > p ? n - p : 0;
    uint32_t count = locals + extra;
    ValueVectorCell* node = context.TakeActivation(function->scope);
    // Room was made at the call: the slots follow the this slot. Those
    // above the stack's top start undefined here, and the extra arguments
    // moved past the locals never reach below them, so only the locals
    // under the old top are cleared again.
    const auto filled = static_cast<uint32_t>(context.stack_top - arguments + 1);
    if (filled < count) {
      for (EngineValue* slot = arguments + filled; slot < arguments + count; ++slot)
        slot->SetUndefined();
      context.stack_top = arguments + count - 1;
    }
    if (extra > 0 && locals > p) {
      for (uint32_t i = extra; i-- > 0;) arguments[locals + i] = arguments[p + i];
    }
    const uint32_t cleared_end = filled < locals ? filled : locals;
    for (uint32_t i = n < p ? n : p; i < cleared_end; ++i) arguments[i].SetUndefined();
    node->values = arguments;
    node->count = count;
    context.scope = node;
    RecordActivation(context, function, record, node, n);
  }
  static void EnterGeneral(ScriptContext& context, FunctionObjectCell* function, CompiledFunctionCell* record);
  // Leave's half for a call record that holds its arguments object, already
  // taken off the function's chain.
  static void LeaveWithArguments(ScriptContext& context, FunctionObjectCell* function, CompiledFunctionCell* record,
                                 ChainedRecordCell* call);
};

// Elements of arguments objects: one that holds the alias marker reads and
// writes the activation's parameter (or extra argument) it stands for.
class ScriptArguments {
 public:
  // False when the object has no such element.
  static bool GetIndex(ScriptContext& context, ScriptObjectCell* arguments, uint32_t index, EngineValue* value);
  static void PutIndex(ScriptContext& context, ScriptObjectCell* arguments, uint32_t index, const EngineValue& value);
  // A store at the position with the attributes, through the alias as PutIndex.
  static void SetAt(ScriptContext& context, ScriptObjectCell* arguments, uint32_t index, uint8_t attributes,
                    const EngineValue& value);
  // The element's attributes and its current value (an aliased element
  // read through); false when the object has no such element.
  static bool DescribeIndex(ScriptContext& context, ScriptObjectCell* arguments, uint32_t index, uint8_t* attributes,
                            EngineValue* value);
  // The element at the enumeration position, as DescribeIndex gives it, and
  // its index; false past the last element.
  static bool IndexAt(ScriptContext& context, ScriptObjectCell* arguments, uint32_t position, uint32_t* index,
                      uint8_t* attributes, EngineValue* value);
};
