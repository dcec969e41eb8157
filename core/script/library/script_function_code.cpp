/*
 * Builds the library's compiled function records from their stored tables and puts them into
 * globals.library_code, where the runtime setup finds them by slot. BuildFromTokens makes one
 * record: it points at the instruction words and walks the token list to fill the constants and
 * parameter names, calling other builders for nested functions. FillLibraryCodes runs the
 * generated builders, then makes the two small functions defined here, and leaves the native ones
 * to the last call.
 */
#include "core/script/library/script_function_code.h"

#include <cstring>
#include <string_view>

#include "core/base/status/raise.h"
#include "core/script/host/script_engine.h"
#include "core/script/interpreter/opcode.h"
#include "core/script/library/script_natives.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_identifier.h"
#include "core/script/script_string.h"

namespace {

[[noreturn]] void RaiseBadList() { RaiseFailure(Status(STATUS_ERROR)); }

// The second word is a pointer to zero-terminated text of the width the token names. Name tokens
// give the interned identifier, string tokens a new string. The caller admits tokens 0 to 3 only,
// so the default case is LIBRARY_TOKEN_STRING16.
ScriptCell* TextConstant(ScriptEngineGlobals& globals, LibraryWord token, LibraryWord text) {
  switch (token) {
    case LIBRARY_TOKEN_NAME: return globals.identifiers.FindOrIntern(std::string_view(reinterpret_cast<const char*>(text)));
    case LIBRARY_TOKEN_NAME16:
      return globals.identifiers.FindOrIntern(std::u16string_view(reinterpret_cast<const char16_t*>(text)));
    case LIBRARY_TOKEN_STRING: return MakeString8(globals, reinterpret_cast<const char*>(text));
    default: return MakeString(globals, reinterpret_cast<const char16_t*>(text));
  }
}

// The two functions made from two words each: Function.prototype itself,
// which answers undefined, and the construct behaviour of the library's
// functions, which throws TypeError 4.
constexpr uint32_t FUNCTION_PROTOTYPE_CODE[2] = {MakeInstruction(Opcode::PushUndefined), MakeInstruction(Opcode::Return)};
constexpr uint32_t CONSTRUCT_CODE[2] = {MakeIndexCountInstruction(Opcode::NewError, 4, 5), MakeInstruction(Opcode::Throw)};
// Sets a slot count of 0 and places no cells, which fits the constant count of 0 its users pass.
constexpr LibraryWord NO_SLOTS[] = {LIBRARY_TOKEN_SLOTS, 0, 0xffff, LIBRARY_TOKEN_END};
// This slot and the next are known to the runtime setup as CODE_EMPTY_FUNCTION and
// CODE_CONSTRUCT_REFUSAL, and must keep the same numbers.
constexpr int FUNCTION_PROTOTYPE_SLOT = 72;
constexpr int CONSTRUCT_SLOT = 73;
constexpr uint32_t ORDINARY_FUNCTION = 5;

}  // namespace

CompiledFunctionCell* ScriptFunctionCode::BuildFromTokens(ScriptEngineGlobals& globals, ScriptCell* name,
                                                          uint32_t flags, uint32_t parameter_count,
                                                          const uint32_t* code, uint32_t code_length,
                                                          uint32_t constant_count, uint32_t stack_slots,
                                                          const LibraryWord* tokens) {
  // Allocation never collects, so the record holds what is made below
  // before anything could look for it.
  auto* record = static_cast<CompiledFunctionCell*>(
      globals.heap.AllocateCell(sizeof(CompiledFunctionCell), KindBits(CELL_KIND_PROGRAM)));
  // Clears everything behind the cell header, which the allocator has already set. Fields that no
  // token mentions, such as parameter_names, stay null.
  std::memset(reinterpret_cast<char*>(record) + sizeof(ScriptCell), 0,
              sizeof(CompiledFunctionCell) - sizeof(ScriptCell));
  // The words are read-only tables of the program; nothing writes code.
  record->code = const_cast<uint32_t*>(code);
  record->code_length = code_length;
  record->stack_size = stack_slots;
  record->name = name;
  // Flags are cut to 16 bits and the trust bits added, so ORDINARY_FUNCTION, 5, is stored as
  // 0x305.
  record->flags = static_cast<uint16_t>((flags & 0xffff) | LIBRARY_RECORD_TRUST);
  record->parameter_count = static_cast<uint16_t>(parameter_count);
  CellArrayCell* constants = MakeCellArray(globals.heap, constant_count);
  constants->count = constant_count;
  record->constants = constants;
  CellArrayCell* names = nullptr;
  uint32_t names_left = 0;
  uint32_t next = 0;
  // Sends a cell to the parameter names while any are owed, otherwise to the next constant. With
  // two parameters, the two cells after LIBRARY_TOKEN_PARAMETER_NAMES become names and the third
  // becomes a constant.
  auto place = [&](ScriptCell* cell) {
    if (names_left > 0) {
      names->Cells()[names->count++] = cell;
      --names_left;
      return;
    }
    // Stops a list with too many constants before it writes past the array; one with too few is
    // caught after the loop.
    if (next >= constant_count) RaiseBadList();
    constants->Cells()[next++] = cell;
  };
  for (const LibraryWord* at = tokens;; ++at) {
    LibraryWord token = *at;
    if (token == LIBRARY_TOKEN_END) break;
    if (token <= LIBRARY_TOKEN_STRING16) {
      // Stepping the pointer here consumes the operand, so the loop does not read it as a token.
      place(TextConstant(globals, token, *++at));
    } else if (token == LIBRARY_TOKEN_EMPTY_STRING) {
      place(MakeString8(globals, ""));
    } else if (token == LIBRARY_TOKEN_FUNCTION) {
      // The operand is the nested function's builder. It runs at once, and its record becomes a
      // constant of this one.
      place(reinterpret_cast<LibraryBuilder>(*++at)(globals));
    } else if (token == LIBRARY_TOKEN_SLOTS) {
      record->slot_count = static_cast<uint16_t>(at[1]);
      record->arguments_slot = static_cast<uint16_t>(at[2]);
      // Skips the two operands; the loop's own step then moves to the next token.
      at += 2;
    } else if (token == LIBRARY_TOKEN_PARAMETER_NAMES) {
      names = MakeCellArray(globals.heap, parameter_count);
      names->count = 0;
      names_left = parameter_count;
      record->parameter_names = names;
    } else if (token >= LIBRARY_TOKEN_FIRST_PREDEFINED &&
               token < LIBRARY_TOKEN_FIRST_PREDEFINED + ScriptEngineGlobals::PREDEFINED_COUNT) {
      // Token 1004, for example, is predefined name 3.
      place(globals.Predefined(static_cast<int>(token - LIBRARY_TOKEN_FIRST_PREDEFINED)));
    } else if (token >= 1000) {
      RaiseBadList();
    }
  }
  // Every constant and parameter name is given.
  if (next != constant_count || names_left != 0) RaiseBadList();
  return record;
}

void ScriptEngine::FillLibraryCodes(ScriptEngineGlobals& globals) {
  for (int slot = 0; slot < SCRIPT_LIBRARY_SLOTS; ++slot) {
    // Slots without a generated builder are left untouched for the steps below.
    if (SCRIPT_LIBRARY_BUILDERS[slot] != nullptr) globals.library_code[slot] = SCRIPT_LIBRARY_BUILDERS[slot](globals);
  }
  globals.library_code[FUNCTION_PROTOTYPE_SLOT] = ScriptFunctionCode::BuildFromTokens(
      globals, nullptr, ORDINARY_FUNCTION, 0, FUNCTION_PROTOTYPE_CODE, 2, 0, 1, NO_SLOTS);
  globals.library_code[CONSTRUCT_SLOT] =
      ScriptFunctionCode::BuildFromTokens(globals, nullptr, ORDINARY_FUNCTION, 0, CONSTRUCT_CODE, 2, 0, 1, NO_SLOTS);
  FillNativeLibraryCodes(globals);
}
