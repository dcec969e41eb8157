/*
 * Drives the parser from source to finished record in three stages: set-up, Parse and wind-up. The
 * first and last run inside RecoveryFrame::Run, so a raise there comes back as a Status, while
 * Parse answers its own. A failing stage ends the call with *record still null.
 */
#include "core/script/compiler/script_compile.h"

#include "core/base/status/raise.h"
#include "core/script/compiler/script_parser.h"

Status CompileToRecord(CompileRequest* request, const ScriptSourceSegment* segments, uint32_t segment_count,
                       ScriptCompileStrings* strings, ScriptRecordMaker* maker, ScriptPeepholeScratch* scratch,
                       void** record) {
  *record = nullptr;
  // Declared before the parser, so it is destroyed after it and the pointer the parser was given
  // stays good on every return path.
  ScriptCompileArena arena;
  ScriptParser parser(request, segments, segment_count, strings, &arena, request->function_body);
  RETURN_IF_ERROR(RecoveryFrame::Run([&] {
    parser.Start();
    ScriptScope* top = parser.OpenScope(nullptr, SCOPE_KIND_EXPRESSION);
    if (request->function_body) {
      for (uint32_t i = 0; i < request->parameter_count; ++i) {
        ScriptScope::Declare(top, strings->InternName(request->parameter_names[i]), NAME_PARAMETER);
      }
      parser.BeginFunction(-1);
    } else {
      parser.BeginProgram();
    }
  }));
  RETURN_IF_ERROR(parser.Parse());
  return RecoveryFrame::Run([&] {
    if (request->function_body) {
      parser.EndFunction(-1);
    } else {
      parser.EndProgram();
    }
    parser.CloseScope();
    ScriptCompiler::Optimise(parser.TopScope(), scratch);
    *record = request->function_body ? ScriptCompiler::BuildFunction(parser.TopScope(), request, maker)
                                     : ScriptCompiler::BuildProgram(parser.TopScope(), request, maker);
  });
}
