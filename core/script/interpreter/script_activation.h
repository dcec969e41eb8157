// Entering and leaving a script function: where its arguments and locals
// live (a value array, on the call's own stack region or not, or an
// activation object), the scope node that makes them visible, the call
// records a function object keeps of its live activations, and the
// arguments object whose elements follow the parameters.
#pragma once

#include <cstdint>

#include "core/script/interpreter/script_context.h"

struct FunctionObjectCell;

inline constexpr uint16_t COMPILED_USES_ARGUMENTS = 0x2;
inline constexpr uint16_t COMPILED_STACK_SLOT_MODE = 0x4;
inline constexpr uint16_t COMPILED_ACTIVATION_OBJECT = 0x10;
inline constexpr uint32_t OBJECT_CLASS_ARGUMENTS = 10;

class ScriptActivation {
 public:
  // After the frame is pushed and the registers set: the arguments are in
  // the slots above the frame base's this slot. Raises -2.
  static void Enter(ScriptContext& context, FunctionObjectCell* function, CompiledFunctionCell* record);
  static void Leave(ScriptContext& context, FunctionObjectCell* function, CompiledFunctionCell* record);
  // The argument at the position of the current call, undefined past the count.
  static EngineValue Argument(ScriptContext& context, uint32_t index);
  // The arguments object over an activation's storage (its slot node or
  // activation scope node). Raises -2.
  static ScriptObjectCell* MakeArguments(ScriptContext& context, FunctionObjectCell* function, ScriptCell* storage,
                                         uint32_t count, CompiledFunctionCell* record);
  // The newest activation's arguments object, made when it has none yet;
  // null when the function runs nowhere. For reads of a function's "arguments".
  static ScriptObjectCell* MaterializeArguments(ScriptContext& context, FunctionObjectCell* function);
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
