// RegExp objects as engine objects: a class-7 object whose word holds its
// RegExpObjectState, the flag and source properties over the object layer,
// `lastIndex` as an own property, a match suspended for lack of budget kept
// in the running context, and the constructor's static properties.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/script/regexp/regexp_object.h"

class ScriptContext;
struct GlobalObjectCell;
struct ScriptEngineGlobals;
struct ScriptObjectCell;
struct StringCell;

class RegExpObject {
 public:
  // The state of a RegExp object; null for any other object.
  static RegExpObjectState* StateOf(const ScriptObjectCell* object) noexcept;
  // A RegExp object over the prototype compiled from the pattern with the
  // flags (null: none); null for a bad pattern or bad flags. Raises -2.
  static ScriptObjectCell* Create(ScriptEngineGlobals& globals, ScriptObjectCell* prototype,
                                  std::u16string_view pattern, const std::u16string_view* flags);
  // A new object sharing the regexp's program and flags; given flags decide
  // only `g`. Raises -2.
  static ScriptObjectCell* Copy(ScriptEngineGlobals& globals, ScriptObjectCell* prototype, ScriptObjectCell* regexp,
                                const std::u16string_view* flags);
  // 1, or 0 with the previous program, flags and properties kept.
  static int32_t Recompile(ScriptEngineGlobals& globals, ScriptObjectCell* regexp, std::u16string_view pattern,
                           const std::u16string_view* flags);
  // RegExpExecCollect over the object's `lastIndex`. The match resumes from
  // and suspends into the context's match state (with no context it runs to
  // its end); with a runtime, a match sets its constructor's statics.
  // `hold_statics` is for a caller that runs no script before its next
  // match of the same regexp and text: the statics of a match wait in the
  // context's match state until a match fails or waits for budget, which
  // sets them from the last match held.
  static int32_t ExecCollect(ScriptEngineGlobals& globals, ScriptContext* context, ScriptObjectCell* regexp,
                             GlobalObjectCell* runtime, StringCell* text, int32_t wanted, RegExpCollected* collected,
                             bool hold_statics = false);
  // As ExecCollect for a caller that needs only where a match begins: the
  // start through *match_start when the count is above 0.
  static int32_t ExecStart(ScriptEngineGlobals& globals, ScriptContext* context, ScriptObjectCell* regexp,
                           GlobalObjectCell* runtime, StringCell* text, int32_t* match_start,
                           bool hold_statics = false);
  // The constructor's statics as a match of the text sets them: for a caller
  // that ran several matches with no runtime, where only the last is seen.
  static void SetStatics(ScriptEngineGlobals& globals, GlobalObjectCell* runtime, StringCell* text,
                         const RegExpCollected& collected);
  // The exec result: an Array of the substrings (unset groups absent) with
  // `index`, `input` and a property per named group; null for no match, or
  // -1 through *count while the match waits for more budget; a match's
  // start through *match_start when given; statics held as ExecCollect
  // holds them. Raises -2.
  static ScriptObjectCell* ExecToArray(ScriptEngineGlobals& globals, ScriptContext* context,
                                       ScriptObjectCell* regexp, GlobalObjectCell* runtime, StringCell* text,
                                       int32_t* count, int32_t* match_start = nullptr, bool hold_statics = false);
  // What the collector does with a dead RegExp object.
  static void Finalise(ScriptObjectCell* object) noexcept;
};
