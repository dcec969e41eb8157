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

// The statics as views, so a global replace or split costs what its
// matches cost, not the text's length each. `made` holds the groups'
// strings already made for an exec result (null for an unset group), or is
// null.
void SetStaticsFromMatch(ScriptEngineGlobals& globals, GlobalObjectCell* runtime, StringCell* text,
                         const RegExpCollected& collected, StringCell* const* made) {
  StringCell* groups[REGEXP_STATIC_GROUPS];
  int count = 0;
  for (size_t group = 1; group < collected.strings.size() && count < REGEXP_STATIC_GROUPS; ++group) {
    groups[count++] = made != nullptr ? made[group] : GroupText(globals, text, collected, group);
  }
  const auto start = static_cast<uint32_t>(collected.match_start);
  const auto end = start + static_cast<uint32_t>(collected.strings[0]->size());
  StringCell* left = MakeSubstring(globals, text, 0, start);
  StringCell* right = MakeSubstring(globals, text, end, text->length - end);
  ScriptRuntime::SetRegExpStatics(globals, runtime, groups, count, left, right);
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
      const std::vector<int32_t>& pairs = resume->pairs;
      RegExpCollected held;
      for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const int32_t start = pairs[i];
        held.starts.push_back(start);
        held.strings.push_back(start < 0 ? std::nullopt
                                         : std::optional<std::u16string_view>(StringText(text).substr(
                                               static_cast<size_t>(start), static_cast<size_t>(pairs[i + 1] - start + 1))));
      }
      held.match_start = pairs[0];
      SetStaticsFromMatch(globals, runtime, text, held, nullptr);
    }
    return false;
  }
  resume->statics_held = hold;
  return !hold;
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
  ObjectLastIndex last_index(globals, regexp);
  RegExpResumeState* resume = context != nullptr ? &context->MatchStateFor(regexp, text) : nullptr;
  // The statics need groups 1 to 9 whatever the caller wants, unless they
  // are held, to be made from the match's pairs.
  const bool statics_now = runtime != nullptr && !(hold_statics && resume != nullptr);
  const int32_t asked = statics_now && wanted < REGEXP_STATIC_GROUPS + 1 ? REGEXP_STATIC_GROUPS + 1 : wanted;
  int32_t count =
      RegExpExecCollect(*StateOf(regexp), last_index, StringText(text), asked, resume, collected, nullptr);
  if (runtime != nullptr && SettleHeldStatics(globals, runtime, text, resume, count, hold_statics)) {
    SetStaticsFromMatch(globals, runtime, text, *collected, nullptr);
  }
  if (count > 0 && collected->strings.size() > static_cast<size_t>(wanted)) {
    collected->strings.resize(static_cast<size_t>(wanted));
    collected->starts.resize(static_cast<size_t>(wanted));
  }
  return count;
}

void RegExpObject::SetStatics(ScriptEngineGlobals& globals, GlobalObjectCell* runtime, StringCell* text,
                              const RegExpCollected& collected) {
  SetStaticsFromMatch(globals, runtime, text, collected, nullptr);
}

ScriptObjectCell* RegExpObject::ExecToArray(ScriptEngineGlobals& globals, ScriptContext* context,
                                            ScriptObjectCell* regexp, GlobalObjectCell* runtime, StringCell* text,
                                            int32_t* count, int32_t* match_start, bool hold_statics) {
  RegExpCollected collected;
  // The statics come after the array, from the same strings.
  *count = ExecCollect(globals, context, regexp, nullptr, text, INT32_MAX, &collected);
  const bool set_statics =
      runtime != nullptr &&
      SettleHeldStatics(globals, runtime, text, context != nullptr ? &context->MatchStateFor(regexp, text) : nullptr,
                        *count, hold_statics);
  if (*count <= 0) return nullptr;
  if (match_start != nullptr) *match_start = collected.match_start;
  ArrayObjectCell* result = ScriptArray::Create(
      globals, static_cast<ScriptObjectCell*>(runtime != nullptr ? runtime->prototypes[BUILTIN_ARRAY] : nullptr));
  // The whole match and groups 1 to 9 as the array has them, for the statics.
  StringCell* made[REGEXP_STATIC_GROUPS + 1];
  for (size_t i = 0; i < collected.strings.size(); ++i) {
    StringCell* group = GroupText(globals, text, collected, i);
    if (i <= REGEXP_STATIC_GROUPS) made[i] = group;
    if (group != nullptr) {
      ScriptArray::PutIndex(globals, result, static_cast<uint32_t>(i), EngineValue::Reference(TAG_STRING, group), 0);
    }
  }
  // Unset groups at the end still count.
  ScriptArray::PutName(globals, result, globals.Predefined(ScriptEngineGlobals::PREDEFINED_LENGTH),
                       EngineValue::Int32(static_cast<int32_t>(collected.strings.size())), 0);
  StoreOwnNamed(globals.heap, result->properties, Name(globals, NAME_INDEX), EngineValue::Int32(collected.match_start),
                0);
  StoreOwnNamed(globals.heap, result->properties, Name(globals, NAME_INPUT), EngineValue::Reference(TAG_STRING, text),
                0);
  for (const RegExpNamedResult& named : RegExpNamedResults(*StateOf(regexp)->Program(), collected)) {
    EngineValue value = EngineValue::Undefined();
    if (named.value) {
      const auto start = static_cast<uint32_t>(named.value->data() - StringText(text).data());
      value = EngineValue::Reference(TAG_STRING,
                                     MakeSubstring(globals, text, start, static_cast<uint32_t>(named.value->size())));
    }
    StoreOwnNamed(globals.heap, result->properties, globals.identifiers.FindOrIntern(named.name), value, 0);
  }
  if (set_statics) SetStaticsFromMatch(globals, runtime, text, collected, made);
  return result;
}

void RegExpObject::Finalise(ScriptObjectCell* object) noexcept {
  Own<RegExpObjectState> state(StateOf(object));
  object->word = 0;
}
