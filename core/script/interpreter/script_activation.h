// Entering and leaving a script function: where its arguments and locals
// live (a value array, on the call's own stack region or not, or an
// activation object) and the scope node that makes them visible.
#pragma once

#include <cstdint>

#include "core/script/interpreter/script_context.h"

struct FunctionObjectCell;

inline constexpr uint16_t COMPILED_USES_ARGUMENTS = 0x2;
inline constexpr uint16_t COMPILED_STACK_SLOT_MODE = 0x4;
inline constexpr uint16_t COMPILED_ACTIVATION_OBJECT = 0x10;

class ScriptActivation {
 public:
  // After the frame is pushed and the registers set: the arguments are in
  // the slots above the frame base's this slot. Raises -2.
  static void Enter(ScriptContext& context, FunctionObjectCell* function, CompiledFunctionCell* record);
  static void Leave(ScriptContext& context, FunctionObjectCell* function, CompiledFunctionCell* record) noexcept;
  // The argument at the position of the current call, undefined past the count.
  static EngineValue Argument(ScriptContext& context, uint32_t index);
};
