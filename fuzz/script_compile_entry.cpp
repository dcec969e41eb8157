// Compiles arbitrary text (one UTF-16 unit per byte after the first) given
// in pieces that the first byte cuts, through the compile entry: a syntax
// error answers null with "Syntax error" and no holder; otherwise the kept
// source is the whole text in full pieces of 1024 but the last, every
// instruction has a line the table or a marker gives, and the stack-trace
// text of the program's frame names its line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/status/raise.h"
#include "core/script/compiler/script_compile_entry.h"
#include "core/script/interpreter/script_stack_trace.h"
#include "core/script/script_string.h"
#include "fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

struct OneFrame : CountedFrameWalker {
  FrameLocation frame;
  bool given = false;
  bool Next(FrameLocation* out) override {
    if (given) return false;
    given = true;
    *out = frame;
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::u16string text(data + 1, data + size);
  // Seams every (first byte + 1) units.
  const size_t step = size_t{data[0]} + 1;
  std::vector<ScriptSourceSegment> pieces;
  for (size_t at = 0; at < text.size() || pieces.empty(); at += step) {
    pieces.push_back({text.data() + at, static_cast<uint32_t>(std::min(step, text.size() - at))});
  }
  ScriptEngineGlobals globals;
  Check(globals.Init().IsOk());
  CompileSource source;
  source.globals = &globals;
  source.pieces = pieces.data();
  source.piece_count = static_cast<uint32_t>(pieces.size());
  source.keep_source = true;
  source.kind = u"inline";
  source.script_number = 1;
  source.address = u"about:blank";
  char16_t error[16] = {};
  source.error_buffer = error;
  source.error_capacity = 16;
  Own<ProgramHolder> holder;
  source.result_holder = &holder;
  CompileRequest request;
  CompiledFunctionCell* program = nullptr;
  Check(RecoveryFrame::Run([&] { program = CompileProgram(source, &request); }).IsOk());
  if (program == nullptr) {
    Check(std::u16string_view(error) == u"Syntax error");
    Check(holder == nullptr);
    return 0;
  }
  Check(holder != nullptr && holder->Program() == program);
  Check(program->script_id == 1);
  globals.heap.Collect(false);

  ScriptInfoFields fields;
  Check(ReadScriptInfo(globals, program->source_info, &fields));
  Check(fields.source_length == text.size());
  std::u16string joined;
  for (uint32_t i = 0; i < fields.pieces->count; ++i) {
    std::u16string_view piece = StringText(static_cast<const StringCell*>(fields.pieces->Cells()[i]));
    Check(i + 1 == fields.pieces->count ? piece.size() <= SCRIPT_INFO_PIECE_LENGTH
                                        : piece.size() == SCRIPT_INFO_PIECE_LENGTH);
    joined += piece;
  }
  Check(joined == text);

  OneFrame walker;
  for (uint32_t i = 0; i <= program->code_length; ++i) {
    GetCodeLocation(globals, program, i, &walker.frame);
    Check(walker.frame.line >= -1 && walker.frame.serial == 1 && walker.frame.kind == u"inline");
  }
  StringCell* trace = nullptr;
  Check(RecoveryFrame::Run([&] { trace = BuildStackTrace(globals, &walker); }).IsOk());
  const std::u16string_view trace_text = StringText(trace);
  Check(walker.frame.line < 0 ? trace_text.empty() : trace_text.substr(0, 7) == u"  Line ");
  return 0;
}
