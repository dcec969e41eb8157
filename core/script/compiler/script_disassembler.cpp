/*
 * Writes compiled records and bare instruction words as readable text. AppendRecord walks one
 * record from header to code and then recurses into the function records among its constants.
 * AppendInstructionText renders one instruction and answers how many words it took, which is what
 * moves both code loops forward. The helpers raise when an append fails, and DisassembleRecord
 * turns that into a Status.
 */
#include "core/script/compiler/script_disassembler.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/base/status/raise.h"
#include "core/script/compiler/script_heap_records.h"
#include "core/script/script_identifier.h"
#include "core/script/script_number.h"
#include "core/script/script_string.h"

namespace {

void Append(ByteString* out, std::string_view text) { out->AppendOrRaise(text.data(), static_cast<int>(text.size())); }

// The expanded text must fit in 63 characters, because snprintf answers the full length even when
// it cuts the text. Callers therefore pass only numbers here and send names through Append or
// AppendQuoted.
template <class... Args>
void AppendPrinted(ByteString* out, const char* format, Args... args) {
  char text[64];
  int length = snprintf(text, sizeof text, format, args...);
  Append(out, std::string_view(text, static_cast<size_t>(length)));
}

// The double a PushDouble and its payload words carry: the high word's top
// 24 bits, then 8, 12 and 20 bits from the payload words' top bits.
double PushDoubleValue(const InstructionWord* words) noexcept {
  // For 0.1, with bits 0x3FB999999999999A, the first word supplies 0x3FB999, the second 0x99 and
  // 0x999, and the third 0x9999A. The low 8 bits of the first word and the low 12 of the others
  // are not part of the number.
  uint64_t high = (words[0] & 0xffffff00u) | (words[1] >> 24);
  uint64_t low = (((words[1] >> 12) & 0xfffu) << 20) | (words[2] >> 12);
  uint64_t bits = (high << 32) | low;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void AppendQuoted(ByteString* out, std::u16string_view text) {
  out->AppendCharOrRaise('"');
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      out->AppendCharOrRaise('\\');
      out->AppendCharOrRaise(static_cast<char>(c));
    } else if (c >= 0x20 && c < 0x7f) {
      out->AppendCharOrRaise(static_cast<char>(c));
    } else {
      AppendPrinted(out, "\\u%04X", static_cast<unsigned>(c));
    }
  }
  out->AppendCharOrRaise('"');
}

// A name must be null, an identifier or a string cell, since whatever is not an identifier is read
// as a StringCell.
void AppendName(ByteString* out, const ScriptCell* name) {
  if (name == nullptr) {
    Append(out, "(anonymous)");
  } else if (name->Kind() == CELL_KIND_IDENTIFIER) {
    AppendQuoted(out, static_cast<const ScriptIdentifier*>(name)->Text());
  } else {
    AppendQuoted(out, StringText(static_cast<const StringCell*>(name)));
  }
}

void AppendConstant(ByteString* out, const ScriptCell* cell) {
  if (cell == nullptr) {
    Append(out, "none");
    return;
  }
  switch (cell->Kind()) {
    case CELL_KIND_IDENTIFIER:
      Append(out, "name ");
      AppendQuoted(out, static_cast<const ScriptIdentifier*>(cell)->Text());
      break;
    case CELL_KIND_STRING:
      Append(out, "string ");
      AppendQuoted(out, StringText(static_cast<const StringCell*>(cell)));
      break;
    // Only the index is written here; AppendRecord prints the body after the record that holds it.
    case CELL_KIND_PROGRAM:
      AppendPrinted(out, "function %u", static_cast<unsigned>(static_cast<const CompiledFunctionCell*>(cell)->function_index));
      break;
    default:
      AppendPrinted(out, "cell of kind %u", static_cast<unsigned>(cell->Kind()));
      break;
  }
}

const CellArrayCell* Array(const ScriptCell* cell) noexcept { return static_cast<const CellArrayCell*>(cell); }

void AppendRecord(ByteString* out, const CompiledFunctionCell* record) {
  AppendPrinted(out, "function %u ", static_cast<unsigned>(record->function_index));
  AppendName(out, record->name);
  AppendPrinted(out, "\n  flags 0x%X parameters %u", static_cast<unsigned>(record->flags),
                static_cast<unsigned>(record->parameter_count));
  if (record->flags & COMPILED_SLOT_MODE) {
    AppendPrinted(out, " slots %u", static_cast<unsigned>(record->slot_count));
    if (record->arguments_slot == 0xffff) {
      Append(out, " arguments none");
    } else {
      AppendPrinted(out, " arguments %u", static_cast<unsigned>(record->arguments_slot));
    }
  }
  AppendPrinted(out, " stack %u script %u\n", static_cast<unsigned>(record->stack_size),
                static_cast<unsigned>(record->script_id));
  if (!(record->flags & COMPILED_SLOT_MODE) && record->parameter_names != nullptr) {
    const CellArrayCell* names = Array(record->parameter_names);
    for (uint32_t i = 0; i < names->count; ++i) {
      Append(out, i == 0 ? "  parameter names " : ", ");
      AppendName(out, names->Cells()[i]);
    }
    if (names->count != 0) Append(out, "\n");
  }
  const CellArrayCell* constants = Array(record->constants);
  uint32_t constant_count = constants ? constants->count : 0;
  AppendPrinted(out, "  constants %u\n", static_cast<unsigned>(constant_count));
  for (uint32_t i = 0; i < constant_count; ++i) {
    AppendPrinted(out, "    %u ", static_cast<unsigned>(i));
    AppendConstant(out, constants->Cells()[i]);
    Append(out, "\n");
  }
  const uint32_t* lines = record->code + record->code_length;
  AppendPrinted(out, "  lines %u\n", static_cast<unsigned>(record->line_count));
  for (uint32_t i = 0; i < record->line_count; ++i) {
    AppendPrinted(out, "    word %u line %u\n", static_cast<unsigned>(lines[i] >> 16),
                  static_cast<unsigned>(lines[i] & 0xffff));
  }
  AppendPrinted(out, "  code %u\n", static_cast<unsigned>(record->code_length));
  for (uint32_t at = 0; at < record->code_length;) {
    AppendPrinted(out, "    %u ", static_cast<unsigned>(at));
    const InstructionWord word = record->code[at];
    size_t used = AppendInstructionText(out, record->code + at, record->code_length - at);
    const OpcodeInfo* info = FindOpcodeInfo(InstructionOpcode(word));
    // Distances count from the word after the instruction: at word 10, a one-word forward jump of
    // 4 goes to 15 and a backward one of 4 to 7. The backward target is worked out signed, so a
    // distance larger than the position prints as negative instead of wrapping.
    if (info != nullptr && info->form == OPERAND_FORWARD) {
      AppendPrinted(out, " (to %u)", static_cast<unsigned>(at + used + UnsignedOperand(word)));
    } else if (info != nullptr && info->form == OPERAND_BACKWARD) {
      AppendPrinted(out, " (to %d)", static_cast<int>(at + used) - static_cast<int>(UnsignedOperand(word)));
    }
    Append(out, "\n");
    at += static_cast<uint32_t>(used);
  }
  // A second pass over the constants, so that a nested listing does not break into this one; the
  // recursion goes as deep as the functions nest.
  for (uint32_t i = 0; i < constant_count; ++i) {
    const ScriptCell* cell = constants->Cells()[i];
    if (cell != nullptr && cell->Kind() == CELL_KIND_PROGRAM) {
      AppendRecord(out, static_cast<const CompiledFunctionCell*>(cell));
    }
  }
}

}  // namespace

// Needs at least one word to read. The answer is never 0, so callers that advance by it reach the
// end.
size_t AppendInstructionText(ByteString* out, const InstructionWord* words, size_t remaining) {
  InstructionWord word = words[0];
  const OpcodeInfo* info = FindOpcodeInfo(InstructionOpcode(word));
  if (info == nullptr) {
    AppendPrinted(out, "?%u", static_cast<unsigned>(word));
    return 1;
  }
  Append(out, info->name);
  // With fewer than three words left the payload is not touched; the instruction falls through to
  // its operand form and counts as one word.
  if ((info->flags & OPCODE_THREE_WORD) != 0 && remaining >= 3) {
    char number[SCRIPT_NUMBER_BUFFER_SIZE];
    Append(out, " ");
    Append(out, ScriptNumberToString(number, PushDoubleValue(words)));
    return 3;
  }
  switch (info->form) {
    case OPERAND_NONE:
      // An operand on an opcode that takes none still shows when it is not zero.
      if (UnsignedOperand(word) != 0) AppendPrinted(out, " %u", static_cast<unsigned>(UnsignedOperand(word)));
      break;
    case OPERAND_SIGNED:
      AppendPrinted(out, " %d", static_cast<int>(SignedOperand(word)));
      break;
    case OPERAND_INDEX_COUNT:
      AppendPrinted(out, " %u", static_cast<unsigned>(OperandIndex(word)));
      // Index 3 with count 2 reads "3:2"; a zero count leaves just "3".
      if (OperandCount(word) != 0) AppendPrinted(out, ":%u", static_cast<unsigned>(OperandCount(word)));
      break;
    case OPERAND_HIGH_INDEX:
      AppendPrinted(out, " %u", static_cast<unsigned>(HighIndexOperand(word)));
      break;
    case OPERAND_POSITION_KIND:
      AppendPrinted(out, " %u@%u", static_cast<unsigned>(PositionOperand(word)),
                    static_cast<unsigned>(EventKindOperand(word)));
      break;
    // Jump distances land here and print raw; AppendRecord, which knows the position, adds the
    // target.
    default:
      AppendPrinted(out, " %u", static_cast<unsigned>(UnsignedOperand(word)));
      break;
  }
  return 1;
}

void AppendCodeText(ByteString* out, const InstructionWord* words, size_t count) {
  for (size_t at = 0; at < count;) {
    if (at != 0) Append(out, "; ");
    at += AppendInstructionText(out, words + at, count - at);
  }
}

// Nothing here takes back text appended before a failure, so the output may end in a partial
// listing.
Status DisassembleRecord(const CompiledFunctionCell* record, ByteString* out) {
  return RecoveryFrame::Run([&] { AppendRecord(out, record); });
}
