// Opcode: the instruction set of compiled script. An instruction word holds
// the opcode in bits 0-7 and a 24-bit operand in bits 8-31, read in the form
// its opcode gives. The table of opcode properties is the one the code
// generator sums stack depths with and the disassembler names words by.
#pragma once

#include <cstdint>

enum class Opcode : uint8_t {
#define OPCODE(code, name, form, stack, flags) name = code,
#define OPCODE_GAP(code)
#include "core/script/interpreter/opcodes.def"
#undef OPCODE
#undef OPCODE_GAP
};

inline constexpr int OPCODE_COUNT = 207;

enum OperandForm : uint8_t {
  OPERAND_NONE,
  OPERAND_UNSIGNED,
  OPERAND_SIGNED,
  OPERAND_FORWARD,   // words after the next instruction
  OPERAND_BACKWARD,  // words before the next instruction
  OPERAND_HOLDER,    // word index of a holder word that names the target
  OPERAND_INDEX_COUNT,
  OPERAND_HIGH_INDEX,
  OPERAND_POSITION_KIND,
};

inline constexpr uint8_t OPCODE_BUDGET = 0x01;         // takes one unit of the time-slice budget
inline constexpr uint8_t OPCODE_THREE_WORD = 0x02;     // two payload words follow
inline constexpr uint8_t OPCODE_UNCONDITIONAL = 0x04;  // control never falls through
inline constexpr uint8_t OPCODE_FAR = 0x08;            // the operand names a holder word

// The stack column of an opcode whose effect depends on its operand (Call)
// and of one that has no entry (the native protocol's words).
inline constexpr int8_t STACK_BY_OPERAND = 100;
inline constexpr int8_t STACK_NONE = 101;

struct OpcodeInfo {
  const char* name;  // null for a value that is no instruction
  OperandForm form;
  int8_t stack;
  uint8_t flags;
};

// The properties of an opcode value; null beyond 206 and for the values that
// are no instruction.
const OpcodeInfo* FindOpcodeInfo(unsigned code) noexcept;

using InstructionWord = uint32_t;

inline constexpr int32_t OPERAND_MIN = -0x800000;
inline constexpr int32_t OPERAND_MAX = 0x7fffff;

constexpr InstructionWord MakeInstruction(Opcode op, uint32_t operand = 0) noexcept {
  return static_cast<uint32_t>(op) | (operand << 8);
}
constexpr InstructionWord MakeSignedInstruction(Opcode op, int32_t operand) noexcept {
  return static_cast<uint32_t>(op) | (static_cast<uint32_t>(operand) << 8);
}
constexpr InstructionWord MakeIndexCountInstruction(Opcode op, uint32_t index, uint32_t count) noexcept {
  return static_cast<uint32_t>(op) | ((index & 0xffff) << 8) | ((count & 0xff) << 24);
}

constexpr unsigned InstructionOpcode(InstructionWord word) noexcept { return word & 0xff; }
constexpr uint32_t UnsignedOperand(InstructionWord word) noexcept { return word >> 8; }
constexpr int32_t SignedOperand(InstructionWord word) noexcept {
  return static_cast<int32_t>(word) >> 8;
}
constexpr uint32_t OperandIndex(InstructionWord word) noexcept { return (word >> 8) & 0xffff; }
constexpr uint32_t OperandCount(InstructionWord word) noexcept { return word >> 24; }
constexpr uint32_t HighIndexOperand(InstructionWord word) noexcept { return word >> 16; }
constexpr uint32_t PositionOperand(InstructionWord word) noexcept { return (word >> 8) & 0x1fffff; }
constexpr uint32_t EventKindOperand(InstructionWord word) noexcept { return word >> 29; }

// Net change of the evaluation-stack depth by one word: Call removes its
// argument count plus one. False for a word without an entry.
[[nodiscard]] bool InstructionStackEffect(InstructionWord word, int* effect) noexcept;
