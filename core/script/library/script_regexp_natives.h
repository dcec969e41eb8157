// The native routine behind the library's exec and match: a match of a
// RegExp object over its `lastIndex`, turned into the exec result array.
#pragma once

#include <cstdint>

class ScriptContext;
struct GlobalObjectCell;
struct ScriptEngineGlobals;
struct ScriptObjectCell;
struct StringCell;

// What RegExpExecToArray answers besides a match's index.
inline constexpr int32_t REGEXP_EXEC_NO_MATCH = -1;
// The match ran out of steps: its state waits in the context's match state
// and the same call made on a later slice goes on with it.
inline constexpr int32_t REGEXP_EXEC_SUSPENDED = -2;
// The library's match instruction: this operand bit above the mode holds a
// match's statics back for the next match of its loop.
inline constexpr uint32_t REGEXP_MATCH_HOLD_STATICS = 4;

// Matches the regexp against the input by its `lastIndex` rules and sets the
// runtime's RegExp statics on a match. With a result out, also makes the
// exec result (null unless there was a match). Answers the match's index,
// REGEXP_EXEC_NO_MATCH or REGEXP_EXEC_SUSPENDED. `hold_statics` as for
// RegExpObject::ExecCollect. Raises -2.
int32_t RegExpExecToArray(ScriptEngineGlobals& globals, ScriptContext* context, GlobalObjectCell* runtime,
                          ScriptObjectCell* regexp, StringCell* input, ScriptObjectCell** result,
                          bool hold_statics = false);
