// Compiled records as text: each instruction word as its opcode's name and
// operand, and each record with its flags, counts, constants, line table
// and code, nested records after the record that holds them.
#pragma once

#include <cstddef>

#include "core/base/status/status.h"
#include "core/base/strings/byte_string.h"
#include "core/script/interpreter/opcode.h"
#include "core/script/script_cell.h"

// The word at `words` (with its two payload words for a PushDouble that has
// them) as "Name operand"; answers the words read. Raises -2.
size_t AppendInstructionText(ByteString* out, const InstructionWord* words, size_t remaining);
// Every word of the code, "; " between instructions. Raises -2.
void AppendCodeText(ByteString* out, const InstructionWord* words, size_t count);
// The record and every record its constants hold, a line per item.
Status DisassembleRecord(const CompiledFunctionCell* record, ByteString* out);
