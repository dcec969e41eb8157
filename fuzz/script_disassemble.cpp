// Compiles arbitrary text (one UTF-16 unit per byte) into records in the
// engine heap and prints them: a compilation ends with success or a syntax
// error (-4000); the text names every record once; a collection with the
// program held keeps it whole (the same text after it), and one without
// frees every record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/script/compiler/script_compile.h"
#include "core/script/compiler/script_disassembler.h"
#include "core/script/compiler/script_engine_strings.h"
#include "core/script/compiler/script_heap_records.h"
#include "core/script/script_engine_globals.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

size_t CountRecords(ScriptHeap& heap) {
  size_t count = 0;
  heap.ForEachBlock([&count](ScriptCell* cell) {
    if (!cell->IsObject() && cell->Kind() == CELL_KIND_PROGRAM) ++count;
  });
  return count;
}

size_t CountFunctionLines(const ByteString& text) {
  size_t count = 0;
  const std::string_view view(text.CStr(), static_cast<size_t>(text.Length()));
  for (size_t at = 0; (at = view.find("function ", at)) != std::string_view::npos; ++at) {
    if (at == 0 || view[at - 1] == '\n') ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text(data, data + size);
  ScriptEngineGlobals globals;
  Check(globals.Init().IsOk());
  CompileRequest request;
  request.switches.debug_info = size > 0 && (data[0] & 1);
  request.options.optimisation_level = size > 0 && (data[0] & 2) ? 0 : 1;
  const ScriptSourceSegment segment{text.data(), static_cast<uint32_t>(text.size())};
  void* record = nullptr;
  {
    ScriptEngineStrings strings(globals);
    ScriptHeapRecordMaker maker(globals.heap);
    Status status = CompileToRecord(&request, &segment, 1, &strings, &maker, &globals.peephole_scratch, &record);
    Check(status == STATUS_OK || status == STATUS_COMPILE_ERROR);
    if (status != STATUS_OK) return 0;
    globals.heap.Protected().Add(static_cast<ScriptCell*>(record));
  }
  auto* program = static_cast<CompiledFunctionCell*>(record);
  ByteString before;
  Check(DisassembleRecord(program, &before) == STATUS_OK);
  const size_t records = CountRecords(globals.heap);
  Check(CountFunctionLines(before) == records);

  globals.heap.Collect(false);
  Check(CountRecords(globals.heap) == records);
  ByteString after;
  Check(DisassembleRecord(program, &after) == STATUS_OK);
  Check(after.Length() == before.Length() && std::string_view(after.CStr()) == std::string_view(before.CStr()));

  globals.heap.Protected().Remove(program);
  globals.heap.Collect(false);
  Check(CountRecords(globals.heap) == 0);
  return 0;
}
