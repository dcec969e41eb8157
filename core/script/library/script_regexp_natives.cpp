/*
 * Runs one match through RegExpObject, by ExecToArray when the caller wants the result array and
 * by ExecStart otherwise, and folds the reported count and start into a single answer.
 */
#include "core/script/library/script_regexp_natives.h"

#include "core/script/objects/script_regexp_object.h"
#include "core/script/script_engine_globals.h"

int32_t RegExpExecToArray(ScriptEngineGlobals& globals, ScriptContext* context, GlobalObjectCell* runtime,
                          ScriptObjectCell* regexp, StringCell* input, ScriptObjectCell** result,
                          bool hold_statics) {
  int32_t count;
  int32_t index = REGEXP_EXEC_NO_MATCH;
  if (result != nullptr) {
    int32_t start = REGEXP_EXEC_NO_MATCH;
    *result = RegExpObject::ExecToArray(globals, context, regexp, runtime, input, &count, &start, hold_statics);
    if (*result != nullptr) index = start;
  } else {
    int32_t start = REGEXP_EXEC_NO_MATCH;
    count = RegExpObject::ExecStart(globals, context, regexp, runtime, input, &start, hold_statics);
    if (count > 0) index = start;
  }
  // A negative count outranks the index, so a suspended match is not reported as no match.
  return count < 0 ? REGEXP_EXEC_SUSPENDED : index;
}
