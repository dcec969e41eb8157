#include "core/script/objects/script_regexp_object.h"

#include <optional>
#include <string>
#include <vector>

#include "core/base/memory/own.h"
#include "core/base/status/raise.h"
#include "core/script/host/script_runtime.h"
#include "core/script/interpreter/property_table.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/objects/script_object.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_identifier.h"
#include "core/script/script_number.h"
#include "core/script/script_string.h"

namespace {

constexpr int BUILTIN_ARRAY = 4;

// Predefined names by list position: no lookup of the text on every exec.
enum RegExpName : int {
  NAME_EXTENDED = 97,
  NAME_GLOBAL = 125,
  NAME_IGNORE_CASE = 127,
  NAME_INDEX = ScriptEngineGlobals::PREDEFINED_INDEX,
  NAME_INPUT = 130,
  NAME_LAST_INDEX = ScriptEngineGlobals::PREDEFINED_LAST_INDEX,
  NAME_MULTILINE = 149,
  NAME_NO_SEARCH = 151,
  NAME_SOURCE = 206,
};

ScriptIdentifier* Name(ScriptEngineGlobals& globals, RegExpName name) { return globals.Predefined(name); }

EngineValue TextValue(ScriptEngineGlobals& globals, std::u16string_view text) {
  return EngineValue::Reference(TAG_STRING, MakeString(globals, text));
}

// source, global, ignoreCase, multiline, extended and noSearch from the state.
void SetFlagProperties(ScriptEngineGlobals& globals, ScriptObjectCell* object, const RegExpObjectState& state) {
  static constexpr struct {
    RegExpName name;
    uint32_t bit;
  } FLAGS[] = {{NAME_GLOBAL, REGEXP_FLAG_GLOBAL},       {NAME_IGNORE_CASE, REGEXP_FLAG_IGNORE_CASE},
               {NAME_MULTILINE, REGEXP_FLAG_MULTILINE}, {NAME_EXTENDED, REGEXP_FLAG_EXTENDED},
               {NAME_NO_SEARCH, REGEXP_FLAG_NO_SEARCH}};
  const auto attributes = static_cast<uint8_t>(REGEXP_FLAG_PROPERTY_ATTRIBUTES);
  StoreOwnNamed(globals.heap, object->properties, Name(globals, NAME_SOURCE), TextValue(globals, state.Source()),
                attributes);
  for (const auto& flag : FLAGS) {
    StoreOwnNamed(globals.heap, object->properties, Name(globals, flag.name),
                  EngineValue::Boolean((state.Flags() & flag.bit) != 0), attributes);
  }
}

ScriptObjectCell* MakeRegExpCell(ScriptEngineGlobals& globals, ScriptObjectCell* prototype,
                                 Own<RegExpObjectState> state) {
  ScriptObjectCell* object = ScriptObject::Make(globals, prototype, OBJECT_CLASS_REGEXP);
  object->word = reinterpret_cast<uintptr_t>(state.release());
  SetFlagProperties(globals, object, *RegExpObject::StateOf(object));
  StoreOwnNamed(globals.heap, object->properties, Name(globals, NAME_LAST_INDEX), EngineValue::Int32(0),
                static_cast<uint8_t>(REGEXP_LAST_INDEX_ATTRIBUTES | PROPERTY_FORCE));
  return object;
}

Own<RegExpObjectState> NewState() {
  Own<RegExpObjectState> state = MakeOwn<RegExpObjectState>();
  if (state == nullptr) RaiseFailure(Status(STATUS_NO_MEMORY));
  return state;
}

// `lastIndex` as the object holds it: read with ToNumber and ToInt32, written
// as an int32 unless the page made it read-only. No script runs between a
// read and the write of the same call, so the entry read is the one written.
class ObjectLastIndex : public RegExpLastIndex {
 public:
  ObjectLastIndex(ScriptEngineGlobals& globals, ScriptObjectCell* object)
      : globals_(globals), object_(object), name_(Name(globals, NAME_LAST_INDEX)) {}
  int32_t Read() override {
    if (!PropertyTable::FindName(object_->properties, name_, &entry_)) {
      entry_ = {};
      return 0;
    }
    const EngineValue& value = entry_.Value();
    return value.IsInt32() ? value.AsInt32() : ScriptToInt32(value.ToNumber());
  }
  void Write(int32_t value) override {
    if (entry_.block != nullptr) {
      OverwriteEntry(entry_, EngineValue::Int32(value), 0);
    } else {
      StoreOwnNamed(globals_.heap, object_->properties, name_, EngineValue::Int32(value), 0);
    }
  }

 private:
  ScriptEngineGlobals& globals_;
  ScriptObjectCell* object_;
  ScriptIdentifier* name_;
  PropertyEntry entry_;
};

// Group n of a match as a view over the matched text, or null when the
// group took no part. No characters are copied (a view whose start lies
// past 24 bits is the one exception).
StringCell* GroupText(ScriptEngineGlobals& globals, StringCell* text, const RegExpCollected& collected, size_t n) {
  const std::optional<std::u16string_view>& substring = collected.strings[n];
  if (!substring.has_value()) return nullptr;
  return MakeSubstring(globals, text, static_cast<uint32_t>(collected.starts[n]),
                       static_cast<uint32_t>(substring->size()));
}

// The same from a match's pairs (start, inclusive end; -1 when unset).
StringCell* PairText(ScriptEngineGlobals& globals, StringCell* text, const int32_t* pairs, int32_t n) {
  const int32_t start = pairs[2 * n];
  if (start < 0) return nullptr;
  return MakeSubstring(globals, text, static_cast<uint32_t>(start), static_cast<uint32_t>(pairs[2 * n + 1] - start + 1));
}

// The statics as views, so a global replace or split costs what its
// matches cost, not the text's length each: groups 1 to `count` made, and
// the match over [start, end).
void SetStaticsOf(ScriptEngineGlobals& globals, GlobalObjectCell* runtime, StringCell* text, StringCell* const* groups,
                  int count, uint32_t start, uint32_t end) {
  StringCell* left = MakeSubstring(globals, text, 0, start);
  StringCell* right = MakeSubstring(globals, text, end, text->length - end);
  ScriptRuntime::SetRegExpStatics(globals, runtime, groups, count, left, right);
}

// The statics of a match of `count` pairs; `made` holds the groups'
// strings already made for an exec result (null for an unset group), or is
// null.
void SetStaticsFromPairs(ScriptEngineGlobals& globals, GlobalObjectCell* runtime, StringCell* text,
                         const int32_t* pairs, int32_t count, StringCell* const* made) {
  StringCell* groups[REGEXP_STATIC_GROUPS];
  int n = 0;
  for (int32_t group = 1; group < count && n < REGEXP_STATIC_GROUPS; ++group)
    groups[n++] = made != nullptr ? made[group] : PairText(globals, text, pairs, group);
  SetStaticsOf(globals, runtime, text, groups, n, static_cast<uint32_t>(pairs[0]), static_cast<uint32_t>(pairs[1] + 1));
}

// After a match of `count` with a runtime: whether its statics are to be set
// now. A match held back before this one over the same text sets them when
// this one fails or waits (its pairs are still the state's); a match that
// holds its own leaves them waiting.
bool SettleHeldStatics(ScriptEngineGlobals& globals, GlobalObjectCell* runtime, StringCell* text,
                       RegExpResumeState* resume, int32_t count, bool hold) {
  if (resume == nullptr) return count > 0;
  if (count <= 0) {
    if (resume->statics_held) {
      resume->statics_held = false;
      SetStaticsFromPairs(globals, runtime, text, resume->pairs.data(), static_cast<int32_t>(resume->pairs.size() / 2),
                          nullptr);
    }
    return false;
  }
  resume->statics_held = hold;
  return !hold;
}

// The match over the object's `lastIndex`, its pairs left in the state:
// the context's match state, or with no context `local`, where the match
// runs to its end.
int32_t ExecIntoState(ScriptEngineGlobals& globals, ScriptContext* context, ScriptObjectCell* regexp, StringCell* text,
                      std::optional<RegExpResumeState>& local, RegExpResumeState** state) {
  ObjectLastIndex last_index(globals, regexp);
  RegExpResumeState* resume = context != nullptr ? &context->MatchStateFor(regexp, text) : nullptr;
  *state = resume != nullptr ? resume : &local.emplace();
  const RegExpObjectState& object = *RegExpObject::StateOf(regexp);
  int32_t count = RegExpExec(object, last_index, StringText(text), &(*state)->pairs, *state);
  while (count < 0 && resume == nullptr) count = RegExpExec(object, last_index, StringText(text), &local->pairs, &*local);
  return count;
}

// ExecIntoState, and with a runtime the statics settled.
int32_t ExecSettled(ScriptEngineGlobals& globals, ScriptContext* context, ScriptObjectCell* regexp,
                    GlobalObjectCell* runtime, StringCell* text, bool hold_statics,
                    std::optional<RegExpResumeState>& local, RegExpResumeState** state) {
  const int32_t count = ExecIntoState(globals, context, regexp, text, local, state);
  if (runtime != nullptr &&
      SettleHeldStatics(globals, runtime, text, context != nullptr ? *state : nullptr, count, hold_statics)) {
    SetStaticsFromPairs(globals, runtime, text, (*state)->pairs.data(), count, nullptr);
  }
  return count;
}

}  // namespace

RegExpObjectState* RegExpObject::StateOf(const ScriptObjectCell* object) noexcept {
  if (object == nullptr || object->IsHost() || object->ObjectClass() != OBJECT_CLASS_REGEXP) return nullptr;
  return reinterpret_cast<RegExpObjectState*>(object->word);
}

ScriptObjectCell* RegExpObject::Create(ScriptEngineGlobals& globals, ScriptObjectCell* prototype,
                                       std::u16string_view pattern, const std::u16string_view* flags) {
  Own<RegExpObjectState> state = NewState();
  if (state->Compile(pattern, flags) == 0) return nullptr;
  return MakeRegExpCell(globals, prototype, std::move(state));
}

ScriptObjectCell* RegExpObject::Copy(ScriptEngineGlobals& globals, ScriptObjectCell* prototype,
                                     ScriptObjectCell* regexp, const std::u16string_view* flags) {
  Own<RegExpObjectState> state = NewState();
  state->CopyFrom(*StateOf(regexp), flags);
  return MakeRegExpCell(globals, prototype, std::move(state));
}

int32_t RegExpObject::Recompile(ScriptEngineGlobals& globals, ScriptObjectCell* regexp, std::u16string_view pattern,
                                const std::u16string_view* flags) {
  RegExpObjectState* state = StateOf(regexp);
  if (state->Compile(pattern, flags) == 0) return 0;
  SetFlagProperties(globals, regexp, *state);
  return 1;
}

int32_t RegExpObject::ExecCollect(ScriptEngineGlobals& globals, ScriptContext* context, ScriptObjectCell* regexp,
                                  GlobalObjectCell* runtime, StringCell* text, int32_t wanted,
                                  RegExpCollected* collected, bool hold_statics) {
  std::optional<RegExpResumeState> local;
  RegExpResumeState* state;
  const int32_t count = ExecSettled(globals, context, regexp, runtime, text, hold_statics, local, &state);
  if (count > 0) RegExpCollectPairs(StringText(text), state->pairs.data(), count, wanted, collected);
  return count;
}

int32_t RegExpObject::ExecStart(ScriptEngineGlobals& globals, ScriptContext* context, ScriptObjectCell* regexp,
                                GlobalObjectCell* runtime, StringCell* text, int32_t* match_start,
                                bool hold_statics) {
  std::optional<RegExpResumeState> local;
  RegExpResumeState* state;
  const int32_t count = ExecSettled(globals, context, regexp, runtime, text, hold_statics, local, &state);
  if (count > 0) *match_start = state->pairs[0];
  return count;
}

void RegExpObject::SetStatics(ScriptEngineGlobals& globals, GlobalObjectCell* runtime, StringCell* text,
                              const RegExpCollected& collected) {
  StringCell* groups[REGEXP_STATIC_GROUPS];
  int count = 0;
  for (size_t group = 1; group < collected.strings.size() && count < REGEXP_STATIC_GROUPS; ++group)
    groups[count++] = GroupText(globals, text, collected, group);
  const auto start = static_cast<uint32_t>(collected.match_start);
  SetStaticsOf(globals, runtime, text, groups, count, start, start + static_cast<uint32_t>(collected.strings[0]->size()));
}

ScriptObjectCell* RegExpObject::ExecToArray(ScriptEngineGlobals& globals, ScriptContext* context,
                                            ScriptObjectCell* regexp, GlobalObjectCell* runtime, StringCell* text,
                                            int32_t* count, int32_t* match_start, bool hold_statics) {
  std::optional<RegExpResumeState> local;
  RegExpResumeState* state;
  *count = ExecIntoState(globals, context, regexp, text, local, &state);
  // The statics come after the array, from the same strings.
  const bool set_statics = runtime != nullptr && SettleHeldStatics(globals, runtime, text,
                                                                   context != nullptr ? state : nullptr, *count,
                                                                   hold_statics);
  if (*count <= 0) return nullptr;
  const int32_t* pairs = state->pairs.data();
  if (match_start != nullptr) *match_start = pairs[0];
  ArrayObjectCell* result = ScriptArray::Create(
      globals, static_cast<ScriptObjectCell*>(runtime != nullptr ? runtime->prototypes[BUILTIN_ARRAY] : nullptr));
  // The whole match and groups 1 to 9 as the array has them, for the statics.
  // The array is new: each element goes after the last, and no name is
  // there before it is added.
  StringCell* made[REGEXP_STATIC_GROUPS + 1];
  uint32_t elements = 0;
  for (int32_t i = 0; i < *count; ++i) {
    StringCell* group = PairText(globals, text, pairs, i);
    if (i <= REGEXP_STATIC_GROUPS) made[i] = group;
    if (group != nullptr) {
      PropertyTable::InsertIndex(globals.heap, result->properties, elements++, static_cast<uint32_t>(i), 0,
                                 EngineValue::Reference(TAG_STRING, group));
    }
  }
  // Unset groups at the end still count.
  ScriptArray::PutName(globals, result, globals.Predefined(ScriptEngineGlobals::PREDEFINED_LENGTH),
                       EngineValue::Int32(*count), 0);
  PropertyTable::AddName(globals.heap, result->properties, Name(globals, NAME_INDEX), 0, EngineValue::Int32(pairs[0]));
  PropertyTable::AddName(globals.heap, result->properties, Name(globals, NAME_INPUT), 0,
                         EngineValue::Reference(TAG_STRING, text));
  const RegExpProgram& program = *StateOf(regexp)->Program();
  for (int32_t i = 0; i < program.NamedGroupCount(); ++i) {
    const RegExpGroupName* name = program.NamedGroupAt(i);
    const int32_t element = name->group + 1;
    StringCell* value = element < *count ? PairText(globals, text, pairs, element) : nullptr;
    StoreOwnNamed(globals.heap, result->properties, globals.identifiers.FindOrIntern(name->Name()),
                  value != nullptr ? EngineValue::Reference(TAG_STRING, value) : EngineValue::Undefined(), 0);
  }
  if (set_statics) SetStaticsFromPairs(globals, runtime, text, pairs, *count, made);
  return result;
}

void RegExpObject::Finalise(ScriptObjectCell* object) noexcept {
  Own<RegExpObjectState> state(StateOf(object));
  object->word = 0;
}
