#include "core/script/testing/script_helper_programs.h"

#include <cstring>
#include <string_view>

#include "core/base/status/raise.h"
#include "core/script/compiler/script_compile_entry.h"
#include "core/script/interpreter/opcode.h"
#include "core/script/script_engine_globals.h"

namespace {

// ToPrimitive with the hint (2 number, 1 string, 0 default): valueOf before
// toString except for a string hint; a method that is no function or gives
// an object is passed over. When neither gives a primitive the call of a
// value that is no function throws the TypeError.
constexpr std::u16string_view CONVERT_TEXT =
    u"var r;"
    u"if (hint != 1 && typeof v.valueOf == 'function') {"
    u"  r = v.valueOf(); if (r === null || (typeof r != 'object' && typeof r != 'function')) return r; }"
    u"if (typeof v.toString == 'function') {"
    u"  r = v.toString(); if (r === null || (typeof r != 'object' && typeof r != 'function')) return r; }"
    u"if (hint == 1 && typeof v.valueOf == 'function') {"
    u"  r = v.valueOf(); if (r === null || (typeof r != 'object' && typeof r != 'function')) return r; }"
    u"return (void 0)();";

constexpr uint16_t CALLER_STACK = 6;

// Argument 0 is the function, 1 the this value, 2 the value a setter stores.
CompiledFunctionCell* MakeCaller(ScriptEngineGlobals& globals, bool setter) {
  auto argument = [](uint32_t i) { return MakeInstruction(Opcode::PushInt, i); };
  const uint32_t get = MakeInstruction(Opcode::GetArgument);
  uint32_t words[8];
  uint32_t n = 0;
  words[n++] = argument(1);
  words[n++] = get;
  words[n++] = argument(0);
  words[n++] = get;
  if (setter) {
    words[n++] = argument(2);
    words[n++] = get;
  }
  words[n++] = MakeIndexCountInstruction(Opcode::Call, setter ? 1 : 0, 0);
  words[n++] = MakeInstruction(Opcode::Return);
  CompiledFunctionCell* record = MakeCodeRecord(globals, words, n, nullptr, 0, CALLER_STACK);
  const uint16_t parameters = setter ? 3 : 2;
  record->flags = COMPILED_SLOT_MODE;
  record->parameter_count = parameters;
  record->slot_count = parameters;
  return record;
}

}  // namespace

CompiledFunctionCell* MakeCodeRecord(ScriptEngineGlobals& globals, const uint32_t* words, uint32_t count,
                                     ScriptCell* const* constants, uint32_t constant_count, uint32_t stack_size) {
  CellArrayCell* array = MakeCellArray(globals.heap, constant_count);
  for (uint32_t i = 0; i < constant_count; ++i) array->Cells()[i] = constants[i];
  array->count = constant_count;
  // The array stays reachable through the record once it is set; no
  // collection runs between the two allocations.
  size_t bytes = sizeof(CompiledFunctionCell) + size_t{count} * sizeof(uint32_t);
  auto* record = static_cast<CompiledFunctionCell*>(globals.heap.AllocateCell(bytes, KindBits(CELL_KIND_PROGRAM)));
  std::memset(reinterpret_cast<char*>(record) + sizeof(ScriptCell), 0, bytes - sizeof(ScriptCell));
  record->code = reinterpret_cast<uint32_t*>(record + 1);
  if (count > 0) std::memcpy(record->code, words, size_t{count} * sizeof(uint32_t));
  record->code_length = count;
  record->stack_size = stack_size;
  record->constants = array;
  return record;
}

ScriptHelperPrograms::ScriptHelperPrograms(ScriptEngineGlobals& globals) noexcept
    : RootHolder(globals.heap), globals_(globals) {}

void MakeHelperPrograms(ScriptEngineGlobals& globals, CompiledFunctionCell* out[3]) {
  const std::u16string_view names[] = {u"v", u"hint"};
  ScriptSourceSegment segment{reinterpret_cast<const uni_char*>(CONVERT_TEXT.data()),
                              static_cast<uint32_t>(CONVERT_TEXT.size())};
  CompileSource source;
  source.globals = &globals;
  source.pieces = &segment;
  source.piece_count = 1;
  source.opt_out = true;
  CompileRequest request;
  request.function_body = true;
  request.parameter_names = names;
  request.parameter_count = 2;
  CompiledFunctionCell* convert = CompileProgram(source, &request);
  if (convert == nullptr) RaiseFailure(Status(STATUS_ERROR));
  // Allocation never collects, so the compiled program needs no root while
  // the callers are made.
  CompiledFunctionCell* getter = MakeCaller(globals, false);
  CompiledFunctionCell* setter = MakeCaller(globals, true);
  out[ScriptHelperPrograms::CONVERT] = convert;
  out[ScriptHelperPrograms::GETTER] = getter;
  out[ScriptHelperPrograms::SETTER] = setter;
}

void InstallTestLibraryCode(ScriptEngineGlobals& globals) {
  CompiledFunctionCell* programs[3];
  MakeHelperPrograms(globals, programs);
  for (int i = 0; i < 3; ++i) globals.library_code[ScriptEngineGlobals::FIRST_HELPER_CODE + i] = programs[i];
}

void ScriptHelperPrograms::Build() { MakeHelperPrograms(globals_, programs_); }

void ScriptHelperPrograms::MarkReferences(ScriptHeap& heap) {
  for (CompiledFunctionCell* program : programs_) heap.Mark(program);
}
