/*
 * Expands opcodes.def into a constant table indexed by opcode value, checks its order at compile
 * time, and answers property and stack-depth queries through one shared lookup.
 */
#include "core/script/interpreter/opcode.h"

namespace {

constexpr uint8_t BUDGET = OPCODE_BUDGET;
constexpr uint8_t THREE_WORD = OPCODE_THREE_WORD;
constexpr uint8_t UNCONDITIONAL = OPCODE_UNCONDITIONAL;
constexpr uint8_t FAR = OPCODE_FAR;
constexpr int8_t CALL_STACK = STACK_BY_OPERAND;
constexpr int8_t NO_STACK = STACK_NONE;

constexpr OpcodeInfo kOpcodes[OPCODE_COUNT] = {
#define OPCODE(code, name, form, stack, flags) {#name, OPERAND_##form, stack, flags},
#define OPCODE_GAP(code) {nullptr, OPERAND_NONE, NO_STACK, 0},
#include "core/script/interpreter/opcodes.def"
#undef OPCODE
#undef OPCODE_GAP
};

// The table is indexed by code, so each row must sit at its own code.
constexpr bool RowsInCodeOrder() {
  int next = 0;
#define OPCODE(code, name, form, stack, flags) if (code != next++) return false;
#define OPCODE_GAP(code) if (code != next++) return false;
#include "core/script/interpreter/opcodes.def"
#undef OPCODE
#undef OPCODE_GAP
  // Catches rows missing at the end, which would otherwise be left as zeroed entries.
  return next == OPCODE_COUNT;
}
static_assert(RowsInCodeOrder());

}  // namespace

const OpcodeInfo* FindOpcodeInfo(unsigned code) noexcept {
  // An opcode byte can reach 255, so the bound is tested before the row is read.
  if (code >= OPCODE_COUNT || kOpcodes[code].name == nullptr) return nullptr;
  return &kOpcodes[code];
}

bool InstructionStackEffect(InstructionWord word, int* effect) noexcept {
  const OpcodeInfo* info = FindOpcodeInfo(InstructionOpcode(word));
  // STACK_NONE is 101 and would otherwise pass as a depth change; a by-operand word with index 2
  // gives -3.
  if (info == nullptr || info->stack == STACK_NONE) return false;
  *effect = info->stack == STACK_BY_OPERAND ? -static_cast<int>(OperandIndex(word)) - 1 : info->stack;
  return true;
}
