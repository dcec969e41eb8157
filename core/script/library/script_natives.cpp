#include "core/script/library/script_natives.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/base/status/raise.h"
#include "core/script/interpreter/engine_value.h"
#include "core/script/interpreter/opcode.h"
#include "core/script/interpreter/property_table.h"
#include "core/script/interpreter/script_activation.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/interpreter/script_interpreter.h"
#include "core/script/interpreter/script_values.h"
#include "core/script/library/script_function_code.h"
#include "core/script/objects/script_object.h"
#include "core/script/objects/script_regexp_object.h"
#include "core/script/script_cell.h"
#include "core/script/script_date.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_number.h"
#include "core/script/script_string.h"

namespace {

constexpr uint32_t NATIVE_FLAGS = 64;
constexpr uint32_t DATE_CLASS = 3;
constexpr int32_t MESSAGE_NOT_A_DATE = 26;
constexpr int SLOT_FIRST_DATE_GETTER = 34;
constexpr int SLOT_LAST_DATE_GETTER = 52;
constexpr int SLOT_MAX = 99;
constexpr int SLOT_MIN = 100;
constexpr int SLOT_SUBSTRING = 146;
constexpr int SLOT_SPLIT = 145;
constexpr int SLOT_SORT = 10;
constexpr int SLOT_ARRAY_TO_STRING = 1;
constexpr int SLOT_CONCAT = 3;
constexpr int SLOT_JOIN = 4;
constexpr int SLOT_PUSH = 6;
constexpr int SLOT_REVERSE = 7;
constexpr int SLOT_SLICE = 9;
constexpr int SLOT_SPLICE = 11;
constexpr int SLOT_UNSHIFT = 12;
constexpr int SLOT_CALL = 77;
constexpr int SLOT_POW = 101;
constexpr int PROTOTYPE_ARRAY = 4;
constexpr int32_t MESSAGE_NOT_FUNCTION = 5;
constexpr int32_t MESSAGE_BAD_LENGTH = 23;
constexpr double MAX_ARRAY_LENGTH = 4294967295.0;
// The longest text a string buffer grows to.
constexpr size_t MAX_TEXT = UINT32_MAX / 2 - 1001;

// Stubs: one conversion, then the routine again in state 1 with its result.
constexpr uint32_t TO_NUMBER_STUB[2] = {MakeInstruction(Opcode::ToPrimitiveNumber, 0),
                                        MakeInstruction(Opcode::NativeStep, 1)};
constexpr uint32_t TO_STRING_STUB[2] = {MakeInstruction(Opcode::ToPrimitiveString, 0),
                                        MakeInstruction(Opcode::NativeStep, 1)};
// An element's text, with the routine again in state 2.
constexpr uint32_t ELEMENT_TEXT_STUB[2] = {MakeInstruction(Opcode::ToPrimitiveString, 0),
                                           MakeInstruction(Opcode::NativeStep, 2)};
// split's global copy of a RegExp separator.
constexpr uint32_t NEW_REGEXP_STUB[2] = {MakeInstruction(Opcode::NewRegExp), MakeInstruction(Opcode::NativeStep, 3)};
// A unit of the budget taken (the run stops here at 0), then the routine again.
constexpr uint32_t UNIT_STUB[2] = {MakeInstruction(Opcode::JumpBackIfTrue, 0), MakeInstruction(Opcode::NativeStep, 9)};
constexpr uint32_t FIRST_TEXT_STUB[2] = {MakeInstruction(Opcode::ToPrimitiveString, 0),
                                         MakeInstruction(Opcode::NativeStep, 5)};
constexpr uint32_t SECOND_TEXT_STUB[2] = {MakeInstruction(Opcode::ToPrimitiveString, 0),
                                          MakeInstruction(Opcode::NativeStep, 6)};
constexpr uint32_t COMPARE_CALL_STUB[2] = {MakeIndexCountInstruction(Opcode::Call, 2, 0),
                                           MakeInstruction(Opcode::NativeStep, 7)};
constexpr uint32_t COMPARE_NUMBER_STUB[2] = {MakeInstruction(Opcode::ToPrimitiveNumber, 0),
                                             MakeInstruction(Opcode::NativeStep, 8)};
constexpr uint32_t TO_OBJECT_STUB[2] = {MakeInstruction(Opcode::ToObject), MakeInstruction(Opcode::NativeStep, 1)};
// Where a call made by the routine returns: the routine again in state 2.
constexpr uint32_t AFTER_CALL[1] = {MakeInstruction(Opcode::NativeStep, 2)};
// The word a native record's code points at; a step routine never reaches it.
constexpr uint32_t NATIVE_CODE[1] = {MakeInstruction(Opcode::ReturnFromNative)};
constexpr LibraryWord NO_SLOTS[] = {LIBRARY_TOKEN_SLOTS, 0, 0xffff, LIBRARY_TOKEN_END};

ScriptObjectCell* ObjectOf(const EngineValue& value) { return static_cast<ScriptObjectCell*>(value.AsCell()); }
EngineValue ObjectValue(ScriptObjectCell* object) { return EngineValue::Reference(TAG_OBJECT, object); }
EngineValue& This(ScriptContext* c) { return c->frame_base[1]; }
// Argument i, or undefined past the count.
EngineValue Argument(ScriptContext* c, int32_t i) {
  return i < c->argument_count ? c->frame_base[2 + i] : EngineValue::Undefined();
}
// The scratch slots above the arguments.
EngineValue* Scratch(ScriptContext* c) { return c->frame_base + 2 + c->argument_count; }

int Finish(ScriptContext* c, const EngineValue& result) {
  *++c->stack_top = result;
  return 0;
}

int Stub(ScriptContext* c, const uint32_t* stub, const EngineValue& value, NativeStepOut* out) {
  *++c->stack_top = value;
  out->address = stub;
  return 1;
}

EngineValue IntegralOrNumber(double value) {
  return std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 2147483648.0
             ? EngineValue::Int32(static_cast<int32_t>(value))
             : EngineValue::Number(value);
}

// The Date getters, by the record's selector (34 to 52).
double DateGetterResult(int selector, double t) {
  if (std::isnan(t)) return t;
  if (selector == 34) return t;
  if (selector == 52) return (t - LocalTime(t)) / 60000.0;
  bool local = selector == 35 || selector % 2 == 0;
  double v = local ? LocalTime(t) : t;
  switch (selector) {
    case 35: {
      auto year = static_cast<double>(ScriptYearFromTime(v));
      return year >= 1900 && year <= 1999 ? year - 1900 : year;
    }
    case 36:
    case 37: return static_cast<double>(ScriptYearFromTime(v));
    case 38:
    case 39: return MonthFromTime(v);
    case 40:
    case 41: return DateFromTime(v);
    case 42:
    case 43: {
      double day = std::fmod(ScriptDay(v) + 4, 7);
      return day < 0 ? day + 7 : day;
    }
    case 44:
    case 45: return ScriptHourFromTime(v);
    case 46:
    case 47: return ScriptMinFromTime(v);
    case 48:
    case 49: return ScriptSecFromTime(v);
    default: return ScriptMsFromTime(v);
  }
}

int DateGetterStep(int, ScriptContext* c, CompiledFunctionCell** function, NativeStepOut* out) {
  EngineValue self = This(c);
  if (!self.IsObject() || ObjectOf(self)->ObjectClass() != DATE_CLASS) {
    out->error_kind = ERROR_KIND_TYPE;
    out->message = MESSAGE_NOT_A_DATE;
    return 6;
  }
  EngineValue time;
  ScriptIdentifier* slot = c->globals.Predefined(ScriptEngineGlobals::PREDEFINED_PRIMITIVE_SLOT);
  double t = c->objects.GetNamed(*c, ObjectOf(self), slot, &time) == ScriptObjectModel::GET_FOUND
                 ? time.ToNumber()
                 : std::nan("");
  return Finish(c, IntegralOrNumber(DateGetterResult(static_cast<int>((*function)->native_selector), t)));
}

// Scratch: [0] the result so far, [1] the next argument's index.
int MinMaxStep(int state, ScriptContext* c, CompiledFunctionCell** function, NativeStepOut* out) {
  bool max = (*function)->native_selector == SLOT_MAX;
  EngineValue* scratch = Scratch(c);
  double converted = 0;
  bool have_converted = false;
  if (state == 0) {
    scratch[0] = EngineValue::Number(max ? -INFINITY : INFINITY);
    scratch[1] = EngineValue::Int32(c->argument_count - 1);
    c->stack_top = scratch + 1;
  } else {
    converted = c->stack_top->ToNumber();
    --c->stack_top;
    have_converted = true;
  }
  double result = scratch[0].ToNumber();
  for (int32_t i = scratch[1].AsInt32(); i >= 0; --i) {
    double v;
    if (have_converted) {
      v = converted;
      have_converted = false;
    } else {
      EngineValue a = c->frame_base[2 + i];
      if (a.IsObject()) {
        scratch[0] = EngineValue::Number(result);
        scratch[1] = EngineValue::Int32(i);
        return Stub(c, TO_NUMBER_STUB, a, out);
      }
      v = a.ToNumber();
    }
    if (std::isnan(v)) {
      result = v;
      break;
    }
    if (max ? v > result : v < result) result = v;
    // The argument is done once its value is taken.
    scratch[1] = EngineValue::Int32(i - 1);
  }
  c->stack_top = scratch - 1;
  return Finish(c, IntegralOrNumber(result));
}

// Clamps a converted bound to 0 .. length.
double Bound(double value, double length) {
  if (std::isnan(value) || value < 0) return 0;
  if (value > length) return length;
  return std::trunc(value);
}

// Scratch: [0] the string, [1] start, [2] end; [3] which of them the stub
// converts. Each is converted in turn, objects through the stub.
int SubstringStep(int state, ScriptContext* c, CompiledFunctionCell**, NativeStepOut* out) {
  EngineValue* scratch = Scratch(c);
  int32_t next = 0;
  if (state == 0) {
    for (int i = 0; i < 4; ++i) scratch[i] = EngineValue::Undefined();
    c->stack_top = scratch + 3;
  } else {
    next = scratch[3].AsInt32();
    scratch[next] = *c->stack_top--;
    ++next;
  }
  for (; next < 3; ++next) {
    EngineValue a = next == 0 ? This(c) : Argument(c, next - 1);
    if (next == 2 && a.IsUndefined()) continue;
    if (a.IsObject()) {
      scratch[3] = EngineValue::Int32(next);
      return Stub(c, next == 0 ? TO_STRING_STUB : TO_NUMBER_STUB, a, out);
    }
    scratch[next] = next == 0 ? EngineValue::Reference(TAG_STRING, a.IsString() ? a.AsCell() : a.ToString(c->globals))
                              : EngineValue::Number(a.ToNumber());
  }
  auto* text = static_cast<StringCell*>(scratch[0].AsCell());
  double length = StringText(text).size();
  double start = Bound(scratch[1].ToNumber(), length);
  double end = scratch[2].IsUndefined() ? length : Bound(scratch[2].ToNumber(), length);
  if (end < start) std::swap(start, end);
  c->stack_top = scratch - 1;
  if (start == 0 && end == length) return Finish(c, scratch[0]);
  StringCell* piece = MakeSubstring(c->globals, text, static_cast<uint32_t>(start), static_cast<uint32_t>(end - start));
  return Finish(c, EngineValue::Reference(TAG_STRING, piece));
}


// ---- The array natives ----

int RangeError(NativeStepOut* out) {
  out->error_kind = ERROR_KIND_RANGE;
  out->message = MESSAGE_BAD_LENGTH;
  return 6;
}

int HandOver(ScriptContext* c) {
  c->stack_top = c->frame_base + 1 + c->argument_count;
  return 3;
}

// The work done, taken from the run's budget when the routine finishes.
void Charge(ScriptContext* c, double count) {
  c->budget = count >= c->budget ? 0 : c->budget - static_cast<int32_t>(count);
}

// An engine array whose elements are all plain values in its own table:
// no host object on the chain, no element defined by an accessor in the
// runtime and none inherited, so holes read as undefined.
ArrayObjectCell* PlainArray(ScriptContext* c, const EngineValue& value) {
  if (!value.IsObject()) return nullptr;
  ScriptObjectCell* object = ObjectOf(value);
  if (object->ObjectClass() != OBJECT_CLASS_ARRAY || object->IsHost() || (c->runtime->flags & 1) != 0) return nullptr;
  for (ScriptObjectCell* p = object->prototype; p != nullptr; p = p->prototype) {
    if (p->IsHost() || PropertyTable::HasIndexEntries(p->properties)) return nullptr;
  }
  return static_cast<ArrayObjectCell*>(object);
}

struct Element {
  uint32_t index;
  EngineValue value;
};

// The own elements from index `first` below `end`, in order.
std::vector<Element> ElementsIn(ArrayObjectCell* array, uint32_t first, double end) {
  std::vector<Element> elements;
  PropertyEntry entry;
  uint32_t position = 0;
  PropertyTable::FindIndex(array->properties, first, &entry, &position);
  while (PropertyTable::IndexAt(array->properties, position++, &entry) && entry.Key() < end) {
    elements.push_back({static_cast<uint32_t>(entry.Key()), entry.Value()});
  }
  return elements;
}

ArrayObjectCell* NewArray(ScriptContext* c) {
  return ScriptArray::Create(c->globals, static_cast<ScriptObjectCell*>(c->runtime->prototypes[PROTOTYPE_ARRAY]));
}

void SetLength(ScriptContext* c, ArrayObjectCell* array, double length) {
  ScriptArray::PutName(c->globals, array, c->globals.Predefined(ScriptEngineGlobals::PREDEFINED_LENGTH),
                       EngineValue::Number(length), 0);
}

// Objects among the first `count` arguments become primitive values in
// their own slots, so that a hand-over converts nothing twice. Scratch [0]
// is the argument the stub converts, [1] the length read before them.
// Answers 1 for a stub, else 0.
int ConvertArguments(int state, ScriptContext* c, int32_t count, NativeStepOut* out) {
  EngineValue* scratch = Scratch(c);
  int32_t next = 0;
  if (state == 0) {
    scratch[0] = EngineValue::Int32(0);
    c->stack_top = scratch + 1;
  } else {
    next = scratch[0].AsInt32();
    c->frame_base[2 + next] = *c->stack_top--;
    ++next;
  }
  for (; next < count && next < c->argument_count; ++next) {
    EngineValue a = c->frame_base[2 + next];
    if (a.IsObject()) {
      scratch[0] = EngineValue::Int32(next);
      return Stub(c, TO_NUMBER_STUB, a, out);
    }
  }
  c->stack_top = scratch - 1;
  return 0;
}

double RelativeIndex(const EngineValue& value, double length) {
  double n = value.ToNumber();
  n = std::isnan(n) ? 0 : std::trunc(n);
  return n < 0 ? std::max(length + n, 0.0) : std::min(n, length);
}

void Append(ScriptContext* c, StringCell* text, const StringCell* piece, double times = 1) {
  if (times <= 0 || piece->length == 0) return;
  if (text->length + piece->length * times > MAX_TEXT) RaiseFailure(STATUS_OBJECT_TOO_LARGE);
  for (double i = 0; i < times; ++i) AppendString(c->globals.heap, text, piece);
}

// toString and join. Scratch: [0] the text so far, [1] the next index,
// [2] the separator, [3] the length.
int JoinStep(int state, ScriptContext* c, CompiledFunctionCell** function, NativeStepOut* out) {
  EngineValue* scratch = Scratch(c);
  ArrayObjectCell* array = nullptr;
  if (state == 0) {
    array = PlainArray(c, This(c));
    if (array == nullptr) return HandOver(c);
    scratch[0] = EngineValue::Reference(TAG_STRING, MakeStringOfLength(c->globals, 0));
    scratch[1] = EngineValue::Int32(0);
    scratch[2] = EngineValue::Undefined();
    scratch[3] = EngineValue::Number(array->length);
    c->stack_top = scratch + 3;
    EngineValue separator = (*function)->native_selector == SLOT_JOIN ? Argument(c, 0) : EngineValue::Undefined();
    if (separator.IsObject()) return Stub(c, TO_STRING_STUB, separator, out);
    scratch[2] = EngineValue::Reference(TAG_STRING, separator.IsUndefined() ? MakeString8(c->globals, ",")
                                                    : separator.IsString() ? separator.AsCell()
                                                                           : separator.ToString(c->globals));
  } else if (state == 1) {
    scratch[2] = *c->stack_top--;
  } else {
    Append(c, static_cast<StringCell*>(scratch[0].AsCell()), static_cast<StringCell*>(c->stack_top->AsCell()));
    --c->stack_top;
    scratch[1] = EngineValue::Number(scratch[1].ToNumber() + 1);
  }
  // An element's conversion may have changed the array: read it again.
  array = static_cast<ArrayObjectCell*>(ObjectOf(This(c)));
  auto* text = static_cast<StringCell*>(scratch[0].AsCell());
  auto* separator = static_cast<StringCell*>(scratch[2].AsCell());
  double length = scratch[3].ToNumber();
  double next = scratch[1].ToNumber();
  PropertyEntry entry;
  uint32_t position = 0;
  if (next < length) PropertyTable::FindIndex(array->properties, static_cast<uint32_t>(next), &entry, &position);
  while (next < length) {
    bool present = PropertyTable::IndexAt(array->properties, position++, &entry) && entry.Key() < length;
    double index = present ? static_cast<double>(entry.Key()) : length;
    // A separator before every index past 0 up to this one.
    Append(c, text, separator, index - next + (next == 0 ? 0 : 1) - (index == length ? 1 : 0));
    if (!present) break;
    EngineValue e = entry.Value();
    scratch[1] = EngineValue::Number(index);
    if (e.IsObject()) return Stub(c, ELEMENT_TEXT_STUB, e, out);
    if (!e.IsUndefined() && !e.IsNull()) {
      Append(c, text, e.IsString() ? static_cast<StringCell*>(e.AsCell()) : e.ToString(c->globals));
    }
    next = index + 1;
  }
  c->stack_top = scratch - 1;
  Charge(c, length);
  return Finish(c, scratch[0]);
}

// Arrays among this and the arguments are spread; anything else is one element.
int ConcatStep(int, ScriptContext* c, CompiledFunctionCell**, NativeStepOut* out) {
  double total = 0;
  for (int32_t i = -1; i < c->argument_count; ++i) {
    const EngineValue& e = c->frame_base[2 + i];
    ArrayObjectCell* array = PlainArray(c, e);
    if (i < 0 && array == nullptr) return HandOver(c);
    // An arguments object or an array a script reads differently.
    if (array == nullptr && e.IsObject() && (ObjectOf(e)->ObjectClass() == OBJECT_CLASS_ARRAY ||
                                             ObjectOf(e)->ObjectClass() == OBJECT_CLASS_ARGUMENTS)) {
      return HandOver(c);
    }
    total += array != nullptr ? array->length : 1;
  }
  if (total > MAX_ARRAY_LENGTH) return RangeError(out);
  ArrayObjectCell* result = NewArray(c);
  *++c->stack_top = ObjectValue(result);
  double n = 0;
  for (int32_t i = -1; i < c->argument_count; ++i) {
    const EngineValue& e = c->frame_base[2 + i];
    ArrayObjectCell* array = PlainArray(c, e);
    if (array == nullptr) {
      ScriptArray::PutIndex(c->globals, result, static_cast<uint32_t>(n++), e, 0);
      continue;
    }
    for (const Element& element : ElementsIn(array, 0, array->length)) {
      ScriptArray::PutIndex(c->globals, result, static_cast<uint32_t>(n + element.index), element.value, 0);
    }
    n += array->length;
  }
  SetLength(c, result, n);
  Charge(c, n);
  return 0;
}

// An element equal to undefined counts as missing: where it would go is deleted.
int ReverseStep(int, ScriptContext* c, CompiledFunctionCell**, NativeStepOut*) {
  ArrayObjectCell* array = PlainArray(c, This(c));
  if (array == nullptr) return HandOver(c);
  double length = array->length;
  std::vector<Element> elements = ElementsIn(array, 0, length);
  // The middle one of an odd length stays as it is.
  double middle = std::floor(length / 2);
  bool odd = std::fmod(length, 2) == 1;
  PropertyTable::RemoveIndexesFrom(array->properties, 0);
  for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
    if (odd && e->index == middle) {
      ScriptArray::PutIndex(c->globals, array, e->index, e->value, 0);
    } else if (!e->value.IsUndefined()) {
      ScriptArray::PutIndex(c->globals, array, static_cast<uint32_t>(length - 1 - e->index), e->value, 0);
    }
  }
  Charge(c, length > 0 ? std::floor((length - 1) / 2) : 0);
  return Finish(c, This(c));
}

// The length as it was before the arguments' conversions, which may run
// script; a receiver no longer plain after them goes to the script version.
ArrayObjectCell* PlainAfterConversions(int state, ScriptContext* c, NativeStepOut* out, double* length, int* answer) {
  if (state == 0) {
    ArrayObjectCell* array = PlainArray(c, This(c));
    if (array == nullptr) {
      *answer = HandOver(c);
      return nullptr;
    }
    Scratch(c)[1] = EngineValue::Number(array->length);
  }
  *length = Scratch(c)[1].ToNumber();
  *answer = ConvertArguments(state, c, 2, out);
  if (*answer != 0) return nullptr;
  ArrayObjectCell* array = PlainArray(c, This(c));
  if (array == nullptr) *answer = HandOver(c);
  return array;
}

int SliceStep(int state, ScriptContext* c, CompiledFunctionCell**, NativeStepOut* out) {
  double length = 0;
  int answer = 0;
  ArrayObjectCell* array = PlainAfterConversions(state, c, out, &length, &answer);
  if (array == nullptr) return answer;
  double from = RelativeIndex(Argument(c, 0), length);
  double to = Argument(c, 1).IsUndefined() ? length : RelativeIndex(Argument(c, 1), length);
  ArrayObjectCell* result = NewArray(c);
  *++c->stack_top = ObjectValue(result);
  double copied = 0;
  if (from < to) {
    for (const Element& e : ElementsIn(array, static_cast<uint32_t>(from), to)) {
      ScriptArray::PutIndex(c->globals, result, static_cast<uint32_t>(e.index - from), e.value, 0);
      ++copied;
    }
  }
  SetLength(c, result, std::max(to - from, 0.0));
  Charge(c, copied);
  return 0;
}

// Fewer than two arguments change nothing; an undefined deleteCount deletes nothing.
int SpliceStep(int state, ScriptContext* c, CompiledFunctionCell**, NativeStepOut* out) {
  if (state == 0 && c->argument_count < 2) return Finish(c, ObjectValue(NewArray(c)));
  double length = 0;
  int answer = 0;
  ArrayObjectCell* array = PlainAfterConversions(state, c, out, &length, &answer);
  if (array == nullptr) return answer;
  // Moving elements of a length a conversion changed is the script's work.
  if (array->length != length) return HandOver(c);
  double from = RelativeIndex(Argument(c, 0), length);
  double removed = 0;
  if (!Argument(c, 1).IsUndefined()) {
    double n = Argument(c, 1).ToNumber();
    removed = std::min(std::max(std::isnan(n) ? 0 : std::trunc(n), 0.0), length - from);
  }
  double items = c->argument_count - 2;
  double new_length = length - removed + items;
  if (new_length > MAX_ARRAY_LENGTH) return RangeError(out);
  ArrayObjectCell* result = NewArray(c);
  *++c->stack_top = ObjectValue(result);
  std::vector<Element> tail = ElementsIn(array, static_cast<uint32_t>(from), length);
  PropertyTable::RemoveIndexesFrom(array->properties, static_cast<uint32_t>(from));
  for (const Element& e : tail) {
    if (e.index < from + removed) {
      ScriptArray::PutIndex(c->globals, result, static_cast<uint32_t>(e.index - from), e.value, 0);
    } else {
      ScriptArray::PutIndex(c->globals, array, static_cast<uint32_t>(e.index - removed + items), e.value, 0);
    }
  }
  for (int32_t k = 0; k < items; ++k) {
    ScriptArray::PutIndex(c->globals, array, static_cast<uint32_t>(from + k), c->frame_base[4 + k], 0);
  }
  SetLength(c, result, removed);
  SetLength(c, array, new_length);
  Charge(c, std::max(removed, items));
  return 0;
}

// An element equal to undefined counts as missing.
int UnshiftStep(int, ScriptContext* c, CompiledFunctionCell**, NativeStepOut* out) {
  ArrayObjectCell* array = PlainArray(c, This(c));
  if (array == nullptr) return HandOver(c);
  double length = array->length;
  double count = c->argument_count;
  if (length + count > MAX_ARRAY_LENGTH) return RangeError(out);
  std::vector<Element> elements = ElementsIn(array, 0, length);
  PropertyTable::RemoveIndexesFrom(array->properties, 0);
  for (const Element& e : elements) {
    if (!e.value.IsUndefined()) {
      ScriptArray::PutIndex(c->globals, array, static_cast<uint32_t>(e.index + count), e.value, 0);
    }
  }
  for (int32_t k = 0; k < c->argument_count; ++k) ScriptArray::PutIndex(c->globals, array, k, c->frame_base[2 + k], 0);
  SetLength(c, array, length + count);
  Charge(c, length + count);
  return Finish(c, EngineValue::Number(length + count));
}

// The arguments go in after the last element and the length follows, as
// in the script version; a length past the largest is its work (and its
// error).
int PushStep(int, ScriptContext* c, CompiledFunctionCell**, NativeStepOut*) {
  ArrayObjectCell* array = PlainArray(c, This(c));
  if (array == nullptr) return HandOver(c);
  const double length = array->length;
  const double count = c->argument_count;
  if (length + count > MAX_ARRAY_LENGTH) return HandOver(c);
  // Each element past the end moves the length on with it.
  for (int32_t k = 0; k < c->argument_count; ++k) {
    ScriptArray::PutIndex(c->globals, array, static_cast<uint32_t>(length + k),
                          c->frame_base[2 + k], 0);
  }
  Charge(c, count);
  return Finish(c, EngineValue::Number(length + count));
}

// ---- Function.prototype.call and Math.pow ----

// The target is called with the first argument as this, the rest as its
// arguments, where they stand.
int CallStep(int state, ScriptContext* c, CompiledFunctionCell**, NativeStepOut* out) {
  if (state == 2) return Finish(c, *c->stack_top);
  EngineValue target = This(c);
  if (state == 0) {
    if (!target.IsObject()) {
      out->error_kind = ERROR_KIND_TYPE;
      out->message = MESSAGE_NOT_FUNCTION;
      return 6;
    }
    if (ObjectOf(target)->ObjectClass() != OBJECT_CLASS_FUNCTION || ObjectOf(target)->IsHost()) return HandOver(c);
    if (c->argument_count == 0) {
      c->frame_base[2] = EngineValue::Null();
      c->argument_count = 1;
      c->stack_top = c->frame_base + 2;
    }
    EngineValue self = c->frame_base[2];
    if (self.IsUndefined()) c->frame_base[2] = EngineValue::Null();
    if (!self.IsObject() && !self.IsNull() && !self.IsUndefined()) return Stub(c, TO_OBJECT_STUB, self, out);
  } else {
    c->frame_base[2] = *c->stack_top--;
  }
  out->address = AFTER_CALL;
  out->instruction = MakeIndexCountInstruction(Opcode::Call, static_cast<uint32_t>(c->argument_count - 1), 1);
  return 2;
}

int PowStep(int, ScriptContext* c, CompiledFunctionCell**, NativeStepOut*) {
  EngineValue x = Argument(c, 0);
  EngineValue y = Argument(c, 1);
  if (!x.IsNumber() || !y.IsNumber()) return HandOver(c);
  double base = x.ToNumber();
  double exponent = y.ToNumber();
  if (!std::isfinite(base) || base < 0 || !std::isfinite(exponent)) return HandOver(c);
  return Finish(c, ScriptPow(x, y));
}

// ---- String.prototype.split ----

enum SplitScratch { SPLIT_TEXT, SPLIT_RESULT, SPLIT_LIMIT, SPLIT_SEPARATOR, SPLIT_P, SPLIT_PHASE, SPLIT_SLOTS };
// Phases: the three conversions, then the loop over a RegExp separator's
// matches, or the one match that decides an empty text.
enum SplitPhase { PHASE_TEXT, PHASE_LIMIT, PHASE_SEPARATOR, PHASE_MATCHES, PHASE_EMPTY_TEXT };

ScriptIdentifier* LastIndexName(ScriptContext* c) {
  return c->globals.Predefined(ScriptEngineGlobals::PREDEFINED_LAST_INDEX);
}

// Answers true when the result has reached the limit.
bool Push(ScriptContext* c, EngineValue* scratch, const EngineValue& value) {
  auto* result = static_cast<ArrayObjectCell*>(ObjectOf(scratch[SPLIT_RESULT]));
  ScriptArray::PutIndex(c->globals, result, result->length, value, 0);
  return result->length >= scratch[SPLIT_LIMIT].ToNumber();
}

EngineValue Piece(ScriptContext* c, EngineValue* scratch, uint32_t from, uint32_t to) {
  return EngineValue::Reference(TAG_STRING, MakeSubstring(c->globals, static_cast<StringCell*>(scratch[SPLIT_TEXT].AsCell()),
                                                          from, to - from));
}

int FinishSplit(ScriptContext* c, EngineValue* scratch, bool rest) {
  auto* text = static_cast<StringCell*>(scratch[SPLIT_TEXT].AsCell());
  if (rest) Push(c, scratch, Piece(c, scratch, static_cast<uint32_t>(scratch[SPLIT_P].ToNumber()), text->length));
  c->stack_top = scratch - 1;
  return Finish(c, scratch[SPLIT_RESULT]);
}

// The search for a string separator, in place over the characters.
int SplitByText(ScriptContext* c, EngineValue* scratch) {
  std::u16string_view text = StringText(static_cast<StringCell*>(scratch[SPLIT_TEXT].AsCell()));
  std::u16string_view separator = StringText(static_cast<StringCell*>(scratch[SPLIT_SEPARATOR].AsCell()));
  size_t p = 0;
  size_t q = 0;
  while (q < text.size()) {
    size_t at = text.find(separator, q);
    if (at == std::u16string_view::npos || at >= text.size()) break;
    size_t end = at + separator.size();
    if (end == p) {
      q = at + 1;
      continue;
    }
    if (Push(c, scratch, Piece(c, scratch, static_cast<uint32_t>(p), static_cast<uint32_t>(at)))) {
      return FinishSplit(c, scratch, false);
    }
    p = q = end;
  }
  scratch[SPLIT_P] = EngineValue::Number(static_cast<double>(p));
  return FinishSplit(c, scratch, true);
}

// State of the routine after a match ran out of steps and the run waited.
constexpr int SPLIT_MATCH_WAITED = 10;
// The run gives up its slice (the budget is 0), then the routine again.
constexpr uint32_t MATCH_WAIT_STUB[2] = {MakeInstruction(Opcode::JumpBackIfTrue, 0),
                                         MakeInstruction(Opcode::NativeStep, SPLIT_MATCH_WAITED)};

void SetLastIndex(ScriptContext* c, EngineValue* scratch, uint32_t q) {
  StoreOwnNamed(c->globals.heap, ObjectOf(scratch[SPLIT_SEPARATOR])->properties, LastIndexName(c),
                EngineValue::Int32(static_cast<int32_t>(q)), 0);
}

// The matches of the RegExp copy from its lastIndex, run here as exec runs
// them but with no exec result made: each gives its text before the match
// and its captures. No script runs between two matches of one step, so the
// statics are set only from the step's last match, before the routine
// finishes or waits. A match out of steps waits for the next slice and goes
// on from where it stopped.
int SplitMatches(ScriptContext* c, EngineValue* scratch, NativeStepOut* out) {
  auto* text = static_cast<StringCell*>(scratch[SPLIT_TEXT].AsCell());
  ScriptObjectCell* regexp = ObjectOf(scratch[SPLIT_SEPARATOR]);
  const bool empty_text = scratch[SPLIT_PHASE].AsInt32() == PHASE_EMPTY_TEXT;
  auto p = static_cast<uint32_t>(scratch[SPLIT_P].ToNumber());
  // A failed or waiting match leaves the last match's groups in place.
  RegExpCollected collected;
  bool matched = false;
  auto finish = [&](bool rest) {
    if (matched && c->runtime != nullptr) RegExpObject::SetStatics(c->globals, c->runtime, text, collected);
    return FinishSplit(c, scratch, rest);
  };
  for (;;) {
    int32_t count = RegExpObject::ExecCollect(c->globals, c, regexp, nullptr, text, INT32_MAX, &collected);
    if (count < 0) {
      if (matched && c->runtime != nullptr) RegExpObject::SetStatics(c->globals, c->runtime, text, collected);
      c->budget = 0;
      *++c->stack_top = EngineValue::Boolean(false);
      out->address = MATCH_WAIT_STUB;
      return 1;
    }
    if (count > 0) matched = true;
    if (empty_text) return finish(count == 0);
    if (count == 0) return finish(true);
    const auto index = static_cast<uint32_t>(collected.match_start);
    // A match at the end is never one (the search stops before it).
    if (!(index < text->length)) return finish(true);
    const auto last = index + static_cast<uint32_t>(collected.strings[0]->size());
    uint32_t q;
    if (last == p) {
      q = index + 1;
    } else {
      if (Push(c, scratch, Piece(c, scratch, p, index))) return finish(false);
      for (size_t i = 1; i < collected.strings.size(); ++i) {
        EngineValue capture = EngineValue::Undefined();
        if (collected.strings[i].has_value()) {
          const auto start = static_cast<uint32_t>(collected.starts[i]);
          capture = Piece(c, scratch, start, start + static_cast<uint32_t>(collected.strings[i]->size()));
        }
        if (Push(c, scratch, capture)) return finish(false);
      }
      p = q = last;
      scratch[SPLIT_P] = EngineValue::Int32(static_cast<int32_t>(p));
    }
    if (!(q < text->length)) return finish(true);
    // The match left lastIndex at its end, which is q unless it was empty.
    if (q != last) SetLastIndex(c, scratch, q);
  }
}

// Scratch as SplitScratch; this, the limit and the separator converted in
// that order, objects through stubs.
int SplitStep(int state, ScriptContext* c, CompiledFunctionCell**, NativeStepOut* out) {
  EngineValue* scratch = Scratch(c);
  int32_t phase = PHASE_TEXT;
  EngineValue converted;
  bool have_converted = false;
  if (state == SPLIT_MATCH_WAITED) return SplitMatches(c, scratch, out);
  if (state == 0) {
    for (int i = 0; i < SPLIT_SLOTS; ++i) scratch[i] = EngineValue::Undefined();
    c->stack_top = scratch + SPLIT_SLOTS - 1;
  } else {
    phase = scratch[SPLIT_PHASE].AsInt32();
    converted = *c->stack_top--;
    have_converted = true;
  }
  for (; phase <= PHASE_SEPARATOR; ++phase) {
    EngineValue a = have_converted ? converted : phase == PHASE_TEXT ? This(c) : Argument(c, phase == PHASE_LIMIT ? 1 : 0);
    have_converted = false;
    scratch[SPLIT_PHASE] = EngineValue::Int32(phase);
    if (phase == PHASE_SEPARATOR && state != 3 && a.IsObject() && RegExpObject::StateOf(ObjectOf(a)) != nullptr) {
      *++c->stack_top = a;
      *++c->stack_top = EngineValue::Reference(TAG_STRING, MakeString8(c->globals, "g"));
      out->address = NEW_REGEXP_STUB;
      return 1;
    }
    if (a.IsObject() && !(phase == PHASE_SEPARATOR && state == 3)) {
      return Stub(c, phase == PHASE_LIMIT ? TO_NUMBER_STUB : TO_STRING_STUB, a, out);
    }
    if (phase == PHASE_LIMIT) {
      scratch[SPLIT_LIMIT] = EngineValue::Number(a.IsUndefined() ? MAX_ARRAY_LENGTH : ScriptToUint32(a.ToNumber()));
    } else if (a.IsObject() || a.IsUndefined()) {
      scratch[phase == PHASE_TEXT ? SPLIT_TEXT : SPLIT_SEPARATOR] = a;
    } else {
      scratch[phase == PHASE_TEXT ? SPLIT_TEXT : SPLIT_SEPARATOR] =
          EngineValue::Reference(TAG_STRING, a.IsString() ? a.AsCell() : a.ToString(c->globals));
    }
  }
  scratch[SPLIT_RESULT] = ObjectValue(NewArray(c));
  scratch[SPLIT_P] = EngineValue::Int32(0);
  if (scratch[SPLIT_LIMIT].ToNumber() == 0) return FinishSplit(c, scratch, false);
  if (scratch[SPLIT_SEPARATOR].IsUndefined()) {
    Push(c, scratch, scratch[SPLIT_TEXT]);
    return FinishSplit(c, scratch, false);
  }
  bool by_regexp = scratch[SPLIT_SEPARATOR].IsObject();
  if (static_cast<StringCell*>(scratch[SPLIT_TEXT].AsCell())->length == 0) {
    if (!by_regexp) return FinishSplit(c, scratch, static_cast<StringCell*>(scratch[SPLIT_SEPARATOR].AsCell())->length != 0);
    scratch[SPLIT_PHASE] = EngineValue::Int32(PHASE_EMPTY_TEXT);
    SetLastIndex(c, scratch, 0);
    return SplitMatches(c, scratch, out);
  }
  if (!by_regexp) return SplitByText(c, scratch);
  scratch[SPLIT_PHASE] = EngineValue::Int32(PHASE_MATCHES);
  SetLastIndex(c, scratch, 0);
  return SplitMatches(c, scratch, out);
}

// ---- The sort ----

// A stable merge sort: runs of RUN elements sorted by insertion, then
// merged pairwise, twice as long each pass. It works in two buffers of its
// own and writes the array once at the end, so a compare function that
// throws leaves the array as the holes pass left it, and one that changes
// the array or answers inconsistently can neither lose nor repeat an
// element. Equal keys cost no more than any others.
enum SortScratch {
  SORT_PHASE,
  SORT_WIDTH,  // the length of the runs being merged
  SORT_LO,     // the first run's start
  SORT_I,      // the element being inserted, or the first run's next
  SORT_J,      // the insertion's position, or the second run's next
  SORT_K,      // the merge's next output position
  SORT_N,      // the number of elements sorted
  SORT_FROM,   // the buffer read, a value vector
  SORT_TO,     // the buffer written
  SORT_FIRST,  // the compared values in the order they are converted or passed
  SORT_SECOND,
  SORT_TEXT,     // the first one's text
  SORT_COMPARE,  // the compare function, or undefined
  SORT_SLOTS
};
enum SortPhase {
  SORT_INSERT_OUTER,
  SORT_INSERT_INNER,
  SORT_INSERT_COMPARE,
  SORT_MERGE_START,
  SORT_MERGE,
  SORT_MERGE_COMPARE
};
constexpr int32_t RUN = 8;

// The positions between steps, as int32s in the first scratch slots.
struct SortRegisters {
  int32_t phase;
  int32_t width;
  int32_t lo;
  int32_t i;
  int32_t j;
  int32_t k;
  int32_t n;
};

SortRegisters LoadRegisters(const EngineValue* scratch) {
  return {scratch[SORT_PHASE].AsInt32(), scratch[SORT_WIDTH].AsInt32(), scratch[SORT_LO].AsInt32(),
          scratch[SORT_I].AsInt32(),     scratch[SORT_J].AsInt32(),     scratch[SORT_K].AsInt32(),
          scratch[SORT_N].AsInt32()};
}

void SaveRegisters(EngineValue* scratch, const SortRegisters& r) {
  scratch[SORT_PHASE].SetInt32(r.phase);
  scratch[SORT_WIDTH].SetInt32(r.width);
  scratch[SORT_LO].SetInt32(r.lo);
  scratch[SORT_I].SetInt32(r.i);
  scratch[SORT_J].SetInt32(r.j);
  scratch[SORT_K].SetInt32(r.k);
  scratch[SORT_N].SetInt32(r.n);
}

EngineValue* BufferOf(const EngineValue& slot) {
  return static_cast<ValueVectorCell*>(slot.AsCell())->values;
}

// The sorted array's own entry for the index. The sort runs only over
// plain engine arrays, where an own data entry is all a read or a write
// through the object model would reach.
bool OwnElement(ScriptContext* c, uint32_t index, PropertyEntry* entry) {
  ScriptObjectCell* array = ObjectOf(This(c));
  if (PropertyTable::FindDenseIndex(array->properties, index, entry)) return true;
  uint32_t position;
  return PropertyTable::FindIndex(array->properties, index, entry, &position);
}

EngineValue ReadElement(ScriptContext* c, uint32_t index) {
  PropertyEntry entry;
  EngineValue value;
  if (OwnElement(c, index, &entry)) return entry.Value();
  if (c->objects.GetIndexed(*c, ObjectOf(This(c)), index, &value) != ScriptObjectModel::GET_FOUND) {
    value.SetUndefined();
  }
  return value;
}

void WriteElement(ScriptContext* c, uint32_t index, const EngineValue& value) {
  PropertyEntry entry;
  // Accessors defined by index anywhere, and read-only entries, take the
  // object model's way.
  if ((c->runtime->flags & 1) == 0 && OwnElement(c, index, &entry) &&
      (entry.Flags() & PROPERTY_READ_ONLY) == 0 && !ScriptObject::IsAccessorHolder(entry.Value())) {
    entry.Value() = value;
    return;
  }
  EngineValue ignored;
  c->objects.PutIndexed(*c, ObjectOf(This(c)), index, value, &ignored);
}

bool HasElement(ScriptContext* c, uint32_t index) {
  return c->objects.HasIndexed(*c, ObjectOf(This(c)), index);
}

// Holes go to the end and are deleted, as the script version moves them;
// answers the length of the range to sort.
uint32_t MoveHolesToTheEnd(ScriptContext* c, uint32_t length) {
  uint32_t holes = 0;
  uint32_t end = length;
  uint32_t i = 0;
  for (;;) {
    while (end > i && ReadElement(c, end - 1).IsUndefined()) {
      if (!HasElement(c, end - 1)) ++holes;
      --end;
    }
    if (i >= end) break;
    if (!ReadElement(c, i).IsUndefined()) {
      ++i;
      continue;
    }
    if (!HasElement(c, i)) ++holes;
    WriteElement(c, i, ReadElement(c, end - 1));
    WriteElement(c, end - 1, EngineValue::Undefined());
    --end;
  }
  // A hole left in the sorted range stands for a present undefined moved
  // past it, which is deleted: make it present, so no element is lost.
  for (uint32_t k = end; k < length - holes; ++k) {
    if (!HasElement(c, k)) WriteElement(c, k, EngineValue::Undefined());
  }
  for (uint32_t k = length - holes; k < length; ++k) {
    c->objects.DeleteIndexed(*c, ObjectOf(This(c)), k);
  }
  return length - holes;
}

// Whether the right one of a comparison goes before the left one.
bool RightFirst(const EngineValue* scratch, double compared) {
  return scratch[SORT_COMPARE].IsUndefined() ? compared > 0 : compared < 0;
}

StringCell* TextOf(ScriptContext* c, const EngineValue& value) {
  return static_cast<StringCell*>(value.IsString() ? value.AsCell() : value.ToString(c->globals));
}

// The second text of a comparison without a compare function: 1 for a
// stub, else 0 with the texts compared in *compared.
int SecondText(ScriptContext* c, EngineValue* scratch, StringCell* first, NativeStepOut* out, double* compared) {
  scratch[SORT_TEXT] = EngineValue::Reference(TAG_STRING, first);
  if (scratch[SORT_SECOND].IsObject()) return Stub(c, SECOND_TEXT_STUB, scratch[SORT_SECOND], out);
  *compared = CompareStrings(first, TextOf(c, scratch[SORT_SECOND]));
  return 0;
}

int FirstText(ScriptContext* c, EngineValue* scratch, NativeStepOut* out, double* compared) {
  if (scratch[SORT_FIRST].IsObject()) return Stub(c, FIRST_TEXT_STUB, scratch[SORT_FIRST], out);
  return SecondText(c, scratch, TextOf(c, scratch[SORT_FIRST]), out, compared);
}

// Starts the comparison of a left and a right value: the texts are
// compared left to right, a compare function is called as (right, left).
// One unit a comparison; a compare function's call takes its own. As
// SecondText.
int StartComparison(ScriptContext* c, EngineValue* scratch, const EngineValue& left,
                    const EngineValue& right, NativeStepOut* out, double* compared) {
  if (!scratch[SORT_COMPARE].IsUndefined()) {
    scratch[SORT_FIRST] = right;
    scratch[SORT_SECOND] = left;
    EngineValue* top = c->stack_top;
    top[1] = scratch[SORT_COMPARE];
    top[2] = EngineValue::Null();
    top[3] = right;
    top[4] = left;
    c->stack_top = top + 4;
    out->address = COMPARE_CALL_STUB;
    return 1;
  }
  scratch[SORT_FIRST] = left;
  scratch[SORT_SECOND] = right;
  if (c->budget <= 0) {
    *++c->stack_top = EngineValue::Boolean(false);
    out->address = UNIT_STUB;
    return 1;
  }
  --c->budget;
  return FirstText(c, scratch, out, compared);
}

// A compare function's answer as a number; false for an object, which
// goes through the conversion stub.
bool CompareResult(const EngineValue& result, double* compared) {
  if (result.IsInt32()) {
    *compared = result.AsInt32();
  } else if (result.IsDouble()) {
    *compared = result.AsDouble();
  } else if (result.IsObject()) {
    return false;
  } else {
    *compared = result.ToNumber();
  }
  return true;
}

// The sort's first step: holes moved, the elements copied to the first
// buffer. False when there is nothing to compare.
bool StartSort(ScriptContext* c, EngineValue* scratch, ArrayObjectCell* array, SortRegisters* r) {
  EngineValue compare = Argument(c, 0);
  for (int i = 0; i < SORT_SLOTS; ++i) scratch[i] = EngineValue::Undefined();
  c->stack_top = scratch + SORT_SLOTS - 1;
  scratch[SORT_COMPARE] = compare;
  const auto n = static_cast<int32_t>(MoveHolesToTheEnd(c, static_cast<uint32_t>(array->length)));
  if (n < 2) return false;
  scratch[SORT_FROM] =
      EngineValue::Reference(TAG_CELL, ScriptObject::MakeValueVector(c->globals.heap, n));
  if (n > RUN) {
    scratch[SORT_TO] =
        EngineValue::Reference(TAG_CELL, ScriptObject::MakeValueVector(c->globals.heap, n));
  }
  EngineValue* from = BufferOf(scratch[SORT_FROM]);
  for (int32_t k = 0; k < n; ++k) from[k] = ReadElement(c, static_cast<uint32_t>(k));
  *r = {SORT_INSERT_OUTER, RUN, 0, 1, 0, 0, n};
  return true;
}

// The sort, step for step, between the stubs of its comparisons. Scratch
// as SortScratch.
int SortStep(int state, ScriptContext* c, CompiledFunctionCell**, NativeStepOut* out) {
  EngineValue* scratch = Scratch(c);
  double compared = 0;
  bool have_outcome = false;
  SortRegisters r;
  if (state == 0) {
    ArrayObjectCell* array = PlainArray(c, This(c));
    // A sparse array's holes are the script version's (budgeted) work.
    if (array == nullptr || array->length > 2.0 * PropertyTable::Count(array->properties).indexes + 64 ||
        array->length > INT32_MAX) {
      return HandOver(c);
    }
    if (!StartSort(c, scratch, array, &r)) {
      c->stack_top = scratch - 1;
      return Finish(c, This(c));
    }
  } else {
    // The unit stub leaves nothing; every other one its result.
    EngineValue result = state == 9 ? EngineValue::Undefined() : *c->stack_top--;
    int answer = 0;
    switch (state) {
      case 9: answer = FirstText(c, scratch, out, &compared); break;
      case 5: answer = SecondText(c, scratch, TextOf(c, result), out, &compared); break;
      case 6: compared = CompareStrings(static_cast<StringCell*>(scratch[SORT_TEXT].AsCell()), TextOf(c, result)); break;
      case 7:
        if (!CompareResult(result, &compared)) return Stub(c, COMPARE_NUMBER_STUB, result, out);
        break;
      default: compared = result.ToNumber(); break;
    }
    if (answer != 0) return answer;
    r = LoadRegisters(scratch);
    have_outcome = true;
  }
  // Only this routine sees the buffers: they hold what was compared.
  EngineValue* from = BufferOf(scratch[SORT_FROM]);
  EngineValue* to = r.n > RUN ? BufferOf(scratch[SORT_TO]) : nullptr;
  for (;;) {
    int answer = -1;
    if (have_outcome) {
      have_outcome = false;
      bool right_first = RightFirst(scratch, compared);
      if (r.phase == SORT_INSERT_COMPARE) {
        if (right_first) {
          std::swap(from[r.j - 1], from[r.j]);
          --r.j;
          r.phase = SORT_INSERT_INNER;
        } else {
          ++r.i;
          r.phase = SORT_INSERT_OUTER;
        }
      } else {
        to[r.k++] = right_first ? from[r.j++] : from[r.i++];
        r.phase = SORT_MERGE;
      }
      continue;
    }
    switch (r.phase) {
      case SORT_INSERT_OUTER: {
        if (r.i < (r.n - r.lo > RUN ? r.lo + RUN : r.n)) {
          r.j = r.i;
          r.phase = SORT_INSERT_INNER;
        } else if (r.n - r.lo > RUN) {
          r.lo += RUN;
          r.i = r.lo + 1;
        } else {
          r.lo = 0;
          r.phase = SORT_MERGE_START;
        }
        break;
      }
      case SORT_INSERT_INNER: {
        if (r.j > r.lo) {
          r.phase = SORT_INSERT_COMPARE;
          answer = StartComparison(c, scratch, from[r.j - 1], from[r.j], out, &compared);
        } else {
          ++r.i;
          r.phase = SORT_INSERT_OUTER;
        }
        break;
      }
      case SORT_MERGE_START: {
        if (r.width >= r.n) {
          for (int32_t k = 0; k < r.n; ++k) WriteElement(c, static_cast<uint32_t>(k), from[k]);
          c->stack_top = scratch - 1;
          return Finish(c, This(c));
        }
        if (r.lo >= r.n) {
          std::swap(scratch[SORT_FROM], scratch[SORT_TO]);
          std::swap(from, to);
          r.width = r.width > r.n / 2 ? r.n : r.width * 2;
          r.lo = 0;
          break;
        }
        r.i = r.lo;
        r.j = r.n - r.lo > r.width ? r.lo + r.width : r.n;
        r.k = r.lo;
        r.phase = SORT_MERGE;
        break;
      }
      default: {  // SORT_MERGE
        const int32_t middle = r.n - r.lo > r.width ? r.lo + r.width : r.n;
        const int32_t hi = r.n - middle > r.width ? middle + r.width : r.n;
        if (r.i < middle && r.j < hi) {
          r.phase = SORT_MERGE_COMPARE;
          answer = StartComparison(c, scratch, from[r.i], from[r.j], out, &compared);
          break;
        }
        while (r.i < middle) to[r.k++] = from[r.i++];
        while (r.j < hi) to[r.k++] = from[r.j++];
        r.lo = hi;
        r.phase = SORT_MERGE_START;
        break;
      }
    }
    if (answer > 0) {
      SaveRegisters(scratch, r);
      return answer;
    }
    // 0: both texts were at hand.
    if (answer == 0) have_outcome = true;
  }
}

CompiledFunctionCell* MakeNative(ScriptEngineGlobals& globals, NativeStepRoutine routine, uint32_t parameter_count,
                                 uint32_t scratch_slots, uintptr_t selector, ScriptCell* script = nullptr) {
  CompiledFunctionCell* record = ScriptFunctionCode::BuildFromTokens(globals, nullptr, NATIVE_FLAGS, parameter_count,
                                                                     NATIVE_CODE, 1, 0, scratch_slots + 2, NO_SLOTS);
  record->native_step = reinterpret_cast<uintptr_t>(routine);
  record->native_selector = selector;
  record->native_script = script;
  return record;
}

}  // namespace

void FillNativeLibraryCodes(ScriptEngineGlobals& globals) {
  for (int slot = SLOT_FIRST_DATE_GETTER; slot <= SLOT_LAST_DATE_GETTER; ++slot) {
    globals.library_code[slot] = MakeNative(globals, DateGetterStep, 0, 0, static_cast<uintptr_t>(slot));
  }
  globals.library_code[SLOT_MAX] = MakeNative(globals, MinMaxStep, 2, 2, SLOT_MAX);
  globals.library_code[SLOT_MIN] = MakeNative(globals, MinMaxStep, 2, 2, SLOT_MIN);
  globals.library_code[SLOT_SUBSTRING] = MakeNative(globals, SubstringStep, 2, 4, SLOT_SUBSTRING);
  globals.library_code[SLOT_SPLIT] = MakeNative(globals, SplitStep, 2, SPLIT_SLOTS, SLOT_SPLIT);
  // These run their script version for what they do not handle.
  struct HandingOver {
    int slot;
    NativeStepRoutine routine;
    uint32_t scratch_slots;
  };
  constexpr HandingOver HANDING_OVER[] = {
      {SLOT_ARRAY_TO_STRING, JoinStep, 4},
      {SLOT_CONCAT, ConcatStep, 1},
      {SLOT_JOIN, JoinStep, 4},
      {SLOT_REVERSE, ReverseStep, 0},
      {SLOT_SLICE, SliceStep, 2},
      {SLOT_SPLICE, SpliceStep, 2},
      {SLOT_UNSHIFT, UnshiftStep, 0},
      {SLOT_CALL, CallStep, 1},
      {SLOT_POW, PowStep, 0},
      {SLOT_SORT, SortStep, SORT_SLOTS},
      {SLOT_PUSH, PushStep, 0},
  };
  for (const HandingOver& h : HANDING_OVER) {
    auto* script = static_cast<CompiledFunctionCell*>(globals.library_code[h.slot]);
    globals.library_code[h.slot] =
        MakeNative(globals, h.routine, script->parameter_count, h.scratch_slots, static_cast<uintptr_t>(h.slot), script);
  }
}
