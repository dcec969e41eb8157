#include "core/script/interpreter/script_interpreter.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstring>
#include <limits>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/base/status/raise.h"
#include "core/base/strings/integer_text.h"
#include "core/base/time/calendar.h"
#include "core/script/host_object.h"
#include "core/script/interpreter/opcode.h"
#include "core/script/interpreter/property_table.h"
#include "core/script/interpreter/script_activation.h"
#include "core/script/interpreter/script_errors.h"
#include "core/script/interpreter/script_intrinsics.h"
#include "core/script/interpreter/script_values.h"
#include "core/script/library/script_date_text.h"
#include "core/script/library/script_number_text.h"
#include "core/script/library/script_regexp_natives.h"
#include "core/script/objects/script_object.h"
#include "core/script/objects/script_regexp_object.h"
#include "core/script/script_char_class.h"
#include "core/script/script_date.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_identifier.h"
#include "core/script/script_number.h"
#include "core/script/script_string.h"

namespace {

// Message numbers the instructions raise.
constexpr int32_t MESSAGE_NOT_CONSTRUCTOR = 4;
constexpr int32_t MESSAGE_NOT_FUNCTION = 5;
constexpr int32_t MESSAGE_INSTANCEOF = 22;
constexpr int32_t MESSAGE_EVAL_SYNTAX = 47;
constexpr int32_t MESSAGE_NO_OBJECT = 52;
constexpr int32_t MESSAGE_CALLEE_NOT_OBJECT = 53;
constexpr int32_t MESSAGE_SECURITY = 54;
constexpr int32_t MESSAGE_NAME_SETTER = 56;
constexpr int32_t MESSAGE_UNDEFINED_VARIABLE = 57;
constexpr int32_t MESSAGE_NO_SETTER = 58;
constexpr int32_t MESSAGE_BAD_LENGTH = 23;
constexpr int32_t MESSAGE_LIST_TOO_LONG = 21;
// The longest argument list a call takes, the compiler's own limit.
constexpr uint32_t MAX_LIST_ARGUMENTS = 0xffff;
constexpr int32_t MESSAGE_FIXED_DIGITS = 37;
constexpr int32_t MESSAGE_EXPONENTIAL_DIGITS = 39;
constexpr int32_t MESSAGE_PRECISION_DIGITS = 41;
constexpr int32_t MESSAGE_REGEXP_SYNTAX = 7;

constexpr uint32_t SCOPE_VARIABLE_OBJECT = CELL_OWNER_BIT;
constexpr uint32_t ACCESSOR_FLAG = CELL_OWNER_BIT_14;
constexpr uint32_t COMPILED_NEEDS_ACTIVATION = 0x10;
// The library's records of String.prototype.charAt and charCodeAt.
constexpr int LIBRARY_CHAR_AT = 135;
constexpr int LIBRARY_CHAR_CODE_AT = 136;
constexpr uint32_t COMPILED_STACK_SLOTS = 0x4;
constexpr int HOST_ARGUMENTS_INLINE = 20;

inline ScriptObjectCell* ObjectOf(const EngineValue& value) noexcept {
  return static_cast<ScriptObjectCell*>(value.AsCell());
}
inline EngineValue ObjectValue(ScriptCell* object) noexcept { return EngineValue::Reference(TAG_OBJECT, object); }
inline EngineValue StringValue(ScriptCell* string) noexcept { return EngineValue::Reference(TAG_STRING, string); }

// The key at `at` of a for-in list, false past its end or for a cell that
// is no list.
inline EngineValue ForInVectorNext(ScriptCell* list, uint32_t at) noexcept {
  if (list->Kind() != CELL_KIND_VALUE_VECTOR) return EngineValue::Boolean(false);
  auto* keys = static_cast<ValueVectorCell*>(list);
  return at < keys->count ? keys->values[at] : EngineValue::Boolean(false);
}

// The keys a for-in list is made from along a chain without hosts: each
// object, its entry count, then each entry's key and flags, as the tables
// keep them. The walk either writes them into a vector of the right length
// or compares them with one written before.
struct ForInKeyWalk {
  ValueVectorCell* keys;
  bool write;
  uint32_t at = 0;
  bool same = true;

  bool Take(const EngineValue& value) noexcept {
    if (at >= keys->count) return same = false;
    EngineValue& kept = keys->values[at++];
    if (write) {
      kept = value;
    } else if (kept.Tag() != value.Tag() || kept.AsCell() != value.AsCell()) {
      same = false;
    }
    return same;
  }
  static bool TakeEntry(void* data, uintptr_t key, uint8_t flags) noexcept {
    auto& walk = *static_cast<ForInKeyWalk*>(data);
    EngineValue word;
    if (flags & PROPERTY_INDEX_KEY) {
      word.SetUnsigned(static_cast<uint32_t>(key));
    } else {
      word.SetReference(TAG_CELL, reinterpret_cast<ScriptCell*>(key));
    }
    return walk.Take(word) && walk.Take(EngineValue::Int32(flags));
  }
  // True when the whole chain was taken and, compared, was the same.
  bool Walk(ScriptObjectCell* object) noexcept {
    for (ScriptObjectCell* at_object = object; at_object != nullptr; at_object = at_object->prototype) {
      const PropertyCounts counts = PropertyTable::Count(at_object->properties);
      if (!Take(EngineValue::Reference(TAG_OBJECT, at_object)) ||
          !Take(EngineValue::Int32(static_cast<int32_t>(counts.names + counts.indexes)))) {
        return false;
      }
      PropertyTable::VisitKeys(at_object->properties, TakeEntry, this);
      if (!same) return false;
    }
    return at == keys->count;
  }
  static uint64_t Length(ScriptObjectCell* object) noexcept {
    uint64_t length = 0;
    for (ScriptObjectCell* at_object = object; at_object != nullptr; at_object = at_object->prototype) {
      const PropertyCounts counts = PropertyTable::Count(at_object->properties);
      length += 2 + 2 * (uint64_t{counts.names} + counts.indexes);
    }
    return length;
  }
};

bool ChainHasHost(const ScriptObjectCell* object) noexcept {
  for (; object != nullptr; object = object->prototype) {
    if (object->IsHost()) return true;
  }
  return false;
}

inline bool IsFunctionObject(const ScriptObjectCell* object) noexcept {
  return object->ObjectClass() == OBJECT_CLASS_FUNCTION;
}
inline bool IsAccessor(const EngineValue& value) noexcept {
  return value.IsObject() && (value.AsCell()->header & ACCESSOR_FLAG) != 0;
}

// A short table's entry of the name, tried first where the word at `pc`
// found it last: objects made alike keep their names in the same places.
// A word keeps one guess for the object itself and one for its chain.
// A null block when the table lacks the name.
inline PropertyEntry HintedLinearName(ScriptContext& c, const uint32_t* pc, bool on_chain,
                                      PropertyBlock& table, const ScriptCell* name) noexcept {
  const uintptr_t word = reinterpret_cast<uintptr_t>(pc) / sizeof(uint32_t);
  ScriptContext::PropertyHint& hint =
      c.property_hints[(2 * word + on_chain) % ScriptContext::PROPERTY_HINTS];
  const auto key = reinterpret_cast<uintptr_t>(name);
  pc = reinterpret_cast<const uint32_t*>(reinterpret_cast<uintptr_t>(pc) | on_chain);
  if (hint.pc == pc) {
    PropertyBlock* block = &table;
    uint32_t k = hint.block;
    for (; k > 0 && block->next != nullptr; --k) block = &block->next->block;
    if (k == 0 && block->keys[hint.entry] == key &&
        !(block->flags[hint.entry] & PROPERTY_INDEX_KEY)) {
      return {block, static_cast<int>(hint.entry)};
    }
  }
  // The search counts its blocks as it goes, so the new hint needs no
  // second walk.
  uint32_t ordinal = 0;
  const PropertyEntry found = PropertyTable::LinearName(table, name, &ordinal);
  if (found.block != nullptr) hint = {pc, ordinal, static_cast<uint32_t>(found.position)};
  return found;
}

ScriptCell* Constant(const CompiledFunctionCell* function, uint32_t index) noexcept {
  const auto* constants = static_cast<const CellArrayCell*>(function->constants);
  if (constants == nullptr || index >= constants->count) return nullptr;
  return constants->Cells()[index];
}

// A name constant; a string literal that serves as one is interned.
ScriptIdentifier* NameConstant(ScriptEngineGlobals& globals, const CompiledFunctionCell* function, uint32_t index) {
  ScriptCell* cell = Constant(function, index);
  if (cell == nullptr || cell->IsObject()) return nullptr;
  if (cell->Kind() == CELL_KIND_STRING) return globals.identifiers.FindOrIntern(StringText(static_cast<StringCell*>(cell)));
  if (cell->Kind() != CELL_KIND_IDENTIFIER) return nullptr;
  return static_cast<ScriptIdentifier*>(cell);
}

// Sets the context's implicit-global marker for one put, also when the put raises.
class ImplicitGlobalStore {
 public:
  ImplicitGlobalStore(ScriptContext& context, bool implicit) noexcept : context_(context) {
    context_.in_scope_store = implicit;
  }
  ~ImplicitGlobalStore() { context_.in_scope_store = false; }
  ImplicitGlobalStore(const ImplicitGlobalStore&) = delete;
  ImplicitGlobalStore& operator=(const ImplicitGlobalStore&) = delete;

 private:
  ScriptContext& context_;
};

ScopeNodeCell* MakeObjectNode(ScriptHeap& heap, ScriptCell* object, ScriptCell* parent, uint32_t flags) {
  auto* node = static_cast<ScopeNodeCell*>(heap.AllocateCell(sizeof(ScopeNodeCell), KindBits(CELL_KIND_SCOPE_NODE) | flags));
  node->next = parent;
  node->object = object;
  return node;
}

// The value of an interned name's text, from the engine's interned names.
ScriptIdentifier* InternKey(ScriptEngineGlobals& globals, StringCell* string) {
  return globals.identifiers.FindOrIntern(StringText(string));
}

// An array index from a number key, or NOT_ARRAY_INDEX.
uint32_t IndexOfKey(const EngineValue& key) noexcept {
  if (key.IsInt32()) return key.AsInt32() >= 0 ? static_cast<uint32_t>(key.AsInt32()) : NOT_ARRAY_INDEX;
  if (key.IsDouble()) {
    double d = key.AsDouble();
    if (d >= 0 && d < 4294967295.0 && d == std::floor(d)) return static_cast<uint32_t>(d);
  }
  return NOT_ARRAY_INDEX;
}

// What typeof answers for an object, decided as ScriptTypeOf decides it.
enum TypeofAnswer { TYPEOF_OBJECT, TYPEOF_FUNCTION, TYPEOF_UNDEFINED };
TypeofAnswer TypeofOfObject(const ScriptObjectCell* object) {
  if (object->ObjectClass() != OBJECT_CLASS_FUNCTION) return TYPEOF_OBJECT;
  if (!object->IsHost()) return TYPEOF_FUNCTION;
  if (object->header & CELL_LOOKS_UNDEFINED) return TYPEOF_UNDEFINED;
  HostObject* host = static_cast<const HostObjectCell*>(object)->host;
  return host != nullptr && host->ReportsAsObject() ? TYPEOF_OBJECT : TYPEOF_FUNCTION;
}

// The typeof comparisons (15 "undefined", 31 "object", 20 "function") answer
// as the typeof text would; 6 is the library's callable test, a regular
// expression included, which typeof calls "object".
bool TypeTest(uint32_t test, const EngineValue& v, ScriptObjectModel& model) {
  auto cls = [&]() { return v.IsObject() ? ObjectOf(v)->ObjectClass() : 0u; };
  switch (test) {
    case 0: return v.IsObject();
    case 1: return cls() == OBJECT_CLASS_REGEXP;
    case 2: return cls() == OBJECT_CLASS_STRING;
    case 3: return cls() == OBJECT_CLASS_BOOLEAN;
    case 4: return cls() == OBJECT_CLASS_NUMBER;
    case 5: return cls() == OBJECT_CLASS_OBJECT;
    case 6: return cls() == OBJECT_CLASS_FUNCTION || cls() == OBJECT_CLASS_REGEXP;
    case 7: return cls() == OBJECT_CLASS_ARRAY || cls() == 10;
    case 8: return cls() == 3;
    case 9: return cls() == 8;
    case 10: return cls() == 9;
    case 11: return v.IsString();
    case 12: return v.IsBoolean();
    case 13: return v.IsNumber();
    case 14: return v.IsNull();
    case 15: return v.IsUndefined() || (v.IsObject() && TypeofOfObject(ObjectOf(v)) == TYPEOF_UNDEFINED);
    case 16: return v.IsInt32() || (v.IsDouble() && std::isfinite(v.AsDouble()));
    case 17: return !(v.IsInt32() || (v.IsDouble() && !std::isnan(v.AsDouble())));
    case 18: return v.IsDouble() && std::isinf(v.AsDouble());
    case 19: return v.IsInt32() || (v.IsDouble() && std::isfinite(v.AsDouble()) && v.AsDouble() == std::floor(v.AsDouble()));
    case 20: return v.IsObject() && TypeofOfObject(ObjectOf(v)) == TYPEOF_FUNCTION;
    case 31: return v.IsNull() || (v.IsObject() && TypeofOfObject(ObjectOf(v)) == TYPEOF_OBJECT);
    default:
      (void)model;
      return false;
  }
}

double TimeOf(const EngineValue& value) noexcept { return value.IsNumber() ? value.AsNumber() : value.ToNumber(); }

// A date piece: NaN stays NaN, integral pieces become int32.
template <typename Piece>
EngineValue TimePiece(const EngineValue& value, Piece piece) noexcept {
  double time = TimeOf(value);
  if (!std::isfinite(time)) return EngineValue::Number(std::numeric_limits<double>::quiet_NaN());
  EngineValue result;
  result.SetNumber(static_cast<double>(piece(time)));
  return result;
}

const double NUMBER_CONSTANTS[14] = {
    M_PI, M_E, M_LN10, M_LN2, M_LOG2E, M_LOG10E, M_SQRT1_2, M_SQRT2,
    std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
    -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), -0.0,
    std::numeric_limits<double>::quiet_NaN()};

void ToScriptValue(ScriptEngineGlobals& globals, const EngineValue& value, ScriptValue* out) {
  *out = ScriptValue();
  switch (value.Tag()) {
    case TAG_UNDEFINED: out->type = ScriptValue::UNDEFINED; break;
    case TAG_NULL: out->type = ScriptValue::NULL_VALUE; break;
    case TAG_BOOLEAN: out->type = ScriptValue::BOOLEAN; out->boolean = value.PayloadWord(); break;
    case TAG_STRING:
      out->type = ScriptValue::STRING;
      out->string = TerminatedChars(globals.heap, static_cast<StringCell*>(value.AsCell()));
      break;
    case TAG_OBJECT: out->type = ScriptValue::OBJECT; out->object = ObjectOf(value); break;
    case TAG_CELL: out->type = ScriptValue::UNDEFINED; break;
    default: out->type = ScriptValue::NUMBER; out->number = value.AsNumber(); break;
  }
}

EngineValue FromScriptValue(ScriptEngineGlobals& globals, const ScriptValue& value) {
  switch (value.type) {
    case ScriptValue::NULL_VALUE: return EngineValue::Null();
    case ScriptValue::BOOLEAN: return EngineValue::Boolean(value.boolean != 0);
    case ScriptValue::NUMBER: return EngineValue::Number(value.number);
    case ScriptValue::STRING: {
      if (value.string == nullptr) return StringValue(globals.CommonString(0));
      return StringValue(MakeString(globals, std::u16string_view(value.string)));
    }
    case ScriptValue::OBJECT: return value.object ? ObjectValue(value.object) : EngineValue::Null();
    default: return EngineValue::Undefined();
  }
}

}  // namespace

CompiledFunctionCell* ScriptInterpreter::MakeCode(ScriptEngineGlobals& globals, const uint32_t* words, uint32_t count,
                                                uint32_t stack_size) {
  size_t bytes = sizeof(CompiledFunctionCell) + count * sizeof(uint32_t);
  auto* record = static_cast<CompiledFunctionCell*>(globals.heap.AllocateCell(bytes, KindBits(CELL_KIND_PROGRAM)));
  std::memset(reinterpret_cast<char*>(record) + sizeof(ScriptCell), 0, bytes - sizeof(ScriptCell));
  record->code = reinterpret_cast<uint32_t*>(record + 1);
  std::memcpy(record->code, words, count * sizeof(uint32_t));
  record->code_length = count;
  record->stack_size = stack_size;
  return record;
}

// ---- Stack room ----

namespace {

// The slots EnsureRoom asks for.
[[gnu::always_inline]] inline uint32_t RoomNeeded(const CompiledFunctionCell* record, int32_t argument_count,
                                                  uint32_t extra) noexcept {
  uint32_t need = extra;
  if (record != nullptr) {
    need += record->stack_size;
    if ((record->flags & COMPILED_SLOT_MODE) && (record->flags & COMPILED_STACK_SLOTS) &&
        record->slot_count > static_cast<uint32_t>(argument_count)) {
      need += record->slot_count - static_cast<uint32_t>(argument_count);
    }
  }
  return need;
}

[[gnu::always_inline]] inline bool HoldsFrameBase(ScriptContext& c) noexcept {
  return c.frame_base >= c.stack_segment->Slots() && c.frame_base < c.stack_segment->End();
}

}  // namespace

bool ScriptInterpreter::EnsureRoom(ScriptContext& c, CompiledFunctionCell* record, int32_t argument_count,
                                   uint32_t extra, uint32_t keep) {
  uint32_t need = RoomNeeded(record, argument_count, extra);
  if (c.FreeSlots() >= need) return true;
  ptrdiff_t moved = 0;
  if (c.GrowValueStack(need, c.stack_top + 1 - keep, &moved)) return true;
  c.Abort(u"Abort (evaluation stack overflow; bug 240555).\r\nScript terminated.");
  return false;
}

void ScriptInterpreter::SyncStackSegment(ScriptContext& c, bool carry_top) noexcept {
  if (HoldsFrameBase(c)) return;
  StackSegment* segment = c.stack_segment;
  EngineValue carried = *c.stack_top;
  while (!(c.frame_base >= segment->Slots() && c.frame_base < segment->End()) && segment->below != nullptr) {
    segment = segment->below;
    c.stack_top = segment->saved_top;
  }
  c.stack_segment = segment;
  if (carry_top) *c.stack_top = carried;
}

// ---- Eval code ----

namespace {

bool IsPlainIdentifier(std::u16string_view text) noexcept {
  if (text.empty()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t ch = text[i];
    if (ch >= 0x80) return false;
    bool start = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_' || ch == '$';
    bool part = start || (ch >= '0' && ch <= '9');
    if (i == 0 ? !start : !part) return false;
  }
  return true;
}

bool IsKeyword(const ScriptEngineGlobals& globals, const ScriptIdentifier* name) noexcept {
  return name->IsReserved() || name == globals.const_name;
}

// A record of the words and names, made directly.
CompiledFunctionCell* MakeDirectCode(ScriptEngineGlobals& globals, const uint32_t* words, uint32_t count,
                                     ScriptIdentifier* const* names, uint32_t name_count) {
  CellArrayCell* constants = MakeCellArray(globals.heap, name_count);
  CompiledFunctionCell* record = ScriptInterpreter::MakeCode(globals, words, count, 2);
  for (uint32_t i = 0; i < name_count; ++i) constants->Cells()[i] = const_cast<ScriptIdentifier*>(names[i]);
  constants->count = name_count;
  record->constants = constants;
  return record;
}

}  // namespace

CompiledFunctionCell* ScriptInterpreter::CompileEval(ScriptContext& c, StringCell* source) {
  std::u16string_view text = StringText(source);
  size_t dot = text.find(u'.');
  std::u16string_view first = text.substr(0, dot);
  std::u16string_view second = dot == std::u16string_view::npos ? std::u16string_view() : text.substr(dot + 1);
  bool member = dot != std::u16string_view::npos;
  if (IsPlainIdentifier(first) && (!member || IsPlainIdentifier(second))) {
    ScriptIdentifier* names[2] = {c.globals.identifiers.FindOrIntern(first), nullptr};
    if (member) names[1] = c.globals.identifiers.FindOrIntern(second);
    if (!IsKeyword(c.globals, names[0]) && !(member && IsKeyword(c.globals, names[1]))) {
      if (!member) {
        const uint32_t words[] = {MakeInstruction(Opcode::EnsureStack, 1), MakeIndexCountInstruction(Opcode::GetName, 0, 0),
                                  MakeInstruction(Opcode::Return)};
        return MakeDirectCode(c.globals, words, 3, names, 1);
      }
      const uint32_t words[] = {MakeInstruction(Opcode::EnsureStack, 1), MakeIndexCountInstruction(Opcode::GetName, 0, 0),
                                MakeInstruction(Opcode::ToObject), MakeInstruction(Opcode::GetProperty, 1),
                                MakeInstruction(Opcode::Return)};
      return MakeDirectCode(c.globals, words, 5, names, 2);
    }
  }
  if (c.eval_compiler == nullptr) return nullptr;
  return c.eval_compiler->CompileEval(c, source);
}

// ---- The loop ----

// Code-generation tuning for GCC, the release compiler; clang has no such
// per-function options and would warn about each.
#if defined(__clang__)
#define GCC_TUNING(...)
#else
#define GCC_TUNING(...) gnu::optimize(__VA_ARGS__)
#endif

namespace {

class Runner {
 public:
  explicit Runner(ScriptContext& context)
      : c(context), g(context.globals), model(context.objects), plain_tables_(model.PlainTables()) {}
  // Each handler starts on its own 16 bytes: where they fall otherwise
  // moves with every change to the loop, and tight loops with it.
  [[GCC_TUNING("align-labels=16")]] int Run();

 private:
  // The failing instruction stays current.
  int Raise(int32_t kind, int32_t message, StringCell* text = nullptr) {
    c.pc = at_;
    c.SetPendingError(kind, message, text);
    return RUN_ERROR;
  }
  // RUN_BUDGET_SPENT is 0, which inside the loop means "go on".
  static constexpr int BUDGET_STOP = 100;
  int Stay(int code) {
    c.pc = at_;
    return code == RUN_BUDGET_SPENT ? BUDGET_STOP : code;
  }
  EngineValue& Top(int below = 0) { return c.stack_top[-below]; }
  void Push(const EngineValue& value) { *++c.stack_top = value; }
  EngineValue Pop() { return *c.stack_top--; }

  bool TakeUnit() {
    if (c.budget <= 0) return false;
    --c.budget;
    return true;
  }
  const uint32_t* FarTarget(uint32_t holder) const {
    return c.function->code + UnsignedOperand(c.function->code[holder]);
  }

  void SaveRegisters(ControlFrame* frame, const uint32_t* address) const { c.SaveRegisters(frame, address); }
  // The registers are copied a word at a time: copied in pairs they are read
  // as one wide load just after the loop wrote them as words, which stalls.
  [[gnu::noinline, GCC_TUNING("no-tree-slp-vectorize")]] int DoCall(uint32_t n, uint32_t kind);
  // A text method's call as its look-up left it: the text's wrapper is
  // made now, as the look-up would have made it, and the two go where a
  // method call has them.
  [[gnu::noinline]] int DoCallOnText(uint32_t n) {
    EngineValue* callee_slot = c.stack_top - n - 1;
    const EngineValue method = callee_slot[1];
    callee_slot[1] = ObjectValue(callee_slot->ToObject(g, c.runtime));
    *callee_slot = method;
    return DoCall(n, 1);
  }
  // The record of a value that is the built-in charAt or charCodeAt, or
  // null.
  const ScriptCell* TextMethodCode(const EngineValue& value) const noexcept {
    if (!value.IsObject()) return nullptr;
    ScriptObjectCell* method = ObjectOf(value);
    if (!IsFunctionObject(method) || method->IsHost()) return nullptr;
    const ScriptCell* code = static_cast<FunctionObjectCell*>(method)->code;
    return code == g.library_code[LIBRARY_CHAR_AT] || code == g.library_code[LIBRARY_CHAR_CODE_AT]
               ? code
               : nullptr;
  }
  // Whether a String wrapper's text conversion gives its text: the String
  // prototype's own toString is the built-in one. A method given its text
  // directly needs that at its call, when its arguments could have changed
  // it.
  bool TextOfWrapperIsText() noexcept {
    auto* prototype = static_cast<ScriptObjectCell*>(c.runtime->prototypes[BUILTIN_STRING]);
    PropertyEntry entry;
    ScriptIdentifier* name = g.Predefined(ScriptEngineGlobals::PREDEFINED_TO_STRING);
    if (prototype == nullptr ||
        !(PropertyTable::IsIndexed(prototype->properties)
              ? FindIndexedNameKept(prototype, name, &entry)
              : PropertyTable::FindName(prototype->properties, name, &entry)) ||
        IsAccessor(entry.Value()) || !entry.Value().IsObject()) {
      return false;
    }
    ScriptObjectCell* method = ObjectOf(entry.Value());
    return IsFunctionObject(method) && !method->IsHost() &&
           static_cast<FunctionObjectCell*>(method)->code ==
               g.library_code[ScriptEngineGlobals::LIBRARY_STRING_TO_STRING];
  }
  // The built-in charAt or charCodeAt that the words after a text's
  // ToObject look up and call as a method of the text (Dup, GetProperty,
  // CheckType 0, Swap), when the String prototype holds it as its own
  // plain entry; null for any other method, a user's among them, whose
  // this may be seen as an object.
  ScriptObjectCell* TextMethodAhead(const uint32_t* pc) noexcept {
    const auto op = [pc](int i) { return static_cast<Opcode>(InstructionOpcode(pc[i])); };
    if (op(1) != Opcode::Dup || op(2) != Opcode::GetProperty || op(3) != Opcode::CheckType ||
        UnsignedOperand(pc[3]) != 0 || op(4) != Opcode::Swap || c.runtime == nullptr) {
      return nullptr;
    }
    ScriptCell* constant = Constant(c.function, UnsignedOperand(pc[2]));
    if (constant == nullptr || constant->IsObject() || constant->Kind() != CELL_KIND_IDENTIFIER)
      return nullptr;
    auto* prototype = static_cast<ScriptObjectCell*>(c.runtime->prototypes[BUILTIN_STRING]);
    if (prototype == nullptr || ScriptObject::HostOf(prototype) != nullptr) return nullptr;
    PropertyEntry entry;
    if (!PropertyTable::FindName(prototype->properties, static_cast<ScriptIdentifier*>(constant),
                                 &entry) ||
        IsAccessor(entry.Value()) || !entry.Value().IsObject()) {
      return nullptr;
    }
    return TextMethodCode(entry.Value()) != nullptr ? ObjectOf(entry.Value()) : nullptr;
  }
  int DoCallWithArrayArgs();
  int CallHost(ScriptObjectCell* callee, uint32_t n, uint32_t kind, bool resumed);
  int FinishHost(int32_t flags, const ScriptValue& result, uint32_t kind);
  [[gnu::noinline, GCC_TUNING("no-tree-slp-vectorize")]] int DoReturn(bool store_value);
  // A return into a native's stub goes straight on to the routine's next step.
  [[gnu::noinline]] int DoReturnAndStep() {
    int code = DoReturn(true);
    if (code != 0) return code;
    const uint32_t word = *c.pc;
    if (InstructionOpcode(word) != static_cast<unsigned>(Opcode::NativeStep)) return 0;
    at_ = c.pc++;
    return DoNativeStep(static_cast<int>(UnsignedOperand(word)));
  }
  int DoThrow();
  [[gnu::noinline]] int DoEnsureStack(uint32_t n);
  int DoNativeStep(int state);
  int CallGetter(const EngineValue& accessor, const EngineValue& receiver, EngineValue* value, bool* called);
  int CallSetter(const EngineValue& accessor, const EngineValue& receiver, const EngineValue& value, int32_t message);
  int PutAnswer(int answer, const EngineValue& accessor, const EngineValue& receiver, const EngineValue& value,
                int32_t setter_message, int pop);
  [[gnu::noinline]] int NameAccess(Opcode op, ScriptIdentifier* name, uint32_t skip, uint32_t word, int operands);
  int DoEval(uint32_t mode);
  int DoDebugEvent(uint32_t word);
  int DoRegExpLiteral(uint32_t index);
  int DoNewRegExp();
  int DoRegExpMatch(uint32_t mode, bool hold_statics);
  int DoRegExpCompile();
  // The text of a pattern or of the flags, which are the top operand
  // (undefined flags: none, *text then null). Flags that are an object are
  // converted by the driver first; a pattern that is an object other than
  // a RegExp is a TypeError. 0 to go on.
  int RegExpText(const EngineValue& value, bool flags, std::u16string* out, const std::u16string_view** text,
                 std::u16string_view* view);
  // The string of a String object whose "toString" is the library's own,
  // which is what that function would answer; null for any other object.
  [[gnu::noinline]] const EngineValue* StringOfWrapper(ScriptObjectCell* object) {
    if (!plain_tables_ || object->ObjectClass() != OBJECT_CLASS_STRING || ScriptObject::HostOf(object) != nullptr) {
      return nullptr;
    }
    EngineValue method;
    if (FindOnChain(object, g.Predefined(ScriptEngineGlobals::PREDEFINED_TO_STRING), &method) != 2 || !method.IsObject() || IsAccessor(method)) {
      return nullptr;
    }
    ScriptObjectCell* function = ObjectOf(method);
    if (function->ObjectClass() != OBJECT_CLASS_FUNCTION ||
        static_cast<FunctionObjectCell*>(function)->code != g.library_code[ScriptEngineGlobals::LIBRARY_STRING_TO_STRING]) {
      return nullptr;
    }
    PropertyEntry entry;
    if (!PropertyTable::FindName(object->properties, g.Predefined(ScriptEngineGlobals::PREDEFINED_PRIMITIVE_SLOT),
                                 &entry) ||
        !entry.Value().IsString()) {
      return nullptr;
    }
    return &entry.Value();
  }
  // One instruction with the registers in the context.
  [[gnu::noinline]] int Step();
  [[gnu::noinline]] int StoreNewElement(ArrayObjectCell* array, uint32_t index);
  [[gnu::noinline]] int PutByKeyName(ScriptObjectCell* object, ScriptIdentifier* name, StringCell* text, bool absent);
  // The model's HasNamedWithValue for an object that is neither a host's
  // nor a function, its own table searched here when it is the engine's.
  // An entry found in the object's own table is left in *own as well.
  [[gnu::always_inline]] int FindOnChain(ScriptObjectCell* object, ScriptIdentifier* name,
                                         EngineValue* value, PropertyEntry* own = nullptr) {
    if (plain_tables_) {
      PropertyEntry entry;
      if (PropertyTable::IsIndexed(object->properties) ? FindIndexedNameKept(object, name, &entry)
                                                      : PropertyTable::FindName(object->properties, name, &entry)) {
        *value = entry.Value();
        if (own != nullptr) *own = entry;
        return 2;
      }
      object = object->prototype;
      if (object == nullptr) return 0;
    }
    return model.HasNamedWithValue(c, object, name, value);
  }
  // A name's entry in an indexed table, as the table would find it. The
  // entries found last are kept by name, mostly a global object's
  // variables read in a loop, and trusted on the same terms as the text
  // key's entry below: no collection since, and the entry still holds the
  // name, which every move or removal of it would change.
  bool FindIndexedNameKept(ScriptObjectCell* object, ScriptIdentifier* name, PropertyEntry* entry) noexcept {
    const uint64_t collections = g.heap.Stats().collections;
    KeyEntry& kept = kept_names_[(reinterpret_cast<uintptr_t>(name) >> 4) % KEPT_NAMES];
    if (kept.object == object && kept.name == name && kept.collections == collections &&
        kept.entry.Key() == reinterpret_cast<uintptr_t>(name) && !(kept.entry.Flags() & PROPERTY_INDEX_KEY)) {
      *entry = kept.entry;
      return true;
    }
    if (!PropertyTable::FindName(object->properties, name, entry)) return false;
    kept = {object, name, *entry, collections};
    return true;
  }
  // The identifier of a text key that is no index text, when one exists:
  // no object holds a name never interned. Never allocates.
  ScriptIdentifier* ExistingKeyName(const EngineValue& key) noexcept {
    const auto* string = static_cast<StringCell*>(key.AsCell());
    const std::u16string_view text = StringText(string);
    if (ParseArrayIndex(text.data(), text.data() + text.size()) != NOT_ARRAY_INDEX) return nullptr;
    return g.identifiers.FindString(string);
  }
  // Run's stores to names and its hidden variables, out of its line so
  // that the loop's own code stays as it is. The first scope object that
  // holds the name takes the value in place when it holds it in its own
  // table, as NameAccess would store it (a read-only entry keeps its
  // value): the object is a plain engine one, neither array, host nor
  // function, the entry no accessor and the name none that a page made an
  // accessor. Passing an object means its own table lacks the name and it
  // has no prototype that could hold it.
  [[gnu::noinline]] bool PutInScope(ScriptIdentifier* name, uint32_t hops, const EngineValue& value) noexcept {
    if (name->header & ACCESSOR_FLAG) return false;
    ScriptCell* node = c.scope;
    for (; hops > 0 && node != nullptr; --hops) node = ScopeParent(node);
    for (; node != nullptr; node = ScopeParent(node)) {
      if (node->Kind() != CELL_KIND_SCOPE_NODE) continue;
      auto* object = static_cast<ScriptObjectCell*>(static_cast<ScopeNodeCell*>(node)->object);
      if (object == nullptr || ScriptObject::HostOf(object) != nullptr || object->ObjectClass() == OBJECT_CLASS_FUNCTION ||
          object->ObjectClass() == OBJECT_CLASS_ARRAY) {
        return false;
      }
      // A global variable written in a loop is found where the last read or
      // write of it found it.
      PropertyEntry entry;
      if (PropertyTable::IsIndexed(object->properties)
              ? FindIndexedNameKept(object, name, &entry)
              : PropertyTable::FindName(object->properties, name, &entry)) {
        if (IsAccessor(entry.Value())) return false;
        OverwriteEntry(entry, value, 0);
        return true;
      }
      if (object->prototype != nullptr) return false;
    }
    return false;
  }
  // A hidden variable that the activation's own table holds is read onto
  // the stack above `sp` or written from `sp` there, as the activation's
  // define would write it, when its name exists already: nothing allocates.
  [[gnu::noinline]] bool ActivationVar(uint32_t word, EngineValue* sp) noexcept {
    ScriptObjectCell* activation = c.activation;
    if (activation == nullptr || activation->IsHost()) return false;
    ScriptIdentifier* name = g.identifiers.FindValueName(UnsignedOperand(word));
    PropertyEntry entry;
    if (name == nullptr || !PropertyTable::FindName(activation->properties, name, &entry)) return false;
    if (static_cast<Opcode>(InstructionOpcode(word)) == Opcode::GetActivationVar) {
      sp[1] = entry.Value();
    } else {
      OverwriteEntry(entry, *sp, PROPERTY_FORCE);
    }
    return true;
  }
  // Run's reads and writes by a text key, out of its line so that the
  // loop's own code stays as it is. A read of a named property of an
  // object that is no function, found along a chain with no host and no
  // getter, as GetProperty's fast path reads one.
  [[gnu::noinline]] bool ReadByTextKey(ScriptObjectCell* object, const EngineValue& key, EngineValue* value) {
    if (object->ObjectClass() == OBJECT_CLASS_FUNCTION || ScriptObject::HostOf(object) != nullptr) return false;
    ScriptIdentifier* name = ExistingKeyName(key);
    if (name == nullptr) return false;
    PropertyEntry entry;
    EngineValue found;
    if (OwnKeyEntry(object, name, &entry)) {
      found = entry.Value();
    } else if (object->prototype == nullptr || model.HasNamedWithValue(c, object->prototype, name, &found) != 2) {
      return false;
    }
    if (IsAccessor(found)) return false;
    *value = found;
    return true;
  }
  // The own entry of a text key's name. The last one an indexed table gave
  // is kept for the write that follows a read by one key, as in
  // o[k] = o[k] + 1: good while no collection has freed its block and the
  // entry still holds the name, which the moves of a removal and a new
  // place in a grown table would change. A linear table is searched anew.
  bool OwnKeyEntry(ScriptObjectCell* object, ScriptIdentifier* name, PropertyEntry* entry) noexcept {
    const uint64_t collections = g.heap.Stats().collections;
    const PropertyEntry& kept = last_key_.entry;
    if (last_key_.object == object && last_key_.name == name && last_key_.collections == collections &&
        kept.Key() == reinterpret_cast<uintptr_t>(name) && !(kept.Flags() & PROPERTY_INDEX_KEY)) {
      *entry = kept;
      return true;
    }
    if (!PropertyTable::FindName(object->properties, name, entry)) return false;
    if (PropertyTable::IsIndexed(object->properties)) last_key_ = {object, name, *entry, collections};
    return true;
  }
  // A write to a plain object's own property that is no accessor, as
  // PutProperty's fast path writes one (a read-only one keeps its value);
  // *name is the key's identifier, or null when there is none, and
  // *absent tells that the own table lacks it and no accessor has it.
  [[gnu::noinline]] bool WriteOwnByTextKey(ScriptObjectCell* object, const EngineValue& key, const EngineValue& value,
                                           ScriptIdentifier** name, bool* absent) noexcept {
    *name = ExistingKeyName(key);
    *absent = *name == nullptr;
    PropertyEntry entry;
    if (*name == nullptr || ((*name)->header & ACCESSOR_FLAG)) return false;
    if (!OwnKeyEntry(object, *name, &entry)) {
      *absent = true;
      return false;
    }
    if (IsAccessor(entry.Value())) return false;
    if (!(entry.Flags() & PROPERTY_READ_ONLY)) entry.Value() = value;
    return true;
  }
  bool HasKey(ScriptObjectCell* object, const EngineValue& key, bool own, bool enumerable_only);
  EngineValue KeyValue(ScriptObjectCell* object, const EngineValue& key);
  int DefineAccessor(bool getter);
  uint32_t KeyIndex(const EngineValue& key, StringCell** text);
  StringCell* ClassName(ScriptObjectCell* object);
  EngineValue BuildForInList(ScriptObjectCell* object);

  ScriptContext& c;
  ScriptEngineGlobals& g;
  ScriptObjectModel& model;
  const bool plain_tables_;
  const uint32_t* at_ = nullptr;
  struct KeyEntry {
    ScriptObjectCell* object = nullptr;
    ScriptIdentifier* name = nullptr;
    PropertyEntry entry;
    uint64_t collections = 0;
  };
  KeyEntry last_key_;
  static constexpr size_t KEPT_NAMES = 32;
  KeyEntry kept_names_[KEPT_NAMES];
  // A name read's entry kept by the reading word, for as long as the scope
  // its search starts from (past those the word skips) is the same and no collection has run: the
  // name was in the own table of the first scope object the search met, so no other object could
  // come to hide it. The entry still holding the name shows that it was neither moved nor removed.
  struct NameRead {
    const uint32_t* pc = nullptr;
    ScriptCell* scope = nullptr;
    ScriptIdentifier* name = nullptr;
    ScriptObjectCell* object = nullptr;
    PropertyEntry entry;
    uint64_t collections = 0;
  };
  static constexpr size_t KEPT_READS = 64;
  NameRead name_reads_[KEPT_READS];
  static size_t NameReadSlot(const uint32_t* pc) noexcept {
    return (reinterpret_cast<uintptr_t>(pc) >> 2) % KEPT_READS;
  }
};

// The name instructions; a dynamic form has its name index and skip count
// (or, for DeclareVarDynamic, the index alone) in the `operands` topmost
// slots, which stay until the instruction is done so that it can run again.
int Runner::NameAccess(Opcode op, ScriptIdentifier* name, uint32_t skip, uint32_t word, int operands) {
  if (name == nullptr) return Stay(RUN_ABORT);
  if (op == Opcode::DeclareVar) {
    ScriptCell* node = c.scope;
    while (node != nullptr && !(node->Kind() == CELL_KIND_SCOPE_NODE && (node->header & SCOPE_VARIABLE_OBJECT))) {
      node = ScopeParent(node);
    }
    auto* object = node ? static_cast<ScriptObjectCell*>(static_cast<ScopeNodeCell*>(node)->object) : c.runtime;
    if (!model.HasOwnNamed(c, object, name) && model.AllowsEngineProperty(c, object, name)) {
      uint8_t attributes = ((word >> 24) & 1 ? PROPERTY_DONT_ENUM : 0) | ((word >> 25) & 1 ? PROPERTY_DONT_DELETE : 0);
      model.DefineNamed(c, object, name, EngineValue::Undefined(), attributes);
    }
    c.stack_top -= operands;
    return 0;
  }
  if (op == Opcode::GetNameWithThis && c.call_state == CALL_STATE_GETTER_THIS) {
    // The getter's result came back above the this kept for the call.
    c.call_state = CALL_STATE_IDLE;
    EngineValue value = Pop();
    EngineValue this_value = Pop();
    if (!value.IsObject()) return Raise(ERROR_KIND_TYPE, MESSAGE_CALLEE_NOT_OBJECT);
    c.stack_top -= operands;
    Push(value);
    Push(this_value);
    return 0;
  }
  EngineValue found;
  bool found_known = false;
  PropertyEntry own;
  ScopeNodeCell* holder = c.FindInScope(name, skip, &found, &found_known, op == Opcode::PutName ? &own : nullptr);
  if (op == Opcode::PutName) {
    // The search's own entry of a plain engine object takes the value in
    // place, as the guarded put would store it: read-only entries keep
    // theirs; accessors, arrays and hosts take the guarded put.
    if (own.block != nullptr) {
      auto* object = static_cast<ScriptObjectCell*>(holder->object);
      if (!object->IsHost() && object->ObjectClass() != OBJECT_CLASS_ARRAY && !IsAccessor(own.Value())) {
        OverwriteEntry(own, Top(operands), 0);
        c.stack_top -= 1 + operands;
        return 0;
      }
    }
    ScriptObjectCell* object = holder ? static_cast<ScriptObjectCell*>(holder->object) : GlobalOfScope(c.scope);
    if (object == nullptr) object = c.runtime;
    EngineValue value = Top(operands);
    EngineValue accessor;
    // A host global can tell a store to a name nothing holds from any other.
    ImplicitGlobalStore marker(c, holder == nullptr);
    int answer = model.PutNamed(c, object, name, value, &accessor);
    return PutAnswer(answer, accessor, ObjectValue(object), value, MESSAGE_NAME_SETTER, 1 + operands);
  }
  if (op == Opcode::FindNameBase) {
    c.stack_top -= operands;
    Push(holder ? ObjectValue(holder->object) : EngineValue::Boolean(false));
    return 0;
  }
  if (op == Opcode::DeleteName) {
    Push(EngineValue::Boolean(holder ? model.DeleteNamed(c, static_cast<ScriptObjectCell*>(holder->object), name)
                                     : true));
    return 0;
  }
  if (holder == nullptr) {
    if (op == Opcode::GetNameOrUndefined) {
      Push(EngineValue::Undefined());
      return 0;
    }
    return Raise(ERROR_KIND_REFERENCE, MESSAGE_UNDEFINED_VARIABLE, MakeStringFromIdentifier(g, name));
  }
  auto* object = static_cast<ScriptObjectCell*>(holder->object);
  EngineValue value = found;
  int answer = found_known ? ScriptObjectModel::GET_FOUND : model.GetNamed(c, object, name, &value);
  if (answer == ScriptObjectModel::GET_WAIT) return Stay(RUN_STOPPED);
  if (answer != ScriptObjectModel::GET_FOUND) value.SetUndefined();
  if (op == Opcode::GetNameWithThis) {
    bool plain = (holder->header & SCOPE_VARIABLE_OBJECT) || object->Kind() == OBJECT_FLAGS_GLOBAL;
    EngineValue this_value = plain ? EngineValue::Null() : ObjectValue(object);
    if (IsAccessor(value)) {
      bool called = false;
      EngineValue accessor = value;
      // The this waits on the stack; the instruction runs again for the result.
      Push(this_value);
      int code = CallGetter(accessor, ObjectValue(object), &value, &called);
      if (called) {
        c.call_state = CALL_STATE_GETTER_THIS;
        return Stay(code);
      }
      --c.stack_top;
    }
    if (!value.IsObject()) return Raise(ERROR_KIND_TYPE, MESSAGE_CALLEE_NOT_OBJECT);
    c.stack_top -= operands;
    Push(value);
    Push(this_value);
    return 0;
  }
  if (IsAccessor(value)) {
    bool called = false;
    int code = CallGetter(value, ObjectValue(object), &value, &called);
    if (called) {
      c.stack_top -= operands;
      return code;
    }
  }
  c.stack_top -= operands;
  Push(value);
  return 0;
}

int Runner::CallGetter(const EngineValue& accessor, const EngineValue& receiver, EngineValue* value, bool* called) {
  *called = false;
  EngineValue getter;
  ScriptIdentifier* get = g.identifiers.FindOrIntern(std::string_view("get"));
  if (model.GetNamed(c, ObjectOf(accessor), get, &getter) != ScriptObjectModel::GET_FOUND || getter.IsUndefined()) {
    value->SetUndefined();
    return 0;
  }
  c.request_count = 2;
  c.request[0] = receiver;
  c.request[1] = getter;
  *called = true;
  return RUN_CALL_GETTER;
}

int Runner::CallSetter(const EngineValue& accessor, const EngineValue& receiver, const EngineValue& value,
                       int32_t message) {
  EngineValue setter;
  ScriptIdentifier* set = g.identifiers.FindOrIntern(std::string_view("set"));
  if (model.GetNamed(c, ObjectOf(accessor), set, &setter) != ScriptObjectModel::GET_FOUND || setter.IsUndefined()) {
    return Raise(ERROR_KIND_TYPE, message);
  }
  c.request_count = 3;
  c.request[0] = receiver;
  c.request[1] = setter;
  c.request[2] = value;
  return RUN_CALL_SETTER;
}

// The guarded put's answer; the put's operands are `pop` slots.
int Runner::PutAnswer(int answer, const EngineValue& accessor, const EngineValue& receiver, const EngineValue& value,
                      int32_t setter_message, int pop) {
  switch (answer) {
    case ScriptObjectModel::PUT_CONVERT_NUMBER: return Stay(RUN_CONVERT_NUMBER);
    case ScriptObjectModel::PUT_CONVERT_STRING: return Stay(RUN_CONVERT_STRING);
    case ScriptObjectModel::PUT_BAD_LENGTH: return Raise(ERROR_KIND_RANGE, MESSAGE_BAD_LENGTH);
    case ScriptObjectModel::PUT_WAIT: return Stay(RUN_STOPPED);
    case ScriptObjectModel::PUT_CALL_SETTER: {
      EngineValue a = accessor, r = receiver, v = value;
      int code = CallSetter(a, r, v, setter_message);
      if (code == RUN_CALL_SETTER) c.stack_top -= pop;
      return code;
    }
    default:
      c.stack_top -= pop;
      return 0;
  }
}

int Runner::DoCall(uint32_t n, uint32_t kind) {
  if (c.call_state == CALL_STATE_IDLE) {
    if (!TakeUnit()) return Stay(RUN_BUDGET_SPENT);
    c.call_state = CALL_STATE_STARTED;
  } else if (c.call_state != CALL_STATE_STARTED) {
    // A host call already under way: its frame is pushed.
    ScriptObjectCell* callee = ObjectOf(*c.frame_base);
    return CallHost(callee, static_cast<uint32_t>(c.argument_count), kind, c.call_state == CALL_STATE_HOST);
  }
  EngineValue* callee_slot = c.stack_top - n - 1;
  if (!callee_slot->IsObject()) {
    c.call_state = CALL_STATE_IDLE;
    return Raise(ERROR_KIND_TYPE, MESSAGE_CALLEE_NOT_OBJECT);
  }
  ScriptObjectCell* callee = ObjectOf(*callee_slot);
  if (!IsFunctionObject(callee)) {
    if (callee->ObjectClass() == OBJECT_CLASS_REGEXP && kind <= 1) {
      EngineValue exec;
      ScriptIdentifier* name = g.identifiers.FindOrIntern(std::string_view("exec"));
      if (model.GetNamed(c, callee, name, &exec) == ScriptObjectModel::GET_FOUND && exec.IsObject() &&
          IsFunctionObject(ObjectOf(exec))) {
        callee_slot[1] = *callee_slot;
        *callee_slot = exec;
        callee = ObjectOf(exec);
      }
    }
    if (!IsFunctionObject(callee)) {
      c.call_state = CALL_STATE_IDLE;
      return Raise(ERROR_KIND_TYPE, kind == 2 ? MESSAGE_NOT_CONSTRUCTOR : MESSAGE_NOT_FUNCTION);
    }
  }
  ScriptObjectCell* this_object = callee_slot[1].IsObject() ? ObjectOf(callee_slot[1]) : nullptr;
  if (callee->IsHost()) {
    ControlFrame* frame = c.PushFrame(FRAME_HANDLER);
    if (frame == nullptr) {
      c.call_state = CALL_STATE_IDLE;
      return Stay(RUN_CONTROL_OVERFLOW);
    }
    SaveRegisters(frame, at_);
    if (!ScriptInterpreter::EnsureRoom(c, nullptr, static_cast<int32_t>(n), 1, n + 2)) {
      c.PopFrame();
      c.call_state = CALL_STATE_IDLE;
      return Stay(RUN_ABORT);
    }
    c.frame_base = c.stack_top - n - 1;
    c.argument_count = static_cast<int32_t>(n);
    c.this_object = this_object;
    c.call_state = 0;
    return CallHost(callee, n, kind, false);
  }
  auto* function = static_cast<FunctionObjectCell*>(callee);
  auto* record = static_cast<CompiledFunctionCell*>(function->code);
  uint16_t frame_kind = FRAME_CALL;
  if (kind == 2) {
    if (function->construct_code != nullptr) {
      record = static_cast<CompiledFunctionCell*>(function->construct_code);
      frame_kind = FRAME_CONSTRUCT_RECORD;
    } else {
      frame_kind = FRAME_CONSTRUCT;
    }
  } else if (kind == 3) {
    if (record->native_script != nullptr) record = static_cast<CompiledFunctionCell*>(record->native_script);
    frame_kind = FRAME_REENTRY;
  }
  ControlFrame* frame = c.PushFrame(frame_kind);
  if (frame == nullptr) {
    c.call_state = CALL_STATE_IDLE;
    return Stay(RUN_CONTROL_OVERFLOW);
  }
  SaveRegisters(frame, c.pc);
  if (c.FreeSlots() < RoomNeeded(record, static_cast<int32_t>(n), 0) &&
      !ScriptInterpreter::EnsureRoom(c, record, static_cast<int32_t>(n), 0, n + 2)) {
    c.PopFrame();
    c.call_state = CALL_STATE_IDLE;
    return Stay(RUN_ABORT);
  }
  c.function = record;
  c.frame_base = c.stack_top - n - 1;
  c.argument_count = static_cast<int32_t>(n);
  c.pc = record->code;
  c.scope = function->scope;
  c.this_object = c.frame_base[1].IsObject() ? ObjectOf(c.frame_base[1]) : nullptr;
  c.activation = nullptr;
  c.call_state = CALL_STATE_IDLE;
  if (record->native_step != 0 && frame_kind != FRAME_REENTRY) return DoNativeStep(0);
  ScriptActivation::Enter(c, function, record);
  if (frame_kind == FRAME_CONSTRUCT) {
    EngineValue prototype;
    ScriptIdentifier* name = g.Predefined(ScriptEngineGlobals::PREDEFINED_PROTOTYPE);
    if (model.GetNamed(c, function, name, &prototype) != ScriptObjectModel::GET_FOUND || !prototype.IsObject()) {
      prototype = ObjectValue(c.runtime->prototypes[0]);
    }
    c.this_object = model.MakeObject(c, ObjectOf(prototype), OBJECT_CLASS_OBJECT);
  }
  return 0;
}

// [callee, this, list]: the list's elements become the arguments, read one
// by one with the list kept on the top so that a read that waits can resume.
int Runner::DoCallWithArrayArgs() {
  if (c.call_state != CALL_STATE_IDLE && (c.call_state < CALL_STATE_LIST_FIRST || c.call_state > CALL_STATE_LIST_LAST)) {
    // The call itself is under way (a host call that waited).
    return DoCall(0, 0);
  }
  uint32_t next = 0;
  if (c.call_state == CALL_STATE_IDLE) {
    if (!TakeUnit()) return Stay(RUN_BUDGET_SPENT);
  } else {
    next = c.call_state - CALL_STATE_LIST_FIRST;
  }
  EngineValue list = Top();
  uint32_t length = 0;
  // A plain array's own length and elements are read where they stand.
  bool plain_array = plain_tables_ && list.IsObject() && ObjectOf(list)->ObjectClass() == OBJECT_CLASS_ARRAY &&
                     ScriptObject::HostOf(ObjectOf(list)) == nullptr;
  if (list.IsObject()) {
    EngineValue value;
    ScriptIdentifier* name = g.Predefined(ScriptEngineGlobals::PREDEFINED_LENGTH);
    const EngineValue* own = plain_array ? PropertyTable::FirstNamedValue(ObjectOf(list)->properties, name) : nullptr;
    if (own != nullptr && own->IsNumber()) {
      length = ScriptToUint32(own->AsNumber());
    } else if (model.GetNamed(c, ObjectOf(list), name, &value) == ScriptObjectModel::GET_FOUND) {
      length = ScriptToUint32(value.IsNumber() ? value.AsNumber() : value.IsObject() ? 0 : value.ToNumber());
    }
  }
  if (length > MAX_LIST_ARGUMENTS) {
    c.call_state = CALL_STATE_IDLE;
    return Raise(ERROR_KIND_RANGE, MESSAGE_LIST_TOO_LONG);
  }
  if (next > length) return Stay(RUN_ABORT);
  // The elements read so far lie below the list; room for the rest and the list.
  if (!ScriptInterpreter::EnsureRoom(c, nullptr, 0, length - next + 1, next + 3)) {
    c.call_state = CALL_STATE_IDLE;
    return Stay(RUN_ABORT);
  }
  for (uint32_t i = next; i < length; ++i) {
    EngineValue element;
    PropertyEntry entry;
    if (plain_array && PropertyTable::FindElement(ObjectOf(list)->properties, i, &entry) &&
        !IsAccessor(entry.Value()) && !entry.Value().IsAliasMarker()) {
      Top() = entry.Value();
      Push(list);
      continue;
    }
    int answer = model.GetIndexed(c, ObjectOf(list), i, &element);
    if (answer == ScriptObjectModel::GET_WAIT) {
      c.call_state = CALL_STATE_LIST_FIRST + i;
      return Stay(RUN_STOPPED);
    }
    if (answer != ScriptObjectModel::GET_FOUND || IsAccessor(element)) element.SetUndefined();
    Top() = element;
    Push(list);
  }
  --c.stack_top;
  c.call_state = CALL_STATE_STARTED;
  return DoCall(length, 0);
}

int Runner::CallHost(ScriptObjectCell* callee, uint32_t n, uint32_t kind, bool resumed) {
  HostObject* host = static_cast<HostObjectCell*>(callee)->host;
  if (c.call_state != CALL_STATE_HOST && !resumed) {
    const char* signature = model.HostSignature(callee);
    if (signature != nullptr && *signature != 0) {
      size_t length = std::strlen(signature);
      // Two steps per argument: even converts in place, odd takes a conversion back.
      for (uint32_t cursor = c.call_state; cursor < 2 * n; cursor = c.call_state) {
        uint32_t position = cursor / 2;
        char letter = signature[position < length ? position : length - 1];
        EngineValue& argument = c.frame_base[2 + position];
        if (cursor % 2 == 1) {
          argument = Pop();
        }
        if (argument.IsObject() && (letter == 'S' || letter == 's' || letter == 'n')) {
          if (cursor % 2 == 0) {
            c.call_state = cursor + 1;
            Push(argument);
            return Stay(letter == 'n' ? RUN_CONVERT_NUMBER : RUN_CONVERT_STRING);
          }
        }
        if (letter == 's' || (letter == 'S' && !argument.IsUndefined() && !argument.IsNull())) {
          if (!argument.IsString() && !argument.IsObject()) argument = StringValue(argument.ToString(g));
        } else if (letter == 'n') {
          if (!argument.IsNumber() && !argument.IsObject()) argument = EngineValue::Number(argument.ToNumber());
        } else if (letter == 'b') {
          argument = EngineValue::Boolean(argument.ToBoolean());
        }
        c.call_state = 2 * (position + 1);
      }
    }
  }
  c.call_state = CALL_STATE_HOST;
  ScriptValue result;
  ScriptObjectCell* self = c.this_object != nullptr ? c.this_object : c.runtime;
  int32_t flags = 0;
  if (host == nullptr) return FinishHost(0, result, kind);
  if (resumed) {
    // The value the host left on suspending comes back in the result record.
    ToScriptValue(g, *c.stack_top, &result);
    flags = kind == 2 ? host->Construct(self, nullptr, -1, &result, c.host_context)
                      : host->Call(self, nullptr, -1, &result, c.host_context);
  } else {
    ScriptValue inline_arguments[HOST_ARGUMENTS_INLINE];
    ScriptValue* arguments = inline_arguments;
    Own<ScriptValue[]> heap_arguments;
    if (n > HOST_ARGUMENTS_INLINE) {
      heap_arguments = MakeOwnArray<ScriptValue>(n);
      if (heap_arguments == nullptr) RaiseFailure(Status(STATUS_NO_MEMORY));
      arguments = heap_arguments.get();
    }
    for (uint32_t i = 0; i < n; ++i) ToScriptValue(g, c.frame_base[2 + i], &arguments[i]);
    c.stack_top = c.frame_base + 1 + n;
    flags = kind == 2 ? host->Construct(self, arguments, static_cast<int32_t>(n), &result, c.host_context)
                      : host->Call(self, arguments, static_cast<int32_t>(n), &result, c.host_context);
  }
  return FinishHost(flags, result, kind);
}

int Runner::FinishHost(int32_t flags, const ScriptValue& result, uint32_t kind) {
  EngineValue value;
  if (flags & CALL_SUSPEND) {
    c.stack_top = c.frame_base + 1 + c.argument_count;
    Push(FromScriptValue(g, result));
    c.suspend_flag = true;
    c.budget = 0;
    return Stay(RUN_STOPPED);
  }
  if (flags & CALL_YIELD) {
    c.stop_flag = true;
    c.budget = 0;
  }
  if (flags & CALL_VALUE) {
    value = FromScriptValue(g, result);
    c.last_value = value;
  } else if (flags & CALL_ABORT) {
    c.call_state = CALL_STATE_IDLE;
    return Stay(RUN_ABORT);
  } else if (flags & CALL_NO_MEMORY) {
    RaiseFailure(Status(STATUS_NO_MEMORY));
  } else if (flags & CALL_EXCEPTION) {
    value = FromScriptValue(g, result);
  } else if (flags & CALL_SECURITY_ERROR) {
    // Thrown below as a new Error.
  } else if (kind == 2) {
    value.SetUndefined();
  }
  // Leave the host frame: the value goes to the callee slot.
  ControlFrame* frame = c.frame_top;
  EngineValue* base = c.frame_base;
  *base = value;
  c.stack_top = base;
  c.frame_base = frame->frame_base;
  c.argument_count = frame->argument_count;
  c.this_object = frame->this_object;
  c.pc = frame->address + 1;
  c.PopFrame();
  c.call_state = CALL_STATE_IDLE;
  ScriptInterpreter::SyncStackSegment(c, true);
  if (!(flags & (CALL_VALUE | CALL_EXCEPTION | CALL_SECURITY_ERROR)) && kind == 2) {
    at_ = c.pc - 1;
    return Raise(ERROR_KIND_TYPE, MESSAGE_NOT_CONSTRUCTOR);
  }
  if ((flags & CALL_SECURITY_ERROR) && !(flags & (CALL_VALUE | CALL_EXCEPTION))) {
    at_ = c.pc - 1;
    return Raise(ERROR_KIND_ERROR, MESSAGE_SECURITY);
  }
  if ((flags & CALL_EXCEPTION) && !(flags & CALL_VALUE)) return DoThrow();
  if (c.stop_flag) return RUN_STOPPED;
  return 0;
}

int Runner::DoReturn(bool store_value) {
  uint16_t kind = c.frame_top->kind;
  if (kind == FRAME_HANDLER) return Stay(RUN_ABORT);
  if (kind == FRAME_DRIVER_CALL) return Stay(RUN_DRIVER_CALL_RETURNED);
  if (kind == FRAME_HOST_ENTRY) return Stay(RUN_HOST_ENTRY_RETURNED);
  EngineValue value = store_value ? *c.stack_top : *c.frame_base;
  if (kind != FRAME_EVAL && kind != FRAME_NATIVE_DONE) {
    ScriptActivation::Leave(c, static_cast<FunctionObjectCell*>(c.frame_base->AsCell()), c.function);
  }
  if (kind == FRAME_CONSTRUCT && !value.IsObject()) value = ObjectValue(c.this_object);
  ControlFrame* frame = c.frame_top;
  *c.frame_base = value;
  c.stack_top = c.frame_base;
  c.RestoreRegisters(*frame);
  c.call_state = CALL_STATE_IDLE;
  c.PopFrame();
  if (!HoldsFrameBase(c)) ScriptInterpreter::SyncStackSegment(c, true);
  return 0;
}

int Runner::DoThrow() {
  ControlFrame* target = c.handler;
  if (target == nullptr) return Stay(RUN_UNCAUGHT);
  EngineValue value = *c.stack_top;
  // Every call the throw passes is left, newest first.
  CompiledFunctionCell* running = c.function;
  EngineValue* base = c.frame_base;
  while (c.frame_top != target) {
    const ControlFrame& frame = *c.frame_top;
    if (frame.kind == FRAME_CALL || frame.kind == FRAME_CONSTRUCT_RECORD || frame.kind == FRAME_CONSTRUCT ||
        frame.kind == FRAME_REENTRY) {
      ScriptActivation::Leave(c, static_cast<FunctionObjectCell*>(base->AsCell()), running);
    }
    // A finally frame saves no registers: the function around it still runs.
    if (frame.function != nullptr) {
      running = frame.function;
      base = frame.frame_base;
    }
    c.PopFrame();
  }
  c.RestoreRegisters(*target);
  c.call_state = target->saved_call_state;
  ScriptInterpreter::SyncStackSegment(c, false);
  c.stack_top = target->saved_top;
  Push(value);
  c.handler = target->previous_handler;
  c.PopFrame();
  return 0;
}

int Runner::DoEnsureStack(uint32_t n) {
  if (c.FreeSlots() >= n) return 0;
  EngineValue* old_base = c.frame_base;
  EngineValue* old_top = c.stack_top;
  ptrdiff_t moved = 0;
  if (!c.GrowValueStack(n, old_base, &moved)) return Stay(RUN_STACK_OVERFLOW);
  c.frame_base = old_base + moved;
  for (ControlFrame* frame = c.handler; frame != nullptr && frame->frame_base == old_base;
       frame = frame->previous_handler) {
    frame->frame_base += moved;
    frame->saved_top += moved;
  }
  // A stack-slot activation follows its values.
  for (ScriptCell* node = c.scope; node != nullptr; node = ScopeParent(node)) {
    if (node->Kind() != CELL_KIND_VALUE_VECTOR) continue;
    auto* vector = static_cast<ValueVectorCell*>(node);
    if (vector->values >= old_base && vector->values <= old_top) vector->values += moved;
    break;
  }
  return 0;
}

int Runner::DoNativeStep(int state) {
  auto routine = reinterpret_cast<NativeStepRoutine>(c.function->native_step);
  NativeStepOut out;
  CompiledFunctionCell* function = c.function;
  int answer = routine(state, &c, &function, &out);
  c.function = function;
  switch (answer) {
    case 0:
      c.frame_top->kind = FRAME_NATIVE_DONE;
      return DoReturn(true);
    case 1: {
      c.frame_top->kind = FRAME_CALL;
      c.pc = out.address;
      // A stub's call of a script function is made here, as the loop would
      // make it next.
      const uint32_t word = *out.address;
      if (InstructionOpcode(word) != static_cast<unsigned>(Opcode::Call) || c.call_state != CALL_STATE_IDLE) return 0;
      const EngineValue& callee = c.stack_top[-static_cast<int>(OperandIndex(word)) - 1];
      if (!callee.IsObject() || !IsFunctionObject(ObjectOf(callee)) || ObjectOf(callee)->IsHost()) return 0;
      auto* record = static_cast<CompiledFunctionCell*>(static_cast<FunctionObjectCell*>(callee.AsCell())->code);
      if (record->native_step != 0) return 0;
      at_ = out.address;
      c.pc = out.address + 1;
      return DoCall(OperandIndex(word), OperandCount(word));
    }
    case 2: {
      if (c.budget == 0) c.budget = 1;
      c.pc = out.address;
      at_ = out.address - 1;
      // The out word runs as if it stood just before its return address.
      uint32_t word = out.instruction;
      if (InstructionOpcode(word) != static_cast<unsigned>(Opcode::Call)) return Stay(RUN_ABORT);
      return DoCall(OperandIndex(word), OperandCount(word));
    }
    case 3: {
      if (c.budget == 0) c.budget = 1;
      // The function again as callee, the slots above the base as this and arguments.
      uint32_t count = static_cast<uint32_t>(c.stack_top - c.frame_base);
      if (count == 0 || c.FreeSlots() < count + 1) return Stay(RUN_ABORT);
      EngineValue* callee = c.stack_top + 1;
      callee[0] = *c.frame_base;
      std::memmove(callee + 1, c.frame_base + 1, count * sizeof(EngineValue));
      c.stack_top = callee + count;
      c.pc = &c.native_words[0];
      at_ = c.pc;
      return DoCall(count - 1, 3);
    }
    case 5:
      return DoThrow();
    case 6:
      return Raise(out.error_kind, out.message);
    case 7:
      return Stay(RUN_STOPPED);
    default:
      return 0;
  }
}

bool Runner::HasKey(ScriptObjectCell* object, const EngineValue& key, bool own, bool enumerable_only) {
  StringCell* text = nullptr;
  uint32_t index = KeyIndex(key, &text);
  ScriptIdentifier* name = nullptr;
  if (index == NOT_ARRAY_INDEX) {
    // No engine table holds a name never interned, but a host object may.
    name = own ? g.identifiers.Find(StringText(text)) : InternKey(g, text);
    if (name == nullptr) return false;
  }
  if (own) {
    int attributes = model.OwnAttributes(c, object, name, index);
    return attributes >= 0 && !(enumerable_only && (attributes & PROPERTY_DONT_ENUM));
  }
  return name ? model.HasNamed(c, object, name) : model.HasIndexed(c, object, index);
}

// The key is an index when it is a number or a canonical array index text
// ("1", as __defineGetter__ passes it); else *text is its text.
uint32_t Runner::KeyIndex(const EngineValue& key, StringCell** text) {
  uint32_t index = IndexOfKey(key);
  if (index != NOT_ARRAY_INDEX) return index;
  *text = key.IsString() ? static_cast<StringCell*>(key.AsCell()) : key.ToString(g);
  std::u16string_view chars = StringText(*text);
  return ParseArrayIndex(chars.data(), chars.data() + chars.size());
}

EngineValue Runner::KeyValue(ScriptObjectCell* object, const EngineValue& key) {
  EngineValue value;
  StringCell* text = nullptr;
  uint32_t index = KeyIndex(key, &text);
  int answer;
  if (index != NOT_ARRAY_INDEX) {
    answer = model.GetIndexed(c, object, index, &value);
  } else {
    answer = model.GetNamed(c, object, InternKey(g, text), &value);
  }
  if (answer != ScriptObjectModel::GET_FOUND) value.SetUndefined();
  return value;
}

int Runner::DefineAccessor(bool getter) {
  EngineValue fn = Pop();
  EngineValue key = Pop();
  if (!Top().IsObject()) return Raise(ERROR_KIND_TYPE, MESSAGE_NO_OBJECT);
  ScriptObjectCell* object = ResolveHostProxy(ObjectOf(Top()));
  Top() = ObjectValue(object);
  StringCell* text = nullptr;
  uint32_t index = KeyIndex(key, &text);
  ScriptIdentifier* name = index == NOT_ARRAY_INDEX ? InternKey(g, text) : nullptr;
  EngineValue accessor = KeyValue(object, key);
  if (!IsAccessor(accessor)) {
    int attributes = model.OwnAttributes(c, object, name, index);
    if ((attributes >= 0 && (attributes & (PROPERTY_READ_ONLY | PROPERTY_DONT_DELETE))) ||
        (name != nullptr && !model.AllowsEngineProperty(c, object, name))) {
      c.stack_top += 2;
      return Raise(ERROR_KIND_TYPE, MESSAGE_NO_SETTER);
    }
    ScriptObjectCell* made = model.MakeObject(c, static_cast<ScriptObjectCell*>(c.runtime->prototypes[0]), OBJECT_CLASS_OBJECT);
    made->header |= ACCESSOR_FLAG;
    accessor = ObjectValue(made);
    model.DefineNamed(c, made, g.identifiers.FindOrIntern(std::string_view("get")), EngineValue::Undefined(), 0);
    model.DefineNamed(c, made, g.identifiers.FindOrIntern(std::string_view("set")), EngineValue::Undefined(), 0);
    if (name != nullptr) {
      // Names never used for accessors skip the accessor test.
      name->header |= ACCESSOR_FLAG;
      model.DefineNamed(c, object, name, accessor, 0);
    } else {
      c.runtime->flags |= 1;
      EngineValue ignored;
      model.PutIndexed(c, object, index, accessor, &ignored);
    }
  }
  model.DefineNamed(c, ObjectOf(accessor), g.identifiers.FindOrIntern(std::string_view(getter ? "get" : "set")), fn, 0);
  return 0;
}

StringCell* Runner::ClassName(ScriptObjectCell* object) {
  static constexpr const char* NAMES[12] = {"Object", "Boolean", "Array", "Date", "Function", "String",
                                            "Number", "RegExp", "Error", "Math", "Object", "Object"};
  if (object->IsHost() && static_cast<HostObjectCell*>(object)->class_name != nullptr) {
    return MakeString8(g, static_cast<HostObjectCell*>(object)->class_name);
  }
  uint32_t object_class = object->ObjectClass();
  return MakeString8(g, NAMES[object_class < 12 ? object_class : 0]);
}

EngineValue Runner::BuildForInList(ScriptObjectCell* object) {
  // A list is the keys of the chain at the start; while every table of the
  // chain keeps the same keys in the same order with the same flags, the
  // list made last time is that list.
  const bool keepable = !ChainHasHost(object);
  if (keepable && c.for_in_object == object && c.for_in_list != nullptr) {
    ForInKeyWalk compare{static_cast<ValueVectorCell*>(c.for_in_keys), false};
    if (compare.Walk(object)) return EngineValue::Reference(TAG_CELL, c.for_in_list);
  }
  uint32_t names = 0, indexes = 0;
  model.CountOwn(c, object, &names, &indexes);
  auto enumerable_names = [&](ScriptObjectCell* at) {
    uint32_t count_names = 0, count_indexes = 0;
    model.CountOwn(c, at, &count_names, &count_indexes);
    for (uint32_t i = 0; i < count_names; ++i) {
      uint8_t attributes = 0;
      if (model.OwnNameAt(c, at, i, &attributes) != nullptr && !(attributes & PROPERTY_DONT_ENUM)) return true;
    }
    return false;
  };
  if (indexes > 0 && object->ObjectClass() != 10) {
    uint8_t attributes = 0;
    bool fast = model.OwnIndexAt(c, object, 0, &attributes) == 0 &&
                model.OwnIndexAt(c, object, indexes - 1, &attributes) == indexes - 1;
    for (ScriptObjectCell* at = object; fast && at != nullptr; at = at->prototype) {
      uint32_t n = 0, i = 0;
      model.CountOwn(c, at, &n, &i);
      if ((at != object && i > 0) || enumerable_names(at)) fast = false;
    }
    if (fast) {
      EngineValue count;
      count.SetUnsigned(indexes);
      return count;
    }
  }
  // The list is the loop's own, never seen by the page: one vector of the
  // keys, read in place by ForInNext, with no setter of Array.prototype
  // running and no table to grow. A key is listed once: a prototype's key
  // is left out when an object before it on the chain has it enumerable.
  uint64_t most = 0;
  for (ScriptObjectCell* at = object; at != nullptr; at = at->prototype) {
    uint32_t count_names = 0, count_indexes = 0;
    model.CountOwn(c, at, &count_names, &count_indexes);
    most += uint64_t{count_names} + count_indexes;
  }
  if (most > UINT32_MAX / sizeof(EngineValue)) RaiseIfError(STATUS_OBJECT_TOO_LARGE);
  ValueVectorCell* list = ScriptObject::MakeValueVector(g.heap, static_cast<uint32_t>(most));
  uint32_t length = 0;
  auto listed_before = [&](ScriptObjectCell* at, ScriptIdentifier* name, uint32_t index) {
    for (ScriptObjectCell* before = object; before != at; before = before->prototype) {
      const int attributes = model.OwnAttributes(c, before, name, index);
      if (attributes >= 0 && !(attributes & PROPERTY_DONT_ENUM)) return true;
    }
    return false;
  };
  for (ScriptObjectCell* at = object; at != nullptr; at = at->prototype) {
    uint32_t count_names = 0, count_indexes = 0;
    model.CountOwn(c, at, &count_names, &count_indexes);
    for (uint32_t i = 0; i < count_indexes && length < list->count; ++i) {
      uint8_t attributes = 0;
      uint32_t index = model.OwnIndexAt(c, at, i, &attributes);
      if (index == NOT_ARRAY_INDEX || (attributes & PROPERTY_DONT_ENUM)) continue;
      if (at != object && listed_before(at, nullptr, index)) continue;
      list->values[length++].SetUnsigned(index);
    }
    for (uint32_t i = 0; i < count_names && length < list->count; ++i) {
      uint8_t attributes = 0;
      ScriptIdentifier* name = model.OwnNameAt(c, at, i, &attributes);
      if (name == nullptr || (attributes & PROPERTY_DONT_ENUM)) continue;
      if (at != object && listed_before(at, name, NOT_ARRAY_INDEX)) continue;
      list->values[length++] = StringValue(MakeStringFromIdentifier(g, name));
    }
  }
  list->count = length;
  const uint64_t key_words = ForInKeyWalk::Length(object);
  if (keepable && key_words <= UINT32_MAX / sizeof(EngineValue)) {
    ForInKeyWalk record{ScriptObject::MakeValueVector(g.heap, static_cast<uint32_t>(key_words)), true};
    record.Walk(object);
    c.for_in_object = object;
    c.for_in_list = list;
    c.for_in_keys = record.keys;
  }
  return EngineValue::Reference(TAG_CELL, list);
}

int Runner::DoEval(uint32_t mode) {
  if (!TakeUnit()) return Stay(RUN_BUDGET_SPENT);
  ControlFrame* frame = c.PushFrame(FRAME_EVAL);
  if (frame == nullptr) return Stay(RUN_CONTROL_OVERFLOW);
  CompiledFunctionCell* code = nullptr;
  if (c.stack_top->IsString()) {
    code = ScriptInterpreter::CompileEval(c, static_cast<StringCell*>(c.stack_top->AsCell()));
  }
  if (code == nullptr) {
    c.PopFrame();
    return Raise(ERROR_KIND_SYNTAX, MESSAGE_EVAL_SYNTAX);
  }
  SaveRegisters(frame, c.pc);
  if (!ScriptInterpreter::EnsureRoom(c, code, 0, 1, 1)) {
    c.PopFrame();
    return Stay(RUN_ABORT);
  }
  c.frame_base = c.stack_top;
  c.frame_base->SetNull();
  Push(EngineValue::Null());
  c.argument_count = 0;
  c.function = code;
  c.pc = code->code;
  c.activation = (code->flags & COMPILED_NEEDS_ACTIVATION) ? c.objects.MakeObject(c, nullptr, OBJECT_CLASS_OBJECT)
                                                           : nullptr;
  ScriptObjectCell* global = GlobalOfScope(frame->scope);
  if (global == nullptr) global = c.runtime;
  if (mode == 1) {
    c.scope = MakeObjectNode(g.heap, global, nullptr, SCOPE_VARIABLE_OBJECT);
    c.this_object = nullptr;
  } else if (mode == 2) {
    c.scope = MakeObjectNode(g.heap, global, nullptr, SCOPE_VARIABLE_OBJECT);
    if (frame->this_object != nullptr) {
      c.scope = MakeObjectNode(g.heap, frame->this_object, c.scope, SCOPE_VARIABLE_OBJECT);
    }
  }
  return 0;
}

// ---- Regular expressions ----

int Runner::RegExpText(const EngineValue& value, bool flags, std::u16string* out, const std::u16string_view** text,
                       std::u16string_view* view) {
  *text = nullptr;
  if (flags && value.IsUndefined()) return 0;
  if (value.IsObject()) {
    // A pattern RegExp gives its source; any other object is converted first.
    if (!flags && RegExpObject::StateOf(ObjectOf(value)) != nullptr) {
      out->assign(RegExpObject::StateOf(ObjectOf(value))->Source());
    } else if (flags) {
      return Stay(RUN_CONVERT_STRING);
    } else {
      return Raise(ERROR_KIND_TYPE, MESSAGE_NO_OBJECT);
    }
  } else {
    out->assign(StringText(value.IsString() ? static_cast<StringCell*>(value.AsCell()) : value.ToString(g)));
  }
  *view = *out;
  *text = view;
  return 0;
}

int Runner::DoRegExpLiteral(uint32_t index) {
  ScriptCell* literal = Constant(c.function, index);
  if (literal == nullptr || (literal->Kind() != CELL_KIND_STRING && literal->Kind() != CELL_KIND_IDENTIFIER)) {
    return Stay(RUN_ABORT);
  }
  // One object per literal and runtime, made on first use.
  for (CachedPairNode* node = c.runtime->cached_pairs; node != nullptr; node = node->next) {
    if (node->first == literal) {
      Push(ObjectValue(node->second));
      return 0;
    }
  }
  auto* text = literal->Kind() == CELL_KIND_STRING ? static_cast<StringCell*>(literal)
                                                    : MakeStringFromIdentifier(g, static_cast<ScriptIdentifier*>(literal));
  std::u16string_view pattern, flags;
  ScriptObjectCell* regexp = nullptr;
  if (SplitRegExpLiteral(StringText(text), &pattern, &flags)) {
    regexp = RegExpObject::Create(g, static_cast<ScriptObjectCell*>(c.runtime->prototypes[BUILTIN_REGEXP]), pattern,
                                  &flags);
  }
  if (regexp == nullptr) return Raise(ERROR_KIND_SYNTAX, MESSAGE_REGEXP_SYNTAX, text);
  auto* node = static_cast<CachedPairNode*>(AllocateOrRaise(sizeof(CachedPairNode)));
  *node = CachedPairNode{literal, regexp, c.runtime->cached_pairs};
  c.runtime->cached_pairs = node;
  Push(ObjectValue(regexp));
  return 0;
}

int Runner::DoNewRegExp() {
  std::u16string pattern_text, flags_text;
  std::u16string_view pattern_view, flags_view;
  const std::u16string_view* pattern = nullptr;
  const std::u16string_view* flags = nullptr;
  if (int code = RegExpText(Top(), true, &flags_text, &flags, &flags_view); code != 0) return code;
  auto* prototype = static_cast<ScriptObjectCell*>(c.runtime->prototypes[BUILTIN_REGEXP]);
  ScriptObjectCell* regexp;
  if (Top(1).IsObject() && RegExpObject::StateOf(ObjectOf(Top(1))) != nullptr) {
    regexp = RegExpObject::Copy(g, prototype, ObjectOf(Top(1)), flags);
  } else {
    if (int code = RegExpText(Top(1), false, &pattern_text, &pattern, &pattern_view); code != 0) return code;
    regexp = RegExpObject::Create(g, prototype, *pattern, flags);
  }
  if (regexp == nullptr) return Raise(ERROR_KIND_SYNTAX, MESSAGE_REGEXP_SYNTAX);
  --c.stack_top;
  Top() = ObjectValue(regexp);
  return 0;
}

int Runner::DoRegExpCompile() {
  if (!Top(2).IsObject() || RegExpObject::StateOf(ObjectOf(Top(2))) == nullptr) {
    return Raise(ERROR_KIND_TYPE, MESSAGE_NO_OBJECT);
  }
  std::u16string pattern_text, flags_text;
  std::u16string_view pattern_view, flags_view;
  const std::u16string_view* pattern = nullptr;
  const std::u16string_view* flags = nullptr;
  if (int code = RegExpText(Top(), true, &flags_text, &flags, &flags_view); code != 0) return code;
  if (int code = RegExpText(Top(1), false, &pattern_text, &pattern, &pattern_view); code != 0) return code;
  if (RegExpObject::Recompile(g, ObjectOf(Top(2)), *pattern, flags) == 0) {
    return Raise(ERROR_KIND_SYNTAX, MESSAGE_REGEXP_SYNTAX);
  }
  c.stack_top -= 2;
  return 0;
}

// Mode 2 the exec result, 0 the match's start, 1 the matched text; null for
// no match. A match out of steps spends the slice and runs again here.
// With `hold_statics` the library's loop runs no script before its next
// match, and the statics wait for the loop's last match.
int Runner::DoRegExpMatch(uint32_t mode, bool hold_statics) {
  if (!Top(1).IsObject() || RegExpObject::StateOf(ObjectOf(Top(1))) == nullptr) {
    return Raise(ERROR_KIND_TYPE, MESSAGE_NO_OBJECT);
  }
  if (Top().IsObject()) return Stay(RUN_CONVERT_STRING);
  if (!Top().IsString()) Top() = StringValue(Top().ToString(g));
  ScriptObjectCell* regexp = ObjectOf(Top(1));
  auto* text = static_cast<StringCell*>(Top().AsCell());
  EngineValue result = EngineValue::Null();
  bool suspended;
  if (mode == 1) {
    RegExpCollected collected;
    int32_t count = RegExpObject::ExecCollect(g, &c, regexp, c.runtime, text, 1, &collected, hold_statics);
    if (count > 0) {
      result = StringValue(MakeSubstring(g, text, static_cast<uint32_t>(collected.starts[0]),
                                         static_cast<uint32_t>(collected.strings[0]->size())));
    }
    suspended = count < 0;
  } else {
    ScriptObjectCell* array = nullptr;
    int32_t index =
        RegExpExecToArray(g, &c, c.runtime, regexp, text, mode == 2 ? &array : nullptr, hold_statics);
    if (index >= 0) result = mode == 2 ? ObjectValue(array) : EngineValue::Int32(index);
    suspended = index <= REGEXP_EXEC_SUSPENDED;
  }
  if (suspended) {
    c.budget = 0;
    return Stay(RUN_BUDGET_SPENT);
  }
  --c.stack_top;
  Top() = result;
  return 0;
}

int Runner::DoDebugEvent(uint32_t word) {
  ScriptEngineHook* hook = c.Hook();
  if (hook == nullptr) return 0;
  static constexpr int EVENTS[8] = {0, 1, 2, 3, 4, 6, 9, 4};
  uint32_t kind = EventKindOperand(word);
  if (kind == 1 || kind == 5) c.last_value = *c.stack_top;
  if (kind == 2) {
    uint32_t next = *c.pc;
    if (InstructionOpcode(next) == static_cast<unsigned>(Opcode::Call)) {
      const EngineValue* callee = c.stack_top - static_cast<int>(OperandIndex(next)) - 1;
      // A text method's call has the text where the callee goes, the
      // method above it.
      c.last_value = OperandCount(next) == 1 && callee->IsString() && TextMethodCode(callee[1])
                         ? callee[1]
                         : *callee;
    } else if (InstructionOpcode(next) == static_cast<unsigned>(Opcode::CallWithArrayArgs)) {
      c.last_value = c.stack_top[-2];
    } else {
      return Stay(RUN_ABORT);
    }
  }
  if (hook->EngineEvent(EVENTS[kind], c.function->script_id, PositionOperand(word)) == 0) {
    c.budget = 0;
    c.stop_flag = true;
    return RUN_STOPPED;
  }
  return 0;
}

// The instructions the loop in Run finishes itself, each with its own
// dispatch jump; slot 0 of the loop's table is the way out to Step.
#define FAST_OPCODES(X)                                                                            \
  X(Nop)                                                                                           \
  X(DebugEvent)                                                                                    \
  X(JumpIfFalse) X(JumpIfTrue) X(Jump) X(JumpBack) X(JumpBackIfFalse) X(JumpBackIfTrue) X(Dup)     \
      X(Pop) X(Swap) X(PushUndefined) X(PushNull) X(PushBoolean) X(PushInt) X(PushDouble)          \
          X(GetLocal) X(GetScopedVar) X(PutScopedVar) X(ToPrimitiveHint) X(ToPrimitiveNumber)      \
              X(ToPrimitiveString) X(ToBoolean) X(Not) X(AddInt) X(Add) X(Subtract) X(Multiply)    \
                  X(Divide) X(Modulo) X(BitAnd) X(BitOr) X(BitXor) X(ShiftLeft) X(ShiftRight) X(   \
                      ShiftRightUnsigned) X(Less) X(LessOrEqual) X(Greater) X(GreaterOrEqual)      \
                      X(StrictEquals) X(StrictNotEquals) X(Equals) X(NotEquals) X(Call) X(Return)  \
                          X(EnsureStack) X(GetName) X(GetNameOrUndefined) X(GetNameWithThis)       \
                              X(PutName) X(ForInNext) X(PushThis) X(ToObject) X(CheckType)         \
                                  X(GetProperty) X(PutProperty) X(GetElement) X(PutElement)        \
                                      X(ToPropertyKey) X(Dup2) X(PushArgCount) X(GetArgument)      \
                                          X(ToUint32) X(Floor) X(NativeStep) X(ReturnFromNative)   \
                                              X(GetActivationVar) X(PutActivationVar)              \
                                                  X(PushStringConstant) X(TestType)                \
                                                      X(NewObjectOfClass) X(SinkTop3) X(SinkTop4)  \
                                                          X(JumpFar) X(JumpFarIfFalse)             \
                                                              X(JumpFarIfTrue) X(Negate) X(Sqrt)   \
                                                                  X(GetScopedVarWithThis)          \
                                                                      X(NewObject) X(NewArray)     \
                                                                          X(PutIndex) X(ToInteger) \
                                                                              X(CharAt)            \
                                                                                  X(CharCodeAt)

// The arithmetic words whose number form a constant operand can go to.
constexpr bool IsNumberArithmetic(Opcode op) {
  return op == Opcode::Add || op == Opcode::Subtract || op == Opcode::Multiply || op == Opcode::Divide ||
         op == Opcode::Modulo;
}

// The int32 result of an arithmetic word on two int32s; false where it is
// no int32 (an overflow, a fraction, -0, a zero divisor).
inline bool IntArithmetic(Opcode op, int32_t x, int32_t y, int32_t* value) noexcept {
  switch (op) {
    case Opcode::Add: return !__builtin_add_overflow(x, y, value);
    case Opcode::Subtract: return !__builtin_sub_overflow(x, y, value);
    case Opcode::Multiply: {
      const int64_t product = int64_t{x} * y;
      *value = static_cast<int32_t>(product);
      return product == *value && !(product == 0 && (x | y) < 0);
    }
    case Opcode::Divide:
      if (y == 0 || (x == INT32_MIN && y == -1) || x % y != 0 || (x == 0 && y < 0)) return false;
      *value = x / y;
      return true;
    default:
      if (y == 0) return false;
      *value = y == -1 ? 0 : x % y;
      return !(*value == 0 && x < 0);
  }
}

// The conversion words a read's value may pass over, each by what it
// leaves as it is: a number for a number, any primitive for a hint, an
// object for ToObject, an index for a property key.
enum PassedConversion : uint8_t { PASS_NONE, PASS_NUMBER, PASS_HINT, PASS_OBJECT, PASS_KEY };
struct PassedConversions {
  uint8_t kind[256] = {};
};
constexpr PassedConversions MakePassedConversions() {
  PassedConversions table;
  table.kind[static_cast<uint8_t>(Opcode::ToPrimitiveNumber)] = PASS_NUMBER;
  table.kind[static_cast<uint8_t>(Opcode::ToPrimitiveHint)] = PASS_HINT;
  table.kind[static_cast<uint8_t>(Opcode::ToObject)] = PASS_OBJECT;
  table.kind[static_cast<uint8_t>(Opcode::ToPropertyKey)] = PASS_KEY;
  return table;
}
constexpr PassedConversions PASSED_CONVERSIONS = MakePassedConversions();
inline bool ConversionLeavesAsIs(uint8_t kind, const EngineValue& value) noexcept {
  switch (kind) {
    case PASS_NUMBER: return value.IsNumber();
    case PASS_HINT: return !value.IsObject();
    case PASS_OBJECT: return value.IsObject();
    default: return value.IsInt32() && value.AsInt32() >= 0;
  }
}

// The words after an array read's ToObject that make its key from locals:
// `i`, `i + k`, `i - k`, `i + j` or `i - j` with int32 locals and constants,
// then ToPropertyKey and GetElement. *key is the index those words leave
// and the answer how many words they take up to GetElement; 0 when the
// words are others or their values would take another way (not an int32,
// an overflow, a negative key).
inline int LocalElementKey(const uint32_t* pc, const EngineValue* slots, uint32_t slot_count,
                           uint32_t* key) noexcept {
  auto op = [pc](int n) { return static_cast<Opcode>(InstructionOpcode(pc[n])); };
  auto local = [&](int n, int32_t* value) {
    const uint32_t slot = HighIndexOperand(pc[n]);
    if (slot >= slot_count || !slots[slot].IsInt32()) return false;
    *value = slots[slot].AsInt32();
    return true;
  };
  int32_t value;
  if (op(0) != Opcode::GetLocal || !local(0, &value)) return 0;
  // A number passes either conversion as it is.
  auto conversion = [&op](int n) {
    return op(n) == Opcode::ToPrimitiveNumber || op(n) == Opcode::ToPrimitiveHint;
  };
  int n = 1;
  if (conversion(n)) ++n;
  int32_t other = 0;
  Opcode arithmetic = Opcode::Nop;
  if (op(n) == Opcode::AddInt) {
    if (__builtin_add_overflow(value, SignedOperand(pc[n]), &value)) return 0;
    ++n;
  } else if (op(n) == Opcode::PushInt &&
             (op(n + 1) == Opcode::Add || op(n + 1) == Opcode::Subtract)) {
    other = SignedOperand(pc[n]);
    arithmetic = op(n + 1);
    n += 2;
  } else if (op(n) == Opcode::GetLocal && local(n, &other)) {
    ++n;
    if (conversion(n)) ++n;
    if (op(n) != Opcode::Add && op(n) != Opcode::Subtract) return 0;
    arithmetic = op(n);
    ++n;
  }
  if (arithmetic == Opcode::Add && __builtin_add_overflow(value, other, &value)) return 0;
  if (arithmetic == Opcode::Subtract && __builtin_sub_overflow(value, other, &value)) return 0;
  if (value < 0 || op(n) != Opcode::ToPropertyKey || op(n + 1) != Opcode::GetElement) return 0;
  *key = static_cast<uint32_t>(value);
  return n + 1;
}

// NewObjectOfClass: by its operand, the built-in whose prototype the new
// object takes (-1: none, the word does nothing) and the object's class.
constexpr int8_t NEW_OBJECT_BUILTINS[10] = {-1, -1, 5, 3, 2, 0, -1, 4, 6, 8};
constexpr uint8_t NEW_OBJECT_CLASSES[10] = {0, 0, 5, 1, 6, 11, 0, 2, 3, 8};

struct FastSlots {
  uint8_t slot[256] = {};
};
constexpr FastSlots MakeFastSlots() {
  FastSlots slots;
  uint8_t next = 1;
#define FAST_SLOT(name) slots.slot[static_cast<uint8_t>(Opcode::name)] = next++;
  FAST_OPCODES(FAST_SLOT)
#undef FAST_SLOT
  return slots;
}
constexpr FastSlots FAST_SLOTS = MakeFastSlots();

// A string and an int32's decimal text, with no string made for the number.
StringCell* JoinDecimal(ScriptEngineGlobals& g, const StringCell* left, int32_t value) {
  char text[DECIMAL_TEXT_SIZE];
  const int length = FormatDecimal(value, text);
  StringCell* joined = CopyStringView(g, left);
  AppendChars8(g.heap, joined, std::string_view(text, static_cast<size_t>(length)));
  return joined;
}

// The instructions that finish with nothing outside the loop looking at the
// registers run here, the program counter and stack top in locals; every
// other word, and any of these whose operands need more, is left to Step
// with both written back. A string join, a new object and a new entry of
// a put allocate here, with the registers written back first, as a raise
// out of them wants them.
int Runner::Run() {
#define FAST_LABEL(name) &&fast_##name,
  static const void* const HANDLERS[] = {&&slow, FAST_OPCODES(FAST_LABEL)};
#undef FAST_LABEL
  // One look-up a word: every opcode straight to its handler.
  struct DispatchTable {
    const void* handler[256];
  };
  static const DispatchTable TABLE = [] {
    DispatchTable table;
    for (int op = 0; op < 256; ++op) table.handler[op] = HANDLERS[FAST_SLOTS.slot[op]];
    return table;
  }();
  for (;;) {
    const uint32_t* pc = c.pc;
    EngineValue* sp = c.stack_top;
    // The budget is the loop's own while it runs, the context's again
    // whenever the loop hands over.
    int32_t budget = c.budget;
    uint32_t word;
    // The innermost scope's slots, when it has them: no word finished here
    // changes the scope, and every way out of the loop reads them again.
    EngineValue* slots = nullptr;
    uint32_t slot_count = 0;
    // The key of the element read under way, a non-negative int32.
    uint32_t element_index = 0;
#define LOAD_SLOTS()                                                       \
  if (c.scope != nullptr && c.scope->Kind() == CELL_KIND_VALUE_VECTOR) {   \
    slots = static_cast<ValueVectorCell*>(c.scope)->values;                \
    slot_count = static_cast<ValueVectorCell*>(c.scope)->count;            \
  } else {                                                                 \
    slot_count = 0;                                                        \
  }
    LOAD_SLOTS()
#define DISPATCH()     \
  word = *pc;          \
  goto* TABLE.handler[InstructionOpcode(word)];
#define NEXT(words) \
  pc += (words);    \
  DISPATCH()
// After a read that leaves its value on the top, a conversion that would
// leave it as it is is passed over.
#define NEXT_PAST_CONVERSION()                                                     \
  {                                                                                \
    const uint8_t passed = PASSED_CONVERSIONS.kind[InstructionOpcode(pc[1])];      \
    if (passed != PASS_NONE && ConversionLeavesAsIs(passed, *sp)) {                \
      if (passed == PASS_KEY &&                                                    \
          InstructionOpcode(pc[2]) == static_cast<unsigned>(Opcode::GetElement)) { \
        pc += 2;                                                                   \
        element_index = static_cast<uint32_t>(sp->AsInt32());                      \
        goto element_by_index;                                                     \
      }                                                                            \
      NEXT(2)                                                                      \
    }                                                                              \
    NEXT(1)                                                                        \
  }
#define FAST_BINARY(name, test, expression) \
  fast_##name : {                           \
    EngineValue& a = sp[-1];                \
    const EngineValue& b = sp[0];           \
    if (!(test)) goto slow;                 \
    a = (expression);                       \
    --sp;                                   \
    NEXT(1)                                 \
  }
// Two doubles go straight to the double operation, with none of the int32
// tests the general number form makes, and their result stays a double; so
// does that of a double and an int32, whose operands mix wherever arrays
// of doubles start out holding 0.
#define FAST_ARITHMETIC(name, number_form, OP, double_form) \
  fast_##name : {                                       \
    const EngineValue& a = sp[-1];                      \
    const EngineValue& b = sp[0];                       \
    EngineValue result;                                 \
    double x;                                           \
    double y;                                           \
    if (a.IsDouble() && b.IsDouble()) {                 \
      result.SetDouble(a.AsDouble() OP b.AsDouble());   \
      goto name##_done;                                 \
    } else if (INTEGERS) {                              \
      int32_t value;                                    \
      if (IntArithmetic(Opcode::name, a.AsInt32(), b.AsInt32(), &value)) STORE_INT(value, 2) \
      result = number_form(a, b);                       \
      goto name##_done;                                 \
    } else if (NUMBERS) {                               \
      x = a.AsNumber();                                 \
      y = b.AsNumber();                                 \
    } else {                                            \
      goto slow;                                        \
    }                                                   \
    double_form;                                        \
  name##_done:                                          \
    STORE_OR_PUSH(result, 2)                            \
  }
// A result that the next word stores into a slot of the innermost scope
// goes there at once; otherwise it takes the place of the operands.
#define STORE_OR_PUSH(result, operands)                                                                       \
  {                                                                                                         \
    const uint32_t store = pc[1];                                                                           \
    if (InstructionOpcode(store) == static_cast<unsigned>(Opcode::PutScopedVar) && OperandCount(store) == 0 && \
        OperandIndex(store) < slot_count) {                                                                 \
      slots[OperandIndex(store)] = (result);                                                                \
      sp -= (operands);                                                                                     \
      NEXT(2)                                                                                               \
    }                                                                                                       \
    sp -= (operands) - 1;                                                                                   \
    *sp = (result);                                                                                         \
    NEXT_PAST_CONVERSION()                                                                                  \
  }
// An int32 result is written straight where it goes, with no value made on
// the way.
#define STORE_INT(value, operands)                                                                            \
  {                                                                                                         \
    const uint32_t store = pc[1];                                                                           \
    if (InstructionOpcode(store) == static_cast<unsigned>(Opcode::PutScopedVar) && OperandCount(store) == 0 && \
        OperandIndex(store) < slot_count) {                                                                 \
      slots[OperandIndex(store)].SetInt32(value);                                                           \
      sp -= (operands);                                                                                     \
      NEXT(2)                                                                                               \
    }                                                                                                       \
    sp -= (operands) - 1;                                                                                   \
    sp->SetInt32(value);                                                                                    \
    NEXT_PAST_CONVERSION()                                                                                  \
  }
// An int32 constant that is the right operand of the arithmetic word after
// it, with a number below it, is never pushed.
#define CONSTANT_OPERAND(constant, words)                                     \
  {                                                                           \
    const Opcode after = static_cast<Opcode>(InstructionOpcode(pc[words]));   \
    if (sp->IsInt32() && IsNumberArithmetic(after)) {                         \
      int32_t value;                                                          \
      if (IntArithmetic(after, sp->AsInt32(), (constant).AsInt32(), &value)) { \
        pc += (words);                                                        \
        ++sp;                                                                 \
        STORE_INT(value, 2)                                                   \
      }                                                                       \
    }                                                                         \
    if (sp->IsNumber() && IsNumberArithmetic(after)) {                        \
      EngineValue result;                                                     \
      if (after == Opcode::Multiply) {                                        \
        result = NumberMultiply(*sp, constant);                               \
      } else if (after == Opcode::Add) {                                      \
        result = NumberAdd(*sp, constant);                                    \
      } else if (after == Opcode::Subtract) {                                 \
        result = NumberSubtract(*sp, constant);                               \
      } else if (after == Opcode::Divide) {                                   \
        result = NumberDivide(*sp, constant);                                 \
      } else {                                                                \
        result = NumberModulo(*sp, constant);                                 \
      }                                                                       \
      pc += (words);                                                          \
      ++sp;                                                                   \
      STORE_OR_PUSH(result, 2)                                                \
    }                                                                         \
    *++sp = (constant);                                                       \
    NEXT(words)                                                               \
  }
// A comparison a forward conditional jump tests at once pushes no truth
// value: the jump is taken or passed here.
#define COMPARE_RESULT(holds)                                                                         \
  {                                                                                                   \
    const bool result = (holds);                                                                      \
    const uint32_t jump = pc[1];                                                                      \
    const unsigned jump_op = InstructionOpcode(jump);                                                 \
    if (jump_op == static_cast<unsigned>(Opcode::JumpIfTrue) ||                                       \
        jump_op == static_cast<unsigned>(Opcode::JumpIfFalse)) {                                      \
      sp -= 2;                                                                                        \
      NEXT(2 + (result == (jump_op == static_cast<unsigned>(Opcode::JumpIfTrue)) ? UnsignedOperand(jump) : 0)) \
    }                                                                                                 \
    sp[-1] = EngineValue::Boolean(result);                                                            \
    --sp;                                                                                             \
    NEXT(1)                                                                                           \
  }
// A truth value a forward conditional jump tests at once is not pushed;
// one an && or || tests (Dup, ToBoolean, jump) stays as the operator's
// value when the jump is taken and is left for the Pop after it when not.
#define TRUTH_RESULT(truth)                                                        \
  {                                                                                \
    const bool result = (truth);                                                   \
    const unsigned next_op = InstructionOpcode(pc[1]);                             \
    if (next_op == static_cast<unsigned>(Opcode::JumpIfTrue) ||                    \
        next_op == static_cast<unsigned>(Opcode::JumpIfFalse)) {                   \
      --sp;                                                                        \
      NEXT(2 + (result == (next_op == static_cast<unsigned>(Opcode::JumpIfTrue))   \
                    ? UnsignedOperand(pc[1])                                       \
                    : 0))                                                          \
    }                                                                              \
    *sp = EngineValue::Boolean(result);                                            \
    if (next_op == static_cast<unsigned>(Opcode::Dup) &&                           \
        InstructionOpcode(pc[2]) == static_cast<unsigned>(Opcode::ToBoolean)) {    \
      const unsigned jump_op = InstructionOpcode(pc[3]);                           \
      if (jump_op == static_cast<unsigned>(Opcode::JumpIfTrue) ||                  \
          jump_op == static_cast<unsigned>(Opcode::JumpIfFalse)) {                 \
        NEXT(4 + (result == (jump_op == static_cast<unsigned>(Opcode::JumpIfTrue)) \
                      ? UnsignedOperand(pc[3])                                     \
                      : 0))                                                        \
      }                                                                            \
    }                                                                              \
    NEXT(1)                                                                        \
  }
#define FAST_COMPARE(name, test, holds)  \
  fast_##name : {                        \
    const EngineValue& a = sp[-1];       \
    const EngineValue& b = sp[0];        \
    if (!(test)) goto slow;              \
    COMPARE_RESULT(holds)                \
  }
// A NaN on either side fails each of these operators, as the relation
// rules want.
#define FAST_RELATION(name, OP)                                \
  fast_##name : {                                              \
    const EngineValue& a = sp[-1];                             \
    const EngineValue& b = sp[0];                              \
    if (INTEGERS) COMPARE_RESULT(a.AsInt32() OP b.AsInt32())   \
    if (!NUMBERS) goto slow;                                   \
    COMPARE_RESULT(a.AsNumber() OP b.AsNumber())               \
  }
// A word whose work lies outside the loop, with the registers written back
// as Step would have them.
#define LEAVE_LOOP(call)                                                   \
  {                                                                        \
    at_ = pc;                                                              \
    c.pc = pc + 1;                                                         \
    c.stack_top = sp;                                                      \
    c.budget = budget;                                                     \
    int code = (call);                                                     \
    if (code != 0) return code == BUDGET_STOP ? RUN_BUDGET_SPENT : code;   \
    pc = c.pc;                                                             \
    sp = c.stack_top;                                                      \
    budget = c.budget;                                                     \
    LOAD_SLOTS()                                                           \
    DISPATCH()                                                             \
  }
#define NUMBERS (a.IsNumber() && b.IsNumber())
#define INTEGERS (a.IsInt32() && b.IsInt32())
    DISPATCH()
  fast_Nop:
    NEXT(1)
  fast_DebugEvent:
    // Without an observer an event costs nothing.
    if (c.hook != nullptr || g.hook != nullptr) goto slow;
    NEXT(1)
  fast_JumpIfFalse:
    NEXT(1 + ((sp--)->PayloadWord() == 0 ? UnsignedOperand(word) : 0))
  fast_JumpIfTrue:
    NEXT(1 + ((sp--)->PayloadWord() == 1 ? UnsignedOperand(word) : 0))
  fast_Jump:
    NEXT(1 + UnsignedOperand(word))
  fast_JumpBack:
    if (budget <= 0) goto slow;
    --budget;
    NEXT(1 - static_cast<ptrdiff_t>(UnsignedOperand(word)))
  fast_JumpBackIfFalse:
    if (budget <= 0) goto slow;
    --budget;
    NEXT(1 - ((sp--)->PayloadWord() == 0 ? static_cast<ptrdiff_t>(UnsignedOperand(word)) : 0))
  fast_JumpBackIfTrue:
    if (budget <= 0) goto slow;
    --budget;
    NEXT(1 - ((sp--)->PayloadWord() == 1 ? static_cast<ptrdiff_t>(UnsignedOperand(word)) : 0))
  fast_Dup:
    sp[1] = sp[0];
    ++sp;
    NEXT(1)
  fast_Pop:
    --sp;
    NEXT(1)
  fast_Swap:
    std::swap(sp[0], sp[-1]);
    NEXT(1)
  fast_PushUndefined:
    *++sp = EngineValue::Undefined();
    NEXT(1)
  fast_PushNull:
    *++sp = EngineValue::Null();
    NEXT(1)
  fast_PushBoolean:
    *++sp = EngineValue::Boolean(UnsignedOperand(word) != 0);
    NEXT(1)
  fast_PushInt : {
    const EngineValue constant = EngineValue::Int32(SignedOperand(word));
    CONSTANT_OPERAND(constant, 1)
  }
  fast_PushStringConstant : {
    // A name constant serving as the literal needs a string made: Step's.
    ScriptCell* constant = Constant(c.function, UnsignedOperand(word));
    if (constant == nullptr || constant->Kind() != CELL_KIND_STRING) goto slow;
    *++sp = StringValue(constant);
    NEXT(1)
  }
  fast_PushDouble : {
    // The double's 64 bits spread over the operand and two payload words.
    (++sp)->SetDoubleBits((uint64_t{(word & 0xffffff00u) | (pc[1] >> 24)} << 32) | ((pc[1] << 8) & 0xfff00000u) |
                          (pc[2] >> 12));
    NEXT(3)
  }
  fast_GetLocal : {
    const uint32_t slot = HighIndexOperand(word);
    if (slot >= slot_count) goto slow;
    *++sp = slots[slot];
    // An array read whose key comes from locals runs at once: the words
    // between leave just that key, pushed for the read's other ways.
    // pc[1] first: a ToObject is never the code's last word, so pc[2] is then a word of the code.
    if (InstructionOpcode(pc[1]) == static_cast<unsigned>(Opcode::ToObject) &&
        InstructionOpcode(pc[2]) == static_cast<unsigned>(Opcode::GetLocal) && sp->IsObject()) {
      if (const int words = LocalElementKey(pc + 2, slots, slot_count, &element_index)) {
        pc += 2 + words;
        (++sp)->SetInt32(static_cast<int32_t>(element_index));
        goto element_by_index;
      }
    }
    // The conversion after a read is passed over when it would leave the
    // value as it is: a number for a number, any primitive for a hint, an
    // object for an object.
    NEXT_PAST_CONVERSION()
  }
  fast_PutScopedVar:
    if (OperandCount(word) == 0 && OperandIndex(word) < slot_count) {
      slots[OperandIndex(word)] = *sp--;
      NEXT(1)
    }
    goto scoped;
  fast_GetScopedVarWithThis:
  fast_GetScopedVar:
  scoped : {
    ScriptCell* node = c.scope;
    for (uint32_t hops = OperandCount(word); hops > 0 && node != nullptr; --hops) node = ScopeParent(node);
    if (node == nullptr || node->Kind() != CELL_KIND_VALUE_VECTOR) goto slow;
    auto* vector = static_cast<ValueVectorCell*>(node);
    uint32_t slot = OperandIndex(word);
    if (slot >= vector->count) goto slow;
    const auto op = static_cast<Opcode>(InstructionOpcode(word));
    if (op == Opcode::PutScopedVar) {
      vector->values[slot] = *sp--;
    } else if (op == Opcode::GetScopedVar) {
      *++sp = vector->values[slot];
    } else {
      // A variable read for a call: the function and a null this.
      if (!vector->values[slot].IsObject()) goto slow;
      sp[1] = vector->values[slot];
      sp[2] = EngineValue::Null();
      sp += 2;
    }
    NEXT(1)
  }
  fast_ToPrimitiveHint:
    if (sp->IsObject()) goto slow;
    NEXT(1)
  fast_ToPrimitiveNumber:
    if (!sp->IsNumber() && (sp->IsObject() || UnsignedOperand(word) == 0)) goto slow;
    NEXT(1)
  fast_ToPrimitiveString:
    if (sp->IsObject()) {
      // A String object whose toString is the built-in one gives its text:
      // a string method's this. The look-up of toString may ask the model,
      // so the registers are written back first.
      at_ = pc;
      c.pc = pc;
      c.stack_top = sp;
      c.budget = budget;
      const EngineValue* text = StringOfWrapper(ObjectOf(*sp));
      if (text == nullptr || !text->IsString()) goto slow;
      *sp = *text;
      NEXT(1)
    }
    if (!sp->IsString() && UnsignedOperand(word) == 0) goto slow;
    NEXT(1)
  fast_ToInteger:
    if (!sp->IsInt32()) goto slow;
    NEXT(1)
  fast_CharAt:
  fast_CharCodeAt : {
    // A unit inside the text: its code, or the kept one-unit string.
    const EngineValue& text = sp[-1];
    if (!text.IsString() || !sp->IsInt32()) goto slow;
    const std::u16string_view units = StringText(static_cast<StringCell*>(text.AsCell()));
    const auto at = static_cast<uint32_t>(sp->AsInt32());
    if (at >= units.size()) goto slow;
    const char16_t unit = units[at];
    if (static_cast<Opcode>(InstructionOpcode(word)) == Opcode::CharCodeAt) {
      sp[-1] = EngineValue::Int32(unit);
    } else {
      if (unit >= ScriptEngineGlobals::CHAR_STRING_LIMIT) goto slow;
      sp[-1] = StringValue(g.CharString(unit));
    }
    --sp;
    NEXT(1)
  }
  fast_ToBoolean:
    TRUTH_RESULT(sp->ToBoolean())
  fast_Not:
    TRUTH_RESULT(!sp->ToBoolean())
  fast_TestType:
    // Each test reads the value alone, but a host function's own answer.
    if (sp->IsObject() && ObjectOf(*sp)->IsHost()) goto slow;
    *sp = EngineValue::Boolean(TypeTest(UnsignedOperand(word), *sp, model));
    NEXT(1)
  fast_NewObjectOfClass : {
    const uint32_t n = UnsignedOperand(word);
    if (!plain_tables_ || n >= 10 || NEW_OBJECT_BUILTINS[n] < 0) goto slow;
    at_ = pc;
    c.pc = pc + 1;
    c.stack_top = sp;
    c.budget = budget;
    auto* prototype = static_cast<ScriptObjectCell*>(c.runtime->prototypes[NEW_OBJECT_BUILTINS[n]]);
    ScriptObjectCell* made = model.MakeObject(c, prototype, NEW_OBJECT_CLASSES[n]);
    *++sp = ObjectValue(made);
    NEXT(1)
  }
  fast_NewObject:
  fast_NewArray : {
    // The runtime's Object and Array constructors called with no arguments
    // answer a new empty object of their class and nothing else, so that
    // object is made here with no call.
    const bool array = static_cast<Opcode>(InstructionOpcode(word)) == Opcode::NewArray;
    if (!plain_tables_ || c.call_state != CALL_STATE_IDLE || budget <= 0 || c.runtime == nullptr ||
        c.runtime->constructors[array ? 4 : 0] == nullptr) {
      goto slow;
    }
    const uint32_t n = array ? 7 : 5;
    auto* prototype = static_cast<ScriptObjectCell*>(c.runtime->prototypes[NEW_OBJECT_BUILTINS[n]]);
    if (prototype == nullptr) goto slow;
    --budget;
    at_ = pc;
    c.pc = pc + 1;
    c.stack_top = sp;
    c.budget = budget;
    ScriptObjectCell* made = model.MakeObject(c, prototype, NEW_OBJECT_CLASSES[n]);
    *++sp = ObjectValue(made);
    NEXT(1)
  }
  fast_PutIndex : {
    // An array literal's element past the end of an array with no
    // accessor by index anywhere in the runtime goes straight in.
    const EngineValue& target = sp[-1];
    if (!plain_tables_ || !target.IsObject() || (c.runtime != nullptr && (c.runtime->flags & 1)))
      goto slow;
    ScriptObjectCell* object = ObjectOf(target);
    const uint32_t index = UnsignedOperand(word);
    if (object->ObjectClass() != OBJECT_CLASS_ARRAY || ScriptObject::HostOf(object) != nullptr ||
        index < static_cast<ArrayObjectCell*>(object)->length) {
      goto slow;
    }
    at_ = pc;
    c.pc = pc + 1;
    c.stack_top = sp;
    c.budget = budget;
    ScriptArray::PutIndex(g, static_cast<ArrayObjectCell*>(object), index, *sp, 0);
    sp -= 2;
    NEXT(1)
  }
  fast_AddInt : {
    // An int32 sum is written straight where it goes, with no value made
    // on the way.
    int32_t sum;
    if (sp->IsInt32() && !__builtin_add_overflow(sp->AsInt32(), SignedOperand(word), &sum)) {
      const uint32_t store = pc[1];
      if (InstructionOpcode(store) == static_cast<unsigned>(Opcode::PutScopedVar) && OperandCount(store) == 0 &&
          OperandIndex(store) < slot_count) {
        slots[OperandIndex(store)].SetInt32(sum);
        --sp;
        pc += 2;
        // A loop's step is mostly its last word before the jump back.
        if (InstructionOpcode(*pc) == static_cast<unsigned>(Opcode::JumpBack) && budget > 0) {
          --budget;
          pc += 1 - static_cast<ptrdiff_t>(UnsignedOperand(*pc));
        }
        DISPATCH()
      }
      sp->SetInt32(sum);
      NEXT_PAST_CONVERSION()
    }
    if (!sp->IsNumber()) goto slow;
    const EngineValue result = NumberAddInt(*sp, SignedOperand(word));
    STORE_OR_PUSH(result, 1)
  }
  fast_Add : {
    const EngineValue& a = sp[-1];
    const EngineValue& b = sp[0];
    EngineValue result;
    if (a.IsDouble() && b.IsDouble()) {
      result.SetDouble(a.AsDouble() + b.AsDouble());
    } else if (INTEGERS) {
      int32_t value;
      if (!__builtin_add_overflow(a.AsInt32(), b.AsInt32(), &value)) STORE_INT(value, 2)
      result = NumberAdd(a, b);
    } else if (NUMBERS) {
      result.SetDouble(a.AsNumber() + b.AsNumber());
    } else if (a.IsString() && (b.IsString() || b.IsInt32())) {
      const auto* left = static_cast<const StringCell*>(a.AsCell());
      const auto* right = b.IsString() ? static_cast<const StringCell*>(b.AsCell()) : nullptr;
      if (right != nullptr && right->length == 0) {
        result = a;
      } else if (right != nullptr && left->length == 0) {
        result = b;
      } else {
        // A join may raise (too long, no memory): the registers are
        // written as Step leaves them for the error's position and unwind.
        at_ = pc;
        c.pc = pc + 1;
        c.stack_top = sp - 1;
        c.budget = budget;
        result = StringValue(right != nullptr ? MakeJoinedString(g, left, right) : JoinDecimal(g, left, b.AsInt32()));
      }
    } else {
      goto slow;
    }
    STORE_OR_PUSH(result, 2)
  }
    FAST_ARITHMETIC(Subtract, NumberSubtract, -, result.SetDouble(x - y))
    FAST_ARITHMETIC(Multiply, NumberMultiply, *, result.SetDouble(x * y))
    FAST_ARITHMETIC(Divide, NumberDivide, /, result.SetDouble(x / y))
    FAST_BINARY(Modulo, NUMBERS, NumberModulo(a, b))
    FAST_BINARY(BitAnd, INTEGERS, EngineValue::Int32(a.AsInt32() & b.AsInt32()))
    FAST_BINARY(BitOr, INTEGERS, EngineValue::Int32(a.AsInt32() | b.AsInt32()))
    FAST_BINARY(BitXor, INTEGERS, EngineValue::Int32(a.AsInt32() ^ b.AsInt32()))
    FAST_BINARY(ShiftLeft, INTEGERS, ScriptShiftLeft(a, b))
    FAST_BINARY(ShiftRight, INTEGERS, ScriptShiftRight(a, b))
    FAST_BINARY(ShiftRightUnsigned, INTEGERS, ScriptShiftRightUnsigned(a, b))
    FAST_RELATION(Less, <)
    FAST_RELATION(LessOrEqual, <=)
    FAST_RELATION(Greater, >)
    FAST_RELATION(GreaterOrEqual, >=)
    // A host object may stand for another (a proxy): those are Step's; two
    // engine objects are equal when they are one. Values of two types other
    // than the number types are never equal.
#define FAST_STRICT_EQUALITY(name, equal)                                                 \
  fast_##name : {                                                                         \
    const EngineValue& a = sp[-1];                                                        \
    const EngineValue& b = sp[0];                                                         \
    if (NUMBERS) COMPARE_RESULT(NumberStrictEquals(a, b) == (equal))                      \
    if (a.Tag() != b.Tag()) COMPARE_RESULT(!(equal))                                      \
    if (a.IsString())                                                                     \
      COMPARE_RESULT(StringsEqual(static_cast<const StringCell*>(a.AsCell()),             \
                                  static_cast<const StringCell*>(b.AsCell())) == (equal)) \
    if (a.IsObject()) {                                                                   \
      if (ObjectOf(a)->IsHost() || ObjectOf(b)->IsHost()) goto slow;                      \
      COMPARE_RESULT((a.AsCell() == b.AsCell()) == (equal))                               \
    }                                                                                     \
    COMPARE_RESULT(ScriptStrictEquals(a, b) == (equal))                                   \
  }
    FAST_STRICT_EQUALITY(StrictEquals, true)
    FAST_STRICT_EQUALITY(StrictNotEquals, false)
#undef FAST_STRICT_EQUALITY
    // A converted operand coming back (call state 1 or 2), an object that
    // must first become a primitive, and a host object are Step's.
#define FAST_LOOSE_EQUALITY(name, equal)                                                    \
  fast_##name : {                                                                           \
    const EngineValue& a = sp[-1];                                                          \
    const EngineValue& b = sp[0];                                                           \
    if (c.call_state != CALL_STATE_IDLE) goto slow;                                         \
    if (NUMBERS) COMPARE_RESULT(NumberStrictEquals(a, b) == (equal))                        \
    if ((a.IsObject() && ObjectOf(a)->IsHost()) || (b.IsObject() && ObjectOf(b)->IsHost())) \
      goto slow;                                                                            \
    const LooseEquality answer = ScriptEquals(a, b);                                        \
    if (answer != LOOSE_EQUAL && answer != LOOSE_UNEQUAL) goto slow;                        \
    COMPARE_RESULT((answer == LOOSE_EQUAL) == (equal))                                      \
  }
    FAST_LOOSE_EQUALITY(Equals, true)
    FAST_LOOSE_EQUALITY(NotEquals, false)
#undef FAST_LOOSE_EQUALITY
  fast_ForInNext:
    // A list ForInStart made and an index the loop counted.
    if (sp[-1].Tag() != TAG_CELL || !sp[0].IsInt32() || sp[0].AsInt32() < 0) goto slow;
    sp[-1] = ForInVectorNext(sp[-1].AsCell(), static_cast<uint32_t>(sp[0].AsInt32()));
    --sp;
    NEXT(1)
  fast_Call : {
    // The common call, a script function whose slots stay on the stack with
    // no arguments object, called or constructed, is entered here with the
    // frame written once; a pool, a segment or the stack's room running
    // out, and every other callee, are DoCall's.
    const uint32_t n = OperandIndex(word);
    const uint32_t kind = OperandCount(word);
    EngineValue* callee_slot = sp - n - 1;
    if (kind > 2 || c.call_state != CALL_STATE_IDLE || budget <= 0 || !callee_slot->IsObject())
      goto call_slow;
    ScriptObjectCell* callee = ObjectOf(*callee_slot);
    if (!IsFunctionObject(callee) || callee->IsHost()) goto call_slow;
    auto* function = static_cast<FunctionObjectCell*>(callee);
    // A constructor without construct code of its own runs its code on a
    // new object.
    const bool constructing = kind == 2 && function->construct_code == nullptr;
    auto* record = static_cast<CompiledFunctionCell*>(
        kind == 2 && !constructing ? function->construct_code : function->code);
    constexpr uint16_t mode =
        COMPILED_SLOT_MODE | COMPILED_STACK_SLOT_MODE | COMPILED_USES_ARGUMENTS;
    // A full control segment goes on in the one kept above it; making one
    // is DoCall's.
    ControlSegment* segment = c.control_segment;
    ControlFrame* frame = c.frame_top + 1;
    if (frame >= segment->frames + ControlSegment::FRAMES) {
      segment = segment->above;
      if (segment == nullptr) goto call_slow;
      frame = &segment->frames[0];
    }
    if (static_cast<uint32_t>(c.stack_segment->End() - (sp + 1)) <
        RoomNeeded(record, static_cast<int32_t>(n), 0)) {
      goto call_slow;
    }
    if (record->native_step != 0) {
      // A native routine's first step runs at once, its frame as DoCall
      // makes it.
      if (kind == 2) goto call_slow;
      frame->function = c.function;
      frame->address = pc + 1;
      frame->scope = c.scope;
      frame->previous_handler = c.handler;
      frame->this_object = c.this_object;
      frame->activation = c.activation;
      frame->frame_base = c.frame_base;
      frame->saved_top = nullptr;
      frame->saved_call_state = 0;
      frame->argument_count = c.argument_count;
      frame->kind = FRAME_CALL;
      c.frame_top = frame;
      c.control_segment = segment;
      c.function = record;
      c.frame_base = callee_slot;
      c.argument_count = static_cast<int32_t>(n);
      c.pc = record->code;
      c.scope = function->scope;
      c.this_object = callee_slot[1].IsObject() ? ObjectOf(callee_slot[1]) : nullptr;
      c.activation = nullptr;
      c.stack_top = sp;
      c.budget = budget - 1;
      at_ = pc;
      const int code = DoNativeStep(0);
      if (code != 0) return code == BUDGET_STOP ? RUN_BUDGET_SPENT : code;
      pc = c.pc;
      sp = c.stack_top;
      budget = c.budget;
      LOAD_SLOTS()
      DISPATCH()
    }
    if ((record->flags & mode) != (COMPILED_SLOT_MODE | COMPILED_STACK_SLOT_MODE) ||
        c.slot_pool == nullptr || c.record_pool == nullptr) {
      goto call_slow;
    }
    --budget;
    frame->function = c.function;
    frame->address = pc + 1;
    frame->scope = c.scope;
    frame->previous_handler = c.handler;
    frame->this_object = c.this_object;
    frame->activation = c.activation;
    frame->frame_base = c.frame_base;
    frame->saved_top = nullptr;
    frame->saved_call_state = 0;
    frame->argument_count = c.argument_count;
    frame->kind = kind != 2 ? FRAME_CALL : constructing ? FRAME_CONSTRUCT : FRAME_CONSTRUCT_RECORD;
    c.frame_top = frame;
    c.control_segment = segment;
    c.function = record;
    c.frame_base = callee_slot;
    c.argument_count = static_cast<int32_t>(n);
    c.this_object = callee_slot[1].IsObject() ? ObjectOf(callee_slot[1]) : nullptr;
    c.activation = nullptr;
    c.stack_top = sp;
    // Both pools hold a record, so entering allocates nothing.
    ScriptActivation::Enter(c, function, record);
    if (constructing) {
      // The look-up and the new object may call out or collect: the
      // registers are as DoCall leaves them.
      at_ = pc;
      c.pc = record->code;
      c.budget = budget;
      EngineValue prototype;
      if (model.GetNamed(c, function, g.Predefined(ScriptEngineGlobals::PREDEFINED_PROTOTYPE),
                         &prototype) != ScriptObjectModel::GET_FOUND ||
          !prototype.IsObject()) {
        prototype = ObjectValue(c.runtime->prototypes[0]);
      }
      c.this_object = model.MakeObject(c, ObjectOf(prototype), OBJECT_CLASS_OBJECT);
    }
    sp = c.stack_top;
    pc = record->code;
    slots = static_cast<ValueVectorCell*>(c.scope)->values;
    slot_count = static_cast<ValueVectorCell*>(c.scope)->count;
    DISPATCH()
  }
  call_slow:
    if (OperandCount(word) == 1 && sp[-static_cast<int32_t>(OperandIndex(word)) - 1].IsString()) {
      // A text method called on the text itself, the text where the callee
      // goes and the method where its this goes: a unit inside the text
      // is answered here, as the method's own words would answer it.
      const uint32_t n = OperandIndex(word);
      EngineValue* callee_slot = sp - n - 1;
      const ScriptCell* code = TextMethodCode(callee_slot[1]);
      if (code != nullptr && n == 1 && sp->IsInt32() && budget > 0 && TextOfWrapperIsText()) {
        const bool char_at = code == g.library_code[LIBRARY_CHAR_AT];
        const std::u16string_view units =
            StringText(static_cast<StringCell*>(callee_slot->AsCell()));
        const auto at = static_cast<uint32_t>(sp->AsInt32());
        if (at < units.size() && (!char_at || units[at] < ScriptEngineGlobals::CHAR_STRING_LIMIT)) {
          --budget;
          sp = callee_slot;
          *sp = char_at ? StringValue(g.CharString(units[at])) : EngineValue::Int32(units[at]);
          NEXT(1)
        }
      }
      if (code != nullptr) LEAVE_LOOP(DoCallOnText(n))
    }
    LEAVE_LOOP(DoCall(OperandIndex(word), OperandCount(word)))
  fast_Return : {
    // The return from a call the fast way above enters, to a caller in the
    // same stack segment whose next word is no native's step; anything else
    // is DoReturn's.
    ControlFrame* frame = c.frame_top;
    CompiledFunctionCell* record = c.function;
    if ((frame->kind != FRAME_CALL && frame->kind != FRAME_CONSTRUCT_RECORD &&
         frame->kind != FRAME_CONSTRUCT) ||
        record->native_step != 0 || !(record->flags & COMPILED_STACK_SLOT_MODE) ||
        (frame == &c.control_segment->frames[0] && c.control_segment->below == nullptr) ||
        frame->frame_base < c.stack_segment->Slots() ||
        frame->frame_base >= c.stack_segment->End() ||
        InstructionOpcode(*frame->address) == static_cast<unsigned>(Opcode::NativeStep)) {
      goto return_slow;
    }
    auto* function = static_cast<FunctionObjectCell*>(c.frame_base->AsCell());
    auto* call = static_cast<ChainedRecordCell*>(function->activation);
    if (call == nullptr) goto return_slow;
    ScriptCell* storage = call->words[2];
    if (storage == nullptr || storage->Kind() != CELL_KIND_VALUE_VECTOR) goto return_slow;
    function->activation = call->words[0];
    c.ReturnActivation(static_cast<ValueVectorCell*>(storage));
    c.ReturnChained(call);
    // A constructor that answers no object answers the one it made.
    *c.frame_base =
        frame->kind == FRAME_CONSTRUCT && !sp->IsObject() ? ObjectValue(c.this_object) : *sp;
    sp = c.frame_base;
    c.argument_count = frame->argument_count;
    c.function = frame->function;
    c.scope = frame->scope;
    c.activation = frame->activation;
    c.frame_base = frame->frame_base;
    c.this_object = frame->this_object;
    pc = frame->address;
    c.PopFrame();
    c.call_state = CALL_STATE_IDLE;
    LOAD_SLOTS()
    DISPATCH()
  }
  return_slow:
  fast_ReturnFromNative:
    LEAVE_LOOP(DoReturnAndStep())
  fast_NativeStep:
    // A native routine's next step, after the call it asked for returned.
    LEAVE_LOOP(DoNativeStep(static_cast<int>(UnsignedOperand(word))))
  fast_EnsureStack:
    // Room in the segment is the common answer: only growing leaves the loop.
    if (static_cast<uint32_t>(c.stack_segment->End() - (sp + 1)) >= UnsignedOperand(word)) {
      NEXT(1)
    }
    LEAVE_LOOP(DoEnsureStack(UnsignedOperand(word)))
  fast_PushThis:
    // Always an object: the ToObject of a member of this is passed over.
    *++sp = ObjectValue(c.this_object ? c.this_object : c.runtime);
    NEXT_PAST_CONVERSION()
  fast_ToObject:
    if (!sp->IsObject()) {
      // A text's charAt or charCodeAt, the built-in one, is called on the
      // text itself: the wrapper it would read the text back from is made
      // only if the call is not answered in the loop.
      if (sp->IsString() && plain_tables_) {
        ScriptObjectCell* method = TextMethodAhead(pc);
        if (method != nullptr) {
          // The text stays where the callee goes, the method above it.
          *++sp = ObjectValue(method);
          NEXT(5)
        }
      }
      goto slow;
    }
    NEXT(1)
  fast_CheckType:
    if (UnsignedOperand(word) != 0 || !sp->IsObject()) goto slow;
    NEXT(1)
  fast_GetProperty : {
    // A named property of an object that is no function, found along a
    // chain with no host and no getter, is read here; anything else is
    // Step's.
    ScriptCell* constant = Constant(c.function, UnsignedOperand(word));
    if (!sp->IsObject() || constant == nullptr || constant->IsObject() || constant->Kind() != CELL_KIND_IDENTIFIER) {
      goto slow;
    }
    ScriptObjectCell* object = ObjectOf(*sp);
    if (object->ObjectClass() == OBJECT_CLASS_FUNCTION || ScriptObject::HostOf(object) != nullptr) goto slow;
    if (plain_tables_) {
      // An own entry is read where it stands: nothing here can call out,
      // so the registers stay in the loop.
      PropertyBlock& table = object->properties;
      // A value under a name no accessor was ever made for is none.
      const bool may_be_accessor = (constant->header & ACCESSOR_FLAG) != 0;
      const EngineValue* own;
      if (PropertyTable::IsIndexed(table)) {
        own = PropertyTable::NamedValue(table, constant);
      } else {
        const PropertyEntry found = HintedLinearName(c, pc, false, table, constant);
        own = found.block != nullptr ? &found.Value() : nullptr;
      }
      if (own != nullptr) {
        if (may_be_accessor && IsAccessor(*own)) goto slow;
        *sp = *own;
        NEXT_PAST_CONVERSION()
      }
      // The rest of the chain as the model walks it: a host object, or a
      // function first met, takes the full way.
      for (ScriptObjectCell* at = object->prototype; at != nullptr; at = at->prototype) {
        if (ScriptObject::HostOf(at) != nullptr ||
            (at == object->prototype && at->ObjectClass() == OBJECT_CLASS_FUNCTION)) {
          goto slow;
        }
        PropertyEntry entry;
        if (!PropertyTable::IsIndexed(at->properties))
          entry = HintedLinearName(c, pc, true, at->properties, constant);
        if (PropertyTable::IsIndexed(at->properties)
                ? FindIndexedNameKept(at, static_cast<ScriptIdentifier*>(constant), &entry)
                : entry.block != nullptr) {
          if (may_be_accessor && IsAccessor(entry.Value())) goto slow;
          *sp = entry.Value();
          NEXT_PAST_CONVERSION()
        }
      }
      goto slow;
    }
    at_ = pc;
    c.pc = pc + 1;
    c.stack_top = sp;
    c.budget = budget;
    {
      EngineValue value;
      if (model.HasNamedWithValue(c, object, static_cast<ScriptIdentifier*>(constant), &value) != 2 ||
          IsAccessor(value)) {
        goto slow;
      }
      *sp = value;
    }
    NEXT_PAST_CONVERSION()
  }
  fast_GetName:
  fast_GetNameOrUndefined:
  fast_GetNameWithThis : {
    // A name is searched for here along the scopes past those the word
    // skips, as far as every object met has no host and is no function
    // (whose "arguments" is made on demand); a getter, a missing name or
    // anything else is NameAccess's, which searches again. A function read
    // for a call has the this of a variable or global object, null.
    const bool with_this = static_cast<Opcode>(InstructionOpcode(word)) == Opcode::GetNameWithThis;
    ScriptCell* node = c.scope;
    for (uint32_t hops = OperandCount(word); hops > 0 && node != nullptr; --hops) {
      node = node->Kind() == CELL_KIND_SCOPE_NODE ? static_cast<ScopeNodeCell*>(node)->next
                                                  : static_cast<ValueVectorCell*>(node)->link;
    }
    {
      const NameRead& kept = name_reads_[NameReadSlot(pc)];
      if (kept.pc == pc && kept.scope == node && kept.collections == g.heap.Stats().collections &&
          kept.entry.Key() == reinterpret_cast<uintptr_t>(kept.name) &&
          !(kept.entry.Flags() & PROPERTY_INDEX_KEY) && !IsAccessor(kept.entry.Value())) {
        if (!with_this) {
          *++sp = kept.entry.Value();
          NEXT_PAST_CONVERSION()
        }
        if (kept.entry.Value().IsObject() && c.call_state == CALL_STATE_IDLE) {
          sp[1] = kept.entry.Value();
          sp[2] = kept.object != nullptr ? ObjectValue(kept.object) : EngineValue::Null();
          sp += 2;
          NEXT(1)
        }
      }
    }
    ScriptCell* constant = Constant(c.function, OperandIndex(word));
    if (constant == nullptr || constant->IsObject() || constant->Kind() != CELL_KIND_IDENTIFIER ||
        (with_this && c.call_state != CALL_STATE_IDLE)) {
      goto name_access;
    }
    ScriptCell* const start = node;
    at_ = pc;
    c.pc = pc + 1;
    c.stack_top = sp;
    c.budget = budget;
    bool first_object = true;
    for (; node != nullptr; node = ScopeParent(node)) {
      if (node->Kind() != CELL_KIND_SCOPE_NODE) continue;
      auto* object = static_cast<ScriptObjectCell*>(static_cast<ScopeNodeCell*>(node)->object);
      if (object == nullptr || ScriptObject::HostOf(object) != nullptr || object->ObjectClass() == OBJECT_CLASS_FUNCTION) {
        goto name_access;
      }
      EngineValue value;
      PropertyEntry own;
      const int answer =
          FindOnChain(object, static_cast<ScriptIdentifier*>(constant), &value, &own);
      if (answer == 0) {
        first_object = false;
        continue;
      }
      if (answer != 2 || IsAccessor(value)) goto name_access;
      const bool plain =
          (node->header & SCOPE_VARIABLE_OBJECT) || object->Kind() == OBJECT_FLAGS_GLOBAL;
      if (first_object && own.block != nullptr) {
        name_reads_[NameReadSlot(pc)] = {pc,
                                         start,
                                         static_cast<ScriptIdentifier*>(constant),
                                         plain ? nullptr : object,
                                         own,
                                         g.heap.Stats().collections};
      }
      if (!with_this) {
        *++sp = value;
        NEXT_PAST_CONVERSION()
      }
      if (!value.IsObject()) goto name_access;
      sp[1] = value;
      sp[2] = plain ? EngineValue::Null() : ObjectValue(object);
      sp += 2;
      NEXT(1)
    }
  }
  fast_PutName : {
    ScriptCell* constant = Constant(c.function, OperandIndex(word));
    if (!plain_tables_ || constant == nullptr || constant->IsObject() || constant->Kind() != CELL_KIND_IDENTIFIER ||
        !PutInScope(static_cast<ScriptIdentifier*>(constant), OperandCount(word), *sp)) {
      goto name_access;
    }
    --sp;
    NEXT(1)
  }
  fast_GetActivationVar:
  fast_PutActivationVar : {
    if (!plain_tables_ || !ActivationVar(word, sp)) goto slow;
    sp += static_cast<Opcode>(InstructionOpcode(word)) == Opcode::GetActivationVar ? 1 : -1;
    NEXT(1)
  }
  // The name words above that cannot finish here go on to NameAccess.
  name_access:
    LEAVE_LOOP(NameAccess(static_cast<Opcode>(InstructionOpcode(word)), NameConstant(g, c.function, OperandIndex(word)),
                          OperandCount(word), word, 0))
  fast_PutProperty : {
    // A plain object's own property that is no accessor is written where it
    // stands (a read-only one keeps its value), a name it lacks is added to
    // its own table as the object model would add it, and an array's length
    // set to an index drops the elements past it. A name some page made an
    // accessor, and any other put, is Step's.
    const EngineValue& target = sp[-1];
    ScriptCell* constant = Constant(c.function, UnsignedOperand(word));
    if (!plain_tables_ || !target.IsObject() || constant == nullptr || constant->IsObject() ||
        constant->Kind() != CELL_KIND_IDENTIFIER || (constant->header & ACCESSOR_FLAG)) {
      goto slow;
    }
    ScriptObjectCell* object = ObjectOf(target);
    if (ScriptObject::HostOf(object) != nullptr) goto slow;
    if (object->ObjectClass() == OBJECT_CLASS_ARRAY) {
      if (constant != g.Predefined(ScriptEngineGlobals::PREDEFINED_LENGTH) || !sp->IsInt32() || sp->AsInt32() < 0 ||
          ScriptArray::PutName(g, static_cast<ArrayObjectCell*>(object), constant, *sp, 0) != ARRAY_PUT_DONE) {
        goto slow;
      }
      sp -= 2;
      NEXT(1)
    }
    if (object->ObjectClass() != OBJECT_CLASS_OBJECT) goto slow;
    PropertyEntry entry;
    if (PropertyTable::IsIndexed(object->properties)) {
      PropertyTable::FindName(object->properties, constant, &entry);
    } else {
      entry = HintedLinearName(c, pc, false, object->properties, constant);
    }
    if (entry.block == nullptr) {
      // A new entry, as a constructor makes its fields. It may need a
      // block, so the registers are stored first as Step would leave them
      // should the heap run out.
      at_ = pc;
      c.pc = pc + 1;
      c.stack_top = sp;
      c.budget = budget;
      PropertyTable::AddName(g.heap, object->properties, constant, 0, *sp);
      sp -= 2;
      NEXT(1)
    }
    // The name was never an accessor's (tested above), so its value is none.
    if (!(entry.Flags() & PROPERTY_READ_ONLY)) entry.Value() = *sp;
    sp -= 2;
    NEXT(1)
  }
  fast_GetElement : {
    // An array's element that is no getter is read where it stands.
    const EngineValue& target = sp[-1];
    if (plain_tables_ && target.IsObject() && sp->IsString()) {
      at_ = pc;
      c.pc = pc + 1;
      c.stack_top = sp;
      c.budget = budget;
      if (!ReadByTextKey(ObjectOf(target), *sp, &sp[-1])) goto slow;
      --sp;
      NEXT_PAST_CONVERSION()
    }
    if (!sp->IsInt32() || sp->AsInt32() < 0) goto slow;
    element_index = static_cast<uint32_t>(sp->AsInt32());
  }
  // Reached with an index on the top, also straight from the word that
  // made it when its key conversion had nothing to do.
  element_by_index : {
    const EngineValue& target = sp[-1];
    if (!plain_tables_ || !target.IsObject()) goto slow;
    ScriptObjectCell* object = ObjectOf(target);
    if (object->ObjectClass() != OBJECT_CLASS_ARRAY || ScriptObject::HostOf(object) != nullptr) goto slow;
    PropertyEntry entry;
    if (!PropertyTable::FindElement(object->properties, element_index, &entry) ||
        IsAccessor(entry.Value()) || entry.Value().IsAliasMarker()) {
      goto slow;
    }
    const EngineValue& value = entry.Value();
    // A number read as the right operand of an arithmetic word with a
    // number on its left, one of them a double, goes into the result at
    // once, the double form of that word.
    const EngineValue& left = sp[-2];
    const auto after = static_cast<Opcode>(InstructionOpcode(pc[2]));
    if ((InstructionOpcode(pc[1]) == static_cast<unsigned>(Opcode::ToPrimitiveNumber) ||
         InstructionOpcode(pc[1]) == static_cast<unsigned>(Opcode::ToPrimitiveHint)) &&
        (after == Opcode::Add || after == Opcode::Subtract || after == Opcode::Multiply) &&
        (value.IsDouble() || left.IsDouble()) && value.IsNumber() && left.IsNumber()) {
      const double x = left.AsNumber();
      const double y = value.AsNumber();
      EngineValue result;
      result.SetDouble(after == Opcode::Add ? x + y : after == Opcode::Subtract ? x - y : x * y);
      pc += 2;
      sp -= 2;
      *sp = result;
      NEXT_PAST_CONVERSION()
    }
    sp[-1] = value;
    --sp;
    NEXT_PAST_CONVERSION()
  }
  fast_PutElement : {
    // An array's element is written where it stands (a read-only one
    // keeps its value); one past the length, while the runtime has no
    // accessor by index, goes in through the array's own put.
    const EngineValue& target = sp[-2];
    const EngineValue& key = sp[-1];
    if (plain_tables_ && target.IsObject() && key.IsString()) {
      ScriptObjectCell* object = ObjectOf(target);
      if (object->ObjectClass() != OBJECT_CLASS_OBJECT || ScriptObject::HostOf(object) != nullptr) goto slow;
      ScriptIdentifier* name = nullptr;
      bool absent = false;
      if (!WriteOwnByTextKey(object, key, *sp, &name, &absent)) {
        // Any other store goes the general way with the name searched for
        // here, or made when there is none.
        LEAVE_LOOP(PutByKeyName(object, name, static_cast<StringCell*>(key.AsCell()), absent))
      }
      sp -= 3;
      NEXT(1)
    }
    if (!plain_tables_ || !target.IsObject() || !key.IsInt32() || key.AsInt32() < 0) goto slow;
    ScriptObjectCell* object = ObjectOf(target);
    if (object->ObjectClass() != OBJECT_CLASS_ARRAY || ScriptObject::HostOf(object) != nullptr) goto slow;
    const auto index = static_cast<uint32_t>(key.AsInt32());
    PropertyEntry entry;
    if (PropertyTable::FindElement(object->properties, index, &entry)) {
      if (IsAccessor(entry.Value())) goto slow;
      if (!(entry.Flags() & PROPERTY_READ_ONLY)) entry.Value() = *sp;
      sp -= 3;
      NEXT(1)
    }
    if (index < static_cast<ArrayObjectCell*>(object)->length || (c.runtime != nullptr && (c.runtime->flags & 1))) {
      goto slow;
    }
    LEAVE_LOOP(StoreNewElement(static_cast<ArrayObjectCell*>(object), index))
  }
  fast_ToPropertyKey:
    // A number that is an index, or a text that is none, stays as it is.
    if (sp->IsString()) {
      const std::u16string_view text = StringText(static_cast<StringCell*>(sp->AsCell()));
      if (ParseArrayIndex(text.data(), text.data() + text.size()) != NOT_ARRAY_INDEX) goto slow;
      NEXT(1)
    }
    if (!sp->IsInt32() || sp->AsInt32() < 0) goto slow;
    NEXT(1)
  fast_Dup2:
    sp[1] = sp[-1];
    sp[2] = sp[0];
    sp += 2;
    NEXT(1)
  fast_PushArgCount:
    *++sp = EngineValue::Int32(c.argument_count);
    NEXT(1)
  fast_GetArgument:
    *sp = sp->IsInt32() && sp->AsInt32() >= 0 ? ScriptActivation::Argument(c, static_cast<uint32_t>(sp->AsInt32()))
                                              : EngineValue::Undefined();
    NEXT(1)
  fast_ToUint32:
    if (!sp->IsInt32() || sp->AsInt32() < 0) goto slow;
    NEXT(1)
  fast_Floor:
    *sp = ScriptFloor(*sp);
    NEXT(1)
  fast_SinkTop3 : {
    const EngineValue top = sp[0];
    sp[0] = sp[-1];
    sp[-1] = sp[-2];
    sp[-2] = top;
    NEXT(1)
  }
  fast_SinkTop4 : {
    const EngineValue top = sp[0];
    sp[0] = sp[-1];
    sp[-1] = sp[-2];
    sp[-2] = sp[-3];
    sp[-3] = top;
    NEXT(1)
  }
  fast_JumpFar:
    if (budget <= 0) goto slow;
    --budget;
    pc = c.function->code + UnsignedOperand(c.function->code[UnsignedOperand(word)]);
    DISPATCH()
  fast_JumpFarIfFalse:
  fast_JumpFarIfTrue:
    if (budget <= 0) goto slow;
    --budget;
    if ((sp--)->PayloadWord() ==
        (static_cast<Opcode>(InstructionOpcode(word)) == Opcode::JumpFarIfTrue ? 1u : 0u)) {
      pc = c.function->code + UnsignedOperand(c.function->code[UnsignedOperand(word)]);
      DISPATCH()
    }
    NEXT(1)
  fast_Negate:
    if (!sp->IsNumber()) goto slow;
    *sp = ScriptNegate(*sp);
    NEXT(1)
  fast_Sqrt:
    if (!sp->IsNumber()) goto slow;
    *sp = ScriptMathFunction(MATH_SQRT, *sp);
    NEXT(1)
#undef LEAVE_LOOP
#undef INTEGERS
#undef NUMBERS
#undef FAST_ARITHMETIC
#undef FAST_COMPARE
#undef FAST_RELATION
#undef COMPARE_RESULT
#undef TRUTH_RESULT
#undef STORE_OR_PUSH
#undef CONSTANT_OPERAND
#undef STORE_INT
#undef FAST_BINARY
#undef NEXT_PAST_CONVERSION
#undef NEXT
#undef DISPATCH
  slow:
    c.pc = pc;
    c.stack_top = sp;
    c.budget = budget;
    int code = Step();
    if (code != 0) return code == BUDGET_STOP ? RUN_BUDGET_SPENT : code;
  }
}
#undef FAST_OPCODES
#undef LOAD_SLOTS

#define BINARY(expression)       \
  {                              \
    EngineValue b = Pop();       \
    EngineValue& a = Top();      \
    a = (expression);            \
    return 0;                    \
  }
// The operands stay on the stack, and so alive, until the result is made.
#define OPERANDS(n, expression)             \
  {                                         \
    EngineValue* o = c.stack_top - ((n)-1); \
    EngineValue result = (expression);      \
    c.stack_top = o;                        \
    *o = result;                            \
    return 0;                               \
  }
#define UNARY(expression)   \
  {                         \
    EngineValue& a = Top(); \
    a = (expression);       \
    return 0;               \
  }

// An element past an array's length while its runtime has no accessor by
// index: the array's own put, which may allocate, with the registers in the
// context. An own entry there (an accessor another runtime defined) takes
// the general way; a short table was searched whole already.
int Runner::StoreNewElement(ArrayObjectCell* array, uint32_t index) {
  PropertyEntry entry;
  uint32_t position;
  if (PropertyTable::IsIndexed(array->properties) &&
      PropertyTable::FindIndex(array->properties, index, &entry, &position)) {
    EngineValue accessor;
    const int answer = model.PutIndexed(c, array, index, Top(), &accessor);
    return PutAnswer(answer, accessor, Top(2), Top(), MESSAGE_NO_SETTER, 3);
  }
  ScriptArray::PutIndex(g, array, index, Top(), 0);
  c.stack_top -= 3;
  return 0;
}

// PutElement by a text key that is no index text, on a receiver that is an
// object: `name` is its identifier, or null when none exists yet.
int Runner::PutByKeyName(ScriptObjectCell* object, ScriptIdentifier* name, StringCell* text, bool absent) {
  if (name == nullptr) name = g.identifiers.Intern(StringText(text));
  if (absent) {
    // What the model's put comes to for a plain object whose table lacks
    // a name no accessor has: the name added, its table not searched again.
    PropertyTable::AddName(g.heap, object->properties, name, 0, Top());
    c.stack_top -= 3;
    return 0;
  }
  EngineValue accessor;
  const int answer = model.PutNamed(c, object, name, Top(), &accessor);
  return PutAnswer(answer, accessor, Top(2), Top(), MESSAGE_NO_SETTER, 3);
}

// The words the loop in Run does not finish itself.
int Runner::Step() {
  at_ = c.pc;
  uint32_t word = *c.pc++;
  switch (static_cast<Opcode>(InstructionOpcode(word))) {
    case Opcode::Nop13:
    case Opcode::Nop196:
    case Opcode::Nop197:
    case Opcode::Nop198:
      return 0;
    case Opcode::JumpBackIfFalse:
    case Opcode::JumpBackIfTrue:
    case Opcode::JumpBack: {
      if (!TakeUnit()) return Stay(RUN_BUDGET_SPENT);
      Opcode op = static_cast<Opcode>(InstructionOpcode(word));
      bool jump = op == Opcode::JumpBack || Pop().PayloadWord() == (op == Opcode::JumpBackIfTrue ? 1u : 0u);
      if (jump) c.pc -= UnsignedOperand(word);
      return 0;
    }
    case Opcode::JumpFarIfFalse:
    case Opcode::JumpFarIfTrue:
    case Opcode::JumpFar: {
      if (!TakeUnit()) return Stay(RUN_BUDGET_SPENT);
      Opcode op = static_cast<Opcode>(InstructionOpcode(word));
      bool jump = op == Opcode::JumpFar || Pop().PayloadWord() == (op == Opcode::JumpFarIfTrue ? 1u : 0u);
      if (jump) c.pc = FarTarget(UnsignedOperand(word));
      return 0;
    }
    case Opcode::CallWithArrayArgs:
      return DoCallWithArrayArgs();
    case Opcode::NewError:
      Push(ObjectValue(ScriptErrors::MakeFromTable(c, static_cast<int32_t>(OperandCount(word)),
                                                   static_cast<int32_t>(OperandIndex(word)), -1)));
      return 0;
    case Opcode::ReturnFromNative:
      return DoReturn(true);
    case Opcode::NativeStep:
      return DoNativeStep(static_cast<int>(UnsignedOperand(word)));
    case Opcode::EnterTry:
    case Opcode::EnterTryFar: {
      ControlFrame* frame = c.PushFrame(FRAME_HANDLER);
      if (frame == nullptr) return Stay(RUN_CONTROL_OVERFLOW);
      SaveRegisters(frame, static_cast<Opcode>(InstructionOpcode(word)) == Opcode::EnterTry
                               ? c.pc + UnsignedOperand(word)
                               : FarTarget(UnsignedOperand(word)));
      frame->saved_top = c.stack_top;
      frame->saved_call_state = 0;
      c.handler = frame;
      return 0;
    }
    case Opcode::LeaveTry:
      if (c.handler != c.frame_top) return Stay(RUN_ABORT);
      c.handler = c.frame_top->previous_handler;
      c.PopFrame();
      return 0;
    case Opcode::Throw:
      // The engine's exception program throws what was marked where the error arose.
      if (!c.IsExceptionProgram(c.function)) {
        c.pc = at_;
        c.MarkThrown(Top());
        c.pc = at_ + 1;
      }
      return DoThrow();
    case Opcode::CallFinally:
    case Opcode::CallFinallyBack:
    case Opcode::CallFinallyFar: {
      ControlFrame* frame = c.PushFrame(FRAME_HANDLER);
      if (frame == nullptr) return Stay(RUN_CONTROL_OVERFLOW);
      frame->address = c.pc;
      Opcode op = static_cast<Opcode>(InstructionOpcode(word));
      if (op == Opcode::CallFinally) {
        c.pc += UnsignedOperand(word);
      } else if (op == Opcode::CallFinallyBack) {
        c.pc -= UnsignedOperand(word);
      } else {
        c.pc = FarTarget(UnsignedOperand(word));
      }
      return 0;
    }
    case Opcode::ReturnFromFinally:
      if (c.frame_top->kind != FRAME_HANDLER || c.frame_top->address == nullptr) return Stay(RUN_ABORT);
      c.pc = c.frame_top->address;
      c.PopFrame();
      return 0;
    case Opcode::DropFinallyFrame:
      if (c.frame_top->kind != FRAME_HANDLER) return Stay(RUN_ABORT);
      c.PopFrame();
      return 0;
    case Opcode::PushWithScope: {
      EngineValue value = Pop();
      if (!value.IsObject()) return Stay(RUN_ABORT);
      c.scope = MakeObjectNode(g.heap, value.AsCell(), c.scope, 0);
      return 0;
    }
    case Opcode::PopScope:
      if (c.scope == nullptr) return Stay(RUN_ABORT);
      c.scope = ScopeParent(c.scope);
      return 0;
    case Opcode::Dup2: {
      EngineValue a = Top(1), b = Top();
      Push(a);
      Push(b);
      return 0;
    }
    case Opcode::SinkTop3: {
      EngineValue a = Top(2), b = Top(1), cc = Top();
      Top(2) = cc, Top(1) = a, Top() = b;
      return 0;
    }
    case Opcode::SinkTop4: {
      EngineValue a = Top(3), b = Top(2), cc = Top(1), d = Top();
      Top(3) = d, Top(2) = a, Top(1) = b, Top() = cc;
      return 0;
    }
    case Opcode::RaiseThird: {
      EngineValue a = Top(2), b = Top(1), cc = Top();
      Top(2) = b, Top(1) = cc, Top() = a;
      return 0;
    }
    case Opcode::PushObjectConstant:
      Push(ObjectValue(Constant(c.function, UnsignedOperand(word))));
      return 0;
    case Opcode::PushStringConstant: {
      ScriptCell* cell = Constant(c.function, UnsignedOperand(word));
      if (cell == nullptr) return Stay(RUN_ABORT);
      if (cell->Kind() == CELL_KIND_IDENTIFIER) {
        cell = MakeStringFromIdentifier(g, static_cast<ScriptIdentifier*>(cell));
      }
      Push(StringValue(cell));
      return 0;
    }
    case Opcode::PushNumberConstant: {
      uint32_t n = UnsignedOperand(word);
      if (n >= 14) return Stay(RUN_ABORT);
      EngineValue v;
      v.SetDouble(NUMBER_CONSTANTS[n]);
      Push(v);
      return 0;
    }
    case Opcode::NewObject:
    case Opcode::NewArray: {
      if (c.call_state == CALL_STATE_IDLE) {
        if (c.FreeSlots() < 2) {
          int code = DoEnsureStack(2);
          if (code != 0) return code;
        }
        if (c.budget <= 0) return Stay(RUN_BUDGET_SPENT);
        int builtin = static_cast<Opcode>(InstructionOpcode(word)) == Opcode::NewObject ? 0 : 4;
        EngineValue constructor = ObjectValue(c.runtime->constructors[builtin]);
        if (constructor.AsCell() == nullptr) return Stay(RUN_ABORT);
        Push(constructor);
        Push(constructor);
      }
      return DoCall(0, 2);
    }
    case Opcode::NewObjectOfClass: {
      uint32_t n = UnsignedOperand(word);
      if (n >= 10 || NEW_OBJECT_BUILTINS[n] < 0) return 0;
      auto* prototype = static_cast<ScriptObjectCell*>(c.runtime->prototypes[NEW_OBJECT_BUILTINS[n]]);
      Push(ObjectValue(model.MakeObject(c, prototype, NEW_OBJECT_CLASSES[n])));
      return 0;
    }
    case Opcode::NewClosure: {
      ScriptCell* record = Constant(c.function, UnsignedOperand(word));
      if (record == nullptr || record->Kind() != CELL_KIND_PROGRAM) return Stay(RUN_ABORT);
      Push(ObjectValue(model.MakeFunction(c, static_cast<CompiledFunctionCell*>(record), c.scope)));
      return 0;
    }
    case Opcode::GetLocal: {
      if (c.scope == nullptr || c.scope->Kind() != CELL_KIND_VALUE_VECTOR) return Stay(RUN_ABORT);
      auto* vector = static_cast<ValueVectorCell*>(c.scope);
      uint32_t slot = HighIndexOperand(word);
      if (slot >= vector->count) return Stay(RUN_ABORT);
      Push(vector->values[slot]);
      return 0;
    }
    case Opcode::GetScopedVar:
    case Opcode::PutScopedVar:
    case Opcode::GetScopedVarWithThis: {
      ScriptCell* node = c.scope;
      for (uint32_t hops = OperandCount(word); hops > 0 && node != nullptr; --hops) node = ScopeParent(node);
      if (node == nullptr || node->Kind() != CELL_KIND_VALUE_VECTOR) return Stay(RUN_ABORT);
      auto* vector = static_cast<ValueVectorCell*>(node);
      uint32_t slot = OperandIndex(word);
      if (slot >= vector->count) return Stay(RUN_ABORT);
      Opcode op = static_cast<Opcode>(InstructionOpcode(word));
      if (op == Opcode::PutScopedVar) {
        vector->values[slot] = Pop();
        return 0;
      }
      EngineValue value = vector->values[slot];
      if (op == Opcode::GetScopedVarWithThis && !value.IsObject()) return Raise(ERROR_KIND_TYPE, MESSAGE_CALLEE_NOT_OBJECT);
      Push(value);
      if (op == Opcode::GetScopedVarWithThis) Push(EngineValue::Null());
      return 0;
    }
    case Opcode::FindNameBase:
    case Opcode::DeleteName:
    case Opcode::DeclareVar:
      return NameAccess(static_cast<Opcode>(InstructionOpcode(word)), NameConstant(g, c.function, OperandIndex(word)),
                        OperandCount(word), word, 0);
    case Opcode::GetNameDynamic:
    case Opcode::PutNameDynamic:
    case Opcode::FindNameBaseDynamic:
    case Opcode::GetNameWithThisDynamic: {
      static constexpr Opcode STATIC_FORMS[] = {Opcode::GetName, Opcode::PutName, Opcode::FindNameBase,
                                                Opcode::GetNameWithThis};
      Opcode op = static_cast<Opcode>(InstructionOpcode(word));
      Opcode form = STATIC_FORMS[op == Opcode::GetNameDynamic        ? 0
                                 : op == Opcode::PutNameDynamic      ? 1
                                 : op == Opcode::FindNameBaseDynamic ? 2
                                                                     : 3];
      uint32_t index = ScriptToUint32(Top(1).ToNumber());
      uint32_t skip = ScriptToUint32(Top().ToNumber());
      return NameAccess(form, NameConstant(g, c.function, index), skip, word, 2);
    }
    case Opcode::DeclareVarDynamic:
      return NameAccess(Opcode::DeclareVar, NameConstant(g, c.function, ScriptToUint32(Top().ToNumber())), 0, word, 1);
    case Opcode::GetActivationVar:
    case Opcode::PutActivationVar:
    case Opcode::DeleteActivationVar: {
      if (c.activation == nullptr) return Stay(RUN_ABORT);
      ScriptIdentifier* name = g.identifiers.ValueName(UnsignedOperand(word));
      Opcode op = static_cast<Opcode>(InstructionOpcode(word));
      if (op == Opcode::PutActivationVar) {
        model.DefineNamed(c, c.activation, name, Pop(), 0);
      } else if (op == Opcode::DeleteActivationVar) {
        model.DeleteNamed(c, c.activation, name);
      } else {
        EngineValue value;
        if (model.GetNamed(c, c.activation, name, &value) != ScriptObjectModel::GET_FOUND) value.SetUndefined();
        Push(value);
      }
      return 0;
    }
    case Opcode::PushArgCount:
      Push(EngineValue::Int32(c.argument_count));
      return 0;
    case Opcode::GetArgument: {
      EngineValue index = Top();
      Top() = index.IsInt32() && index.AsInt32() >= 0 ? ScriptActivation::Argument(c, static_cast<uint32_t>(index.AsInt32()))
                                                      : EngineValue::Undefined();
      return 0;
    }
    case Opcode::GetProperty:
    case Opcode::GetElement: {
      Opcode op = static_cast<Opcode>(InstructionOpcode(word));
      EngineValue receiver = op == Opcode::GetProperty ? Top() : Top(1);
      if (!receiver.IsObject()) return Raise(ERROR_KIND_TYPE, MESSAGE_NO_OBJECT);
      ScriptObjectCell* object = ObjectOf(receiver);
      EngineValue value;
      int answer;
      if (op == Opcode::GetProperty) {
        ScriptIdentifier* name = NameConstant(g, c.function, UnsignedOperand(word));
        if (name == nullptr) return Stay(RUN_ABORT);
        answer = model.GetNamed(c, object, name, &value);
      } else {
        EngineValue key = Top();
        uint32_t index = IndexOfKey(key);
        if (index != NOT_ARRAY_INDEX) {
          answer = model.GetIndexed(c, object, index, &value);
        } else {
          StringCell* text = key.IsString() ? static_cast<StringCell*>(key.AsCell()) : key.ToString(g);
          answer = model.GetNamed(c, object, InternKey(g, text), &value);
        }
      }
      if (answer == ScriptObjectModel::GET_WAIT) return Stay(RUN_STOPPED);
      if (answer != ScriptObjectModel::GET_FOUND) value.SetUndefined();
      if (op == Opcode::GetElement) --c.stack_top;
      if (IsAccessor(value)) {
        bool called = false;
        int code = CallGetter(value, receiver, &value, &called);
        if (called) {
          --c.stack_top;
          return code;
        }
      }
      Top() = value;
      return 0;
    }
    case Opcode::PutProperty:
    case Opcode::PutElement:
    case Opcode::PutIndex: {
      Opcode op = static_cast<Opcode>(InstructionOpcode(word));
      int pop = op == Opcode::PutElement ? 3 : 2;
      EngineValue receiver = Top(pop - 1);
      if (!receiver.IsObject()) {
        // A put on a primitive stores nothing.
        c.stack_top -= pop;
        return 0;
      }
      ScriptObjectCell* object = ObjectOf(receiver);
      EngineValue value = Top();
      EngineValue accessor;
      int answer;
      uint32_t index = NOT_ARRAY_INDEX;
      ScriptIdentifier* name = nullptr;
      if (op == Opcode::PutProperty) {
        name = NameConstant(g, c.function, UnsignedOperand(word));
        if (name == nullptr) return Stay(RUN_ABORT);
      } else if (op == Opcode::PutIndex) {
        index = UnsignedOperand(word);
      } else {
        EngineValue key = Top(1);
        index = IndexOfKey(key);
        if (index == NOT_ARRAY_INDEX) {
          name = InternKey(g, key.IsString() ? static_cast<StringCell*>(key.AsCell()) : key.ToString(g));
        }
      }
      answer = name ? model.PutNamed(c, object, name, value, &accessor)
                    : model.PutIndexed(c, object, index, value, &accessor);
      return PutAnswer(answer, accessor, receiver, value, MESSAGE_NO_SETTER, pop);
    }
    case Opcode::DeleteElement: {
      EngineValue key = Pop();
      EngineValue& target = Top();
      if (!target.IsObject()) {
        target = EngineValue::Boolean(true);
        return 0;
      }
      uint32_t index = IndexOfKey(key);
      bool result;
      if (index != NOT_ARRAY_INDEX) {
        result = model.DeleteIndexed(c, ObjectOf(target), index);
      } else {
        StringCell* text = key.IsString() ? static_cast<StringCell*>(key.AsCell()) : key.ToString(g);
        ScriptIdentifier* name = g.identifiers.Find(StringText(text));
        result = name == nullptr || model.DeleteNamed(c, ObjectOf(target), name);
      }
      target = EngineValue::Boolean(result);
      return 0;
    }
    case Opcode::HasPropertyNamed: {
      ScriptIdentifier* name = NameConstant(g, c.function, UnsignedOperand(word));
      if (name == nullptr) return Stay(RUN_ABORT);
      Top() = EngineValue::Boolean(Top().IsObject() && model.HasNamed(c, ObjectOf(Top()), name));
      return 0;
    }
    case Opcode::In: {
      EngineValue object = Pop();
      EngineValue key = Top();
      if (!object.IsObject()) return Raise(ERROR_KIND_TYPE, MESSAGE_NO_OBJECT);
      Top() = EngineValue::Boolean(HasKey(ObjectOf(object), key, false, false));
      return 0;
    }
    case Opcode::HasOwnProperty: {
      EngineValue key = Pop();
      EngineValue& object = Top();
      object = EngineValue::Boolean(object.IsObject() && HasKey(ObjectOf(object), key, true, UnsignedOperand(word) == 1));
      return 0;
    }
    case Opcode::ForInStart: {
      if (!Top().IsObject()) return Raise(ERROR_KIND_TYPE, MESSAGE_NO_OBJECT);
      Top() = BuildForInList(ResolveHostProxy(ObjectOf(Top())));
      return 0;
    }
    case Opcode::ForInNext: {
      EngineValue index = Pop();
      EngineValue& list = Top();
      const double number = index.IsInt32() ? index.AsInt32() : index.ToNumber();
      // Only ForInStart's counts stand here; any other index ends the loop.
      if (!(number >= 0 && number < 4294967296.0)) {
        list = EngineValue::Boolean(false);
        return 0;
      }
      const uint32_t at = static_cast<uint32_t>(number);
      if (list.Tag() == TAG_CELL) {
        list = ForInVectorNext(list.AsCell(), at);
      } else if (list.IsObject()) {
        // The list ForInStart made holds every element itself.
        auto* array = static_cast<ArrayObjectCell*>(ObjectOf(list));
        PropertyEntry entry;
        uint32_t position;
        if (array->ObjectClass() != OBJECT_CLASS_ARRAY || array->IsHost() || at >= array->length ||
            !PropertyTable::FindIndex(array->properties, at, &entry, &position)) {
          list = EngineValue::Boolean(false);
        } else {
          list = entry.Value();
        }
      } else {
        // Only ForInStart makes this state; anything else stops the loop.
        if (!(list.AsNumber() > at)) {
          list = EngineValue::Boolean(false);
        } else {
          list.SetUnsigned(at);
        }
      }
      return 0;
    }
    case Opcode::PushRegExpLiteral:
      return DoRegExpLiteral(UnsignedOperand(word));
    case Opcode::NewRegExp:
      return DoNewRegExp();
    case Opcode::RegExpMatch:
      // Once the page has an accessor by index, a library loop's element
      // store may run its script between two matches.
      return DoRegExpMatch(UnsignedOperand(word) & 3, (UnsignedOperand(word) & REGEXP_MATCH_HOLD_STATICS) != 0 &&
                                                          (c.runtime == nullptr || (c.runtime->flags & 1) == 0));
    case Opcode::RegExpCompile:
      return DoRegExpCompile();
    case Opcode::DefineGetter:
    case Opcode::DefineSetter:
      return DefineAccessor(static_cast<Opcode>(InstructionOpcode(word)) == Opcode::DefineGetter);
    case Opcode::LookupGetter:
    case Opcode::LookupSetter: {
      EngineValue key = Pop();
      EngineValue& object = Top();
      if (!object.IsObject()) return Raise(ERROR_KIND_TYPE, MESSAGE_NO_OBJECT);
      EngineValue current = KeyValue(ResolveHostProxy(ObjectOf(object)), key);
      const bool getter = static_cast<Opcode>(InstructionOpcode(word)) == Opcode::LookupGetter;
      EngineValue result;
      if (IsAccessor(current)) {
        if (model.GetNamed(c, ObjectOf(current), g.identifiers.FindOrIntern(std::string_view(getter ? "get" : "set")),
                           &result) != ScriptObjectModel::GET_FOUND) {
          result.SetUndefined();
        }
      }
      // A host's property has a function of its own that reaches it.
      if (result.IsUndefined() && ObjectOf(object)->IsHost() && IndexOfKey(key) == NOT_ARRAY_INDEX) {
        ScriptIdentifier* name = InternKey(g, key.IsString() ? static_cast<StringCell*>(key.AsCell()) : key.ToString(g));
        if (ScriptObjectCell* function = model.HostPropertyFunction(c, ObjectOf(object), name, !getter)) {
          result = ObjectValue(function);
        }
      }
      object = result;
      return 0;
    }
    case Opcode::GetObjectMeta: {
      uint32_t what = UnsignedOperand(word);
      if (what > 1 || !Top().IsObject()) return 0;
      ScriptObjectCell* object = ResolveHostProxy(ObjectOf(Top()));
      if (what == 1) {
        Top() = object->prototype ? ObjectValue(object->prototype) : EngineValue::Null();
      } else {
        Top() = StringValue(ClassName(object));
      }
      return 0;
    }
    case Opcode::SetObjectMeta: {
      EngineValue prototype = Pop();
      EngineValue object = Pop();
      if (UnsignedOperand(word) == 1 && object.IsObject()) {
        ObjectOf(object)->prototype = prototype.IsObject() ? ObjectOf(prototype) : nullptr;
      }
      return 0;
    }
    case Opcode::ToPrimitiveString:
    case Opcode::ToPrimitiveNumber: {
      EngineValue& v = Top();
      bool to_string = static_cast<Opcode>(InstructionOpcode(word)) == Opcode::ToPrimitiveString;
      if (v.IsObject()) {
        const EngineValue* text = to_string ? StringOfWrapper(ObjectOf(v)) : nullptr;
        if (text == nullptr) return Stay(to_string ? RUN_CONVERT_STRING : RUN_CONVERT_NUMBER);
        v = *text;
      }
      if (UnsignedOperand(word) == 0) {
        if (to_string) {
          if (!v.IsString()) v = StringValue(v.ToString(g));
        } else if (!v.IsNumber()) {
          v = EngineValue::Number(v.ToNumber());
        }
      }
      return 0;
    }
    case Opcode::ToPrimitiveHint: {
      if (!Top().IsObject()) return 0;
      uint32_t hint = UnsignedOperand(word);
      return Stay(hint == 1 ? RUN_CONVERT_STRING : hint == 2 ? RUN_CONVERT_NUMBER : RUN_CONVERT_DEFAULT);
    }
    case Opcode::ToPropertyKey:
      if (Top().IsObject()) return Stay(RUN_CONVERT_STRING);
      Top() = Top().ToPropertyKey(g);
      return 0;
    case Opcode::ToObject: {
      // A string's length is the wrapper's own, unchangeable property, so
      // reading it needs no wrapper.
      if (Top().IsString() && InstructionOpcode(*c.pc) == static_cast<unsigned>(Opcode::GetProperty) &&
          NameConstant(g, c.function, UnsignedOperand(*c.pc)) == g.Predefined(ScriptEngineGlobals::PREDEFINED_LENGTH)) {
        Top() = EngineValue::Int32(static_cast<int32_t>(static_cast<StringCell*>(Top().AsCell())->length));
        ++c.pc;
        return 0;
      }
      ScriptObjectCell* object = Top().ToObject(g, c.runtime);
      if (object == nullptr) return Raise(ERROR_KIND_TYPE, MESSAGE_NO_OBJECT);
      Top() = ObjectValue(object);
      return 0;
    }
    case Opcode::CheckType:
      if (!TypeTest(UnsignedOperand(word), Top(), model)) return Raise(ERROR_KIND_TYPE, MESSAGE_CALLEE_NOT_OBJECT);
      return 0;
    case Opcode::TestType:
      UNARY(EngineValue::Boolean(TypeTest(UnsignedOperand(word), a, model)))
    case Opcode::ToInteger:
      UNARY(ScriptTruncate(a))
    case Opcode::ToInt32:
      UNARY(a.IsNumber() ? EngineValue::Int32(a.IsInt32() ? a.AsInt32() : ScriptToInt32(a.AsDouble())) : a)
    case Opcode::ToUint32: {
      EngineValue& a = Top();
      EngineValue result;
      result.SetUnsigned(a.IsInt32() ? static_cast<uint32_t>(a.AsInt32()) : ScriptToUint32(a.ToNumber()));
      a = result;
      return 0;
    }
    case Opcode::TypeOf:
      UNARY(StringValue(ScriptTypeOf(g, a)))
    case Opcode::Negate:
      UNARY(ScriptNegate(a))
    case Opcode::AddInt:
      UNARY(ScriptAddInt(a, SignedOperand(word)))
    case Opcode::Add:
      BINARY(ScriptAdd(g, a, b))
    case Opcode::Subtract:
      BINARY(ScriptSubtract(a, b))
    case Opcode::Multiply:
      BINARY(ScriptMultiply(a, b))
    case Opcode::Divide:
      BINARY(ScriptDivide(a, b))
    case Opcode::Modulo:
      BINARY(ScriptModulo(a, b))
    case Opcode::ShiftLeft:
      BINARY(ScriptShiftLeft(a, b))
    case Opcode::ShiftRight:
      BINARY(ScriptShiftRight(a, b))
    case Opcode::ShiftRightUnsigned:
      BINARY(ScriptShiftRightUnsigned(a, b))
    case Opcode::BitAnd:
      BINARY(ScriptBitAnd(a, b))
    case Opcode::BitOr:
      BINARY(ScriptBitOr(a, b))
    case Opcode::BitXor:
      BINARY(ScriptBitXor(a, b))
    case Opcode::BitNot:
      UNARY(ScriptBitNot(a))
    case Opcode::Less:
      BINARY(EngineValue::Boolean(ScriptCompare(RELATION_LESS, a, b)))
    case Opcode::LessOrEqual:
      BINARY(EngineValue::Boolean(ScriptCompare(RELATION_LESS_OR_EQUAL, a, b)))
    case Opcode::Greater:
      BINARY(EngineValue::Boolean(ScriptCompare(RELATION_GREATER, a, b)))
    case Opcode::GreaterOrEqual:
      BINARY(EngineValue::Boolean(ScriptCompare(RELATION_GREATER_OR_EQUAL, a, b)))
    case Opcode::StrictEquals:
      BINARY(EngineValue::Boolean(ScriptStrictEquals(a, b)))
    case Opcode::StrictNotEquals:
      BINARY(EngineValue::Boolean(!ScriptStrictEquals(a, b)))
    case Opcode::Equals:
    case Opcode::NotEquals: {
      if (c.call_state == 1 || c.call_state == 2) {
        // The converted operand comes back on a new top.
        EngineValue converted = Pop();
        Top(c.call_state == 1 ? 0 : 1) = converted;
        c.call_state = CALL_STATE_IDLE;
      }
      LooseEquality answer = ScriptEquals(Top(1), Top());
      if (answer == LOOSE_CONVERT_FIRST || answer == LOOSE_CONVERT_SECOND) {
        c.call_state = answer == LOOSE_CONVERT_FIRST ? 2 : 1;
        Push(answer == LOOSE_CONVERT_FIRST ? Top(1) : Top());
        return Stay(RUN_CONVERT_DEFAULT);
      }
      bool equal = answer == LOOSE_EQUAL;
      --c.stack_top;
      Top() = EngineValue::Boolean(static_cast<Opcode>(InstructionOpcode(word)) == Opcode::Equals ? equal : !equal);
      return 0;
    }
    case Opcode::InstanceOf: {
      EngineValue constructor = Pop();
      EngineValue& value = Top();
      if (!constructor.IsObject() || !IsFunctionObject(ObjectOf(constructor))) {
        return Raise(ERROR_KIND_TYPE, MESSAGE_INSTANCEOF);
      }
      EngineValue prototype;
      ScriptIdentifier* name = g.Predefined(ScriptEngineGlobals::PREDEFINED_PROTOTYPE);
      if (model.GetNamed(c, ObjectOf(constructor), name, &prototype) != ScriptObjectModel::GET_FOUND ||
          !prototype.IsObject()) {
        ++c.stack_top;
        return Raise(ERROR_KIND_TYPE, MESSAGE_INSTANCEOF);
      }
      bool result = false;
      if (value.IsObject()) {
        ScriptObjectCell* target = ResolveHostProxy(ObjectOf(prototype));
        for (ScriptObjectCell* at = ResolveHostProxy(ObjectOf(value))->prototype; at != nullptr; at = at->prototype) {
          if (ResolveHostProxy(at) == target) {
            result = true;
            break;
          }
        }
      }
      value = EngineValue::Boolean(result);
      return 0;
    }
    case Opcode::IsOwnGlobalOf: {
      EngineValue fn = Pop();
      EngineValue& object = Top();
      bool result = false;
      if (object.IsObject() && fn.IsObject() && IsFunctionObject(ObjectOf(fn)) && !ObjectOf(fn)->IsHost() &&
          (fn.AsCell()->header & CELL_OWNER_BIT)) {
        ScriptCell* scope = static_cast<FunctionObjectCell*>(ObjectOf(fn))->scope;
        result = scope != nullptr && GlobalOfScope(scope) == ObjectOf(object);
      }
      object = EngineValue::Boolean(result);
      return 0;
    }
    case Opcode::IsThisGlobal:
      Push(EngineValue::Boolean(c.this_object == nullptr || c.this_object == c.runtime));
      return 0;
    case Opcode::PushThis:
      Push(ObjectValue(c.this_object ? c.this_object : c.runtime));
      return 0;
    case Opcode::Eval:
      return DoEval(UnsignedOperand(word));
    case Opcode::DebugEvent:
      return DoDebugEvent(word);
    case Opcode::HostNotify:
      if (c.host_context != nullptr && UnsignedOperand(word) == 1) {
        if (model.NotifyHost(c.host_context, 1) == -2) RaiseFailure(Status(STATUS_NO_MEMORY));
      }
      if (c.suspend_flag || c.stop_flag) return RUN_STOPPED;
      return 0;
    case Opcode::Max:
      BINARY(ScriptMax(a, b))
    case Opcode::Min:
      BINARY(ScriptMin(a, b))
    case Opcode::Abs:
      UNARY(ScriptAbs(a))
    case Opcode::Floor:
      UNARY(ScriptFloor(a))
    case Opcode::Ceil:
      UNARY(ScriptCeil(a))
    case Opcode::Round:
      UNARY(ScriptRound(a))
    case Opcode::Acos:
      UNARY(ScriptMathFunction(MATH_ACOS, a))
    case Opcode::Asin:
      UNARY(ScriptMathFunction(MATH_ASIN, a))
    case Opcode::Atan:
      UNARY(ScriptMathFunction(MATH_ATAN, a))
    case Opcode::Cos:
      UNARY(ScriptMathFunction(MATH_COS, a))
    case Opcode::Sin:
      UNARY(ScriptMathFunction(MATH_SIN, a))
    case Opcode::Tan:
      UNARY(ScriptMathFunction(MATH_TAN, a))
    case Opcode::Exp:
      UNARY(ScriptMathFunction(MATH_EXP, a))
    case Opcode::Log:
      UNARY(ScriptMathFunction(MATH_LOG, a))
    case Opcode::Sqrt:
      UNARY(ScriptMathFunction(MATH_SQRT, a))
    case Opcode::Atan2:
      BINARY(ScriptAtan2(a, b))
    case Opcode::Pow:
      BINARY(ScriptPow(a, b))
    case Opcode::CopySign:
      BINARY(ScriptCopySign(a, b))
    case Opcode::Random:
      Push(EngineValue::Number(ScriptRandom(g)));
      return 0;
    case Opcode::StringLength:
      UNARY(EngineValue::Int32(static_cast<int32_t>(
          a.IsString() ? static_cast<StringCell*>(a.AsCell())->length : a.ToString(g)->length)))
    case Opcode::CharAt:
      OPERANDS(2, IntrinsicCharAt(g, o[0], o[1]))
    case Opcode::CharCodeAt:
      OPERANDS(2, IntrinsicCharCodeAt(g, o[0], o[1]))
    case Opcode::IndexOf:
    case Opcode::LastIndexOf:
      OPERANDS(3, IntrinsicIndexOf(g, o[0], o[1], o[2], static_cast<Opcode>(InstructionOpcode(word)) == Opcode::LastIndexOf))
    case Opcode::Substring:
      OPERANDS(3, IntrinsicSubstring(g, o[0], o[1], o[2]))
    case Opcode::FromCharCode:
      OPERANDS(1, IntrinsicFromCharCode(g, o[0]))
    case Opcode::CompareSubstrings:
      OPERANDS(5, IntrinsicCompareSubstrings(g, o))
    case Opcode::IsEscapeSafe:
      UNARY(EngineValue::Boolean(IsEscapeSafe(ScriptToUint32(a.IsNumber() ? a.AsNumber() : a.ToNumber()))))
    case Opcode::ToLowerCase:
    case Opcode::ToUpperCase:
      OPERANDS(1, IntrinsicChangeCase(g, o[0], static_cast<Opcode>(InstructionOpcode(word)) == Opcode::ToUpperCase))
    case Opcode::ParseInt:
      OPERANDS(2, IntrinsicParseInt(g, o[0], o[1]))
    case Opcode::ParseFloat:
      OPERANDS(1, IntrinsicParseFloat(g, o[0]))
    case Opcode::UriEncode:
    case Opcode::UriDecode: {
      EngineValue* o = c.stack_top - 1;
      std::u16string_view text = StringText(o[0].IsString() ? static_cast<StringCell*>(o[0].AsCell()) : o[0].ToString(g));
      std::u16string_view set = StringText(o[1].IsString() ? static_cast<StringCell*>(o[1].AsCell()) : o[1].ToString(g));
      // The texts are copied before the result is made, so a collection cannot take them.
      std::u16string text_copy(text), set_copy(set);
      StringCell* result = static_cast<Opcode>(InstructionOpcode(word)) == Opcode::UriEncode
                               ? ScriptUriEncode(g, text_copy, set_copy)
                               : ScriptUriDecode(g, text_copy, set_copy);
      c.stack_top = o;
      *o = result ? StringValue(result) : EngineValue::Null();
      return 0;
    }
    case Opcode::PushNativeCodeText:
      Top() = StringValue(MakeString8(g, "[ecmascript code]"));
      return 0;
    case Opcode::NumberToPrecision:
    case Opcode::NumberToFixed:
    case Opcode::NumberToExponential: {
      Opcode op = static_cast<Opcode>(InstructionOpcode(word));
      NumberTextForm form = op == Opcode::NumberToPrecision ? NUMBER_TEXT_PRECISION
                            : op == Opcode::NumberToFixed   ? NUMBER_TEXT_FIXED
                                                            : NUMBER_TEXT_EXPONENTIAL;
      StringCell* text = IntrinsicNumberText(g, form, Top(1), Top());
      if (text == nullptr) {
        return Raise(ERROR_KIND_RANGE, form == NUMBER_TEXT_PRECISION ? MESSAGE_PRECISION_DIGITS
                                       : form == NUMBER_TEXT_FIXED   ? MESSAGE_FIXED_DIGITS
                                                                     : MESSAGE_EXPONENTIAL_DIGITS);
      }
      --c.stack_top;
      Top() = StringValue(text);
      return 0;
    }
    case Opcode::NumberToRadixString: {
      StringCell* text = NumberToRadixText(g, TimeOf(Top(1)), ScriptToInt32(TimeOf(Top())));
      --c.stack_top;
      Top() = StringValue(text);
      return 0;
    }
    case Opcode::PushCurrentTime: {
      EngineValue now;
      now.SetNumber(ScriptCurrentTime());
      Push(now);
      return 0;
    }
    case Opcode::UtcTime:
      UNARY(EngineValue::Number(ScriptUtcTime(TimeOf(a))))
    case Opcode::LocalTime:
      UNARY(EngineValue::Number(ScriptLocalTime(TimeOf(a))))
    case Opcode::MakeDate:
      OPERANDS(2, EngineValue::Number(ScriptMakeDateChecked(TimeOf(o[0]), TimeOf(o[1]))))
    case Opcode::MakeDay:
      OPERANDS(3, EngineValue::Number(ScriptMakeDayChecked(TimeOf(o[0]), TimeOf(o[1]), TimeOf(o[2]))))
    case Opcode::MakeTime:
      OPERANDS(4, EngineValue::Number(ScriptMakeTimeChecked(TimeOf(o[0]), TimeOf(o[1]), TimeOf(o[2]), TimeOf(o[3]))))
    case Opcode::ParseDate: {
      std::u16string text(StringText(Top().IsString() ? static_cast<StringCell*>(Top().AsCell()) : Top().ToString(g)));
      UNARY(EngineValue::Number(ScriptParseDate(text)))
    }
    case Opcode::TimeClip:
      UNARY(EngineValue::Number(ScriptTimeClip(TimeOf(a))))
    case Opcode::YearFromTime:
      UNARY(TimePiece(a, [](double t) { return static_cast<double>(ScriptYearFromTime(t)); }))
    case Opcode::MonthFromTime:
      UNARY(TimePiece(a, [](double t) { return MonthFromTime(t); }))
    case Opcode::DateFromTime:
      UNARY(TimePiece(a, [](double t) { return DateFromTime(t); }))
    case Opcode::WeekDay:
      UNARY(TimePiece(a, [](double t) { return WeekDay(t); }))
    case Opcode::HourFromTime:
      UNARY(TimePiece(a, ScriptHourFromTime))
    case Opcode::MinFromTime:
      UNARY(TimePiece(a, ScriptMinFromTime))
    case Opcode::SecFromTime:
      UNARY(TimePiece(a, ScriptSecFromTime))
    case Opcode::Day:
      UNARY(EngineValue::Number(ScriptDay(TimeOf(a))))
    case Opcode::MsFromTime:
    case Opcode::TimeWithinDay: {
      double time = TimeOf(Top());
      EngineValue piece;
      piece.SetDouble(static_cast<Opcode>(InstructionOpcode(word)) == Opcode::MsFromTime ? ScriptMsFromTime(time)
                                                                                         : ScriptTimeWithinDay(time));
      Top() = piece;
      return 0;
    }
    case Opcode::DateToString:
    case Opcode::DateToUtcString:
    case Opcode::DateToDateString:
    case Opcode::DateToTimeString:
    case Opcode::DateToLocaleString:
    case Opcode::DateToLocaleDateString:
    case Opcode::DateToLocaleTimeString: {
      double time = TimeOf(Top());
      auto form = static_cast<DateTextForm>(InstructionOpcode(word) - static_cast<unsigned>(Opcode::DateToString));
      // Callers answer "NaN" for no time; the same stands here.
      Top() = StringValue(std::isfinite(time) ? DateText::OfForm(g, form, time) : MakeString8(g, "NaN"));
      return 0;
    }
    default:
      // A word that is no instruction, or one whose work is not here.
      return Stay(RUN_ABORT);
  }
}

#undef BINARY
#undef OPERANDS
#undef UNARY

}  // namespace

int ScriptInterpreter::Run(ScriptContext& context) {
  Runner runner(context);
  return runner.Run();
}
