// One compilation from source text to records, in the compile driver's
// order: the parser over the request's source (a program, or a function
// body with the request's parameters), the optimisation pass, then the
// records of every function.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/script/compiler/script_code_layout.h"
#include "core/script/compiler/script_lexer.h"
#include "core/script/compiler/script_peephole.h"

// 0 with the record of the program (or the function), -4000 with the error
// in the request, or -2; every arena is freed either way.
Status CompileToRecord(CompileRequest* request, const ScriptSourceSegment* segments, uint32_t segment_count,
                       ScriptCompileStrings* strings, ScriptRecordMaker* maker, ScriptPeepholeScratch* scratch,
                       void** record);
