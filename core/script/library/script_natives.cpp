#include "core/script/library/script_natives.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "core/script/interpreter/engine_value.h"
#include "core/script/interpreter/opcode.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/interpreter/script_interpreter.h"
#include "core/script/interpreter/script_values.h"
#include "core/script/library/script_function_code.h"
#include "core/script/script_cell.h"
#include "core/script/script_date.h"
#include "core/script/script_engine_globals.h"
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

// Stubs: one conversion, then the routine again in state 1 with its result.
constexpr uint32_t TO_NUMBER_STUB[2] = {MakeInstruction(Opcode::ToPrimitiveNumber, 0),
                                        MakeInstruction(Opcode::NativeStep, 1)};
constexpr uint32_t TO_STRING_STUB[2] = {MakeInstruction(Opcode::ToPrimitiveString, 0),
                                        MakeInstruction(Opcode::NativeStep, 1)};
// The word a native record's code points at; a step routine never reaches it.
constexpr uint32_t NATIVE_CODE[1] = {MakeInstruction(Opcode::ReturnFromNative)};
constexpr LibraryWord NO_SLOTS[] = {LIBRARY_TOKEN_SLOTS, 0, 0xffff, LIBRARY_TOKEN_END};

ScriptObjectCell* ObjectOf(const EngineValue& value) { return static_cast<ScriptObjectCell*>(value.AsCell()); }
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

CompiledFunctionCell* MakeNative(ScriptEngineGlobals& globals, NativeStepRoutine routine, uint32_t parameter_count,
                                 uint32_t scratch_slots, uintptr_t selector) {
  CompiledFunctionCell* record = ScriptFunctionCode::BuildFromTokens(globals, nullptr, NATIVE_FLAGS, parameter_count,
                                                                     NATIVE_CODE, 1, 0, scratch_slots + 2, NO_SLOTS);
  record->native_step = reinterpret_cast<uintptr_t>(routine);
  record->native_selector = selector;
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
}
