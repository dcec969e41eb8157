// Test support: the built-in library's records installed over the engine's
// test bootstrap, as a narrow stand-in for the built-in classes that are
// not made yet. Prototypes the bootstrap lacks (Number, Boolean, String,
// Date) are plain objects of their class; each function object is made
// from its slot over the global scope, constructs with slot 73 unless it
// is a constructor, and the context's helpers are the three service
// functions.
#pragma once

#include <string_view>

#include "core/script/compile/script_eval_compiler.h"
#include "core/script/host/script_engine.h"
#include "core/script/library/script_function_code.h"
#include "core/script/testing/script_test_shell.h"

namespace library_testing {

// Where a function goes: a prototype by built-in class, the global object,
// the Math object, or a constructor's own property.
enum Target : int { GLOBAL = -1, MATH = -2, STRING_CONSTRUCTOR = -3, DATE_CONSTRUCTOR = -4 };

struct Method {
  int target;
  const char* name;
  int slot;
};

inline constexpr int PROTOTYPE_OBJECT = 0, PROTOTYPE_FUNCTION = 1, PROTOTYPE_NUMBER = 2, PROTOTYPE_BOOLEAN = 3,
                     PROTOTYPE_ARRAY = 4, PROTOTYPE_STRING = 5, PROTOTYPE_DATE = 6, PROTOTYPE_ERROR = 8;

inline constexpr Method METHODS[] = {
    {PROTOTYPE_OBJECT, "toString", 116}, {PROTOTYPE_OBJECT, "toLocaleString", 117},
    {PROTOTYPE_OBJECT, "valueOf", 118}, {PROTOTYPE_OBJECT, "hasOwnProperty", 119},
    {PROTOTYPE_OBJECT, "isPrototypeOf", 120}, {PROTOTYPE_OBJECT, "propertyIsEnumerable", 121},
    {PROTOTYPE_OBJECT, "__defineGetter__", 122}, {PROTOTYPE_OBJECT, "__defineSetter__", 123},
    {PROTOTYPE_OBJECT, "__lookupGetter__", 124}, {PROTOTYPE_OBJECT, "__lookupSetter__", 125},
    {PROTOTYPE_FUNCTION, "toString", 75}, {PROTOTYPE_FUNCTION, "apply", 76}, {PROTOTYPE_FUNCTION, "call", 77},
    {PROTOTYPE_ARRAY, "toString", 1}, {PROTOTYPE_ARRAY, "toLocaleString", 2}, {PROTOTYPE_ARRAY, "concat", 3},
    {PROTOTYPE_ARRAY, "join", 4}, {PROTOTYPE_ARRAY, "pop", 5}, {PROTOTYPE_ARRAY, "push", 6},
    {PROTOTYPE_ARRAY, "reverse", 7}, {PROTOTYPE_ARRAY, "shift", 8}, {PROTOTYPE_ARRAY, "slice", 9},
    {PROTOTYPE_ARRAY, "sort", 10}, {PROTOTYPE_ARRAY, "splice", 11}, {PROTOTYPE_ARRAY, "unshift", 12},
    {PROTOTYPE_ARRAY, "indexOf", 13}, {PROTOTYPE_ARRAY, "lastIndexOf", 14}, {PROTOTYPE_ARRAY, "map", 15},
    {PROTOTYPE_ARRAY, "every", 16}, {PROTOTYPE_ARRAY, "some", 17}, {PROTOTYPE_ARRAY, "filter", 18},
    {PROTOTYPE_ARRAY, "forEach", 19},
    {PROTOTYPE_BOOLEAN, "toString", 22}, {PROTOTYPE_BOOLEAN, "valueOf", 23},
    {PROTOTYPE_NUMBER, "toFixed", 109}, {PROTOTYPE_NUMBER, "toPrecision", 110},
    {PROTOTYPE_NUMBER, "toExponential", 111}, {PROTOTYPE_NUMBER, "toString", 112},
    {PROTOTYPE_NUMBER, "valueOf", 113},
    {PROTOTYPE_STRING, "toString", 134}, {PROTOTYPE_STRING, "valueOf", 134}, {PROTOTYPE_STRING, "charAt", 135},
    {PROTOTYPE_STRING, "charCodeAt", 136}, {PROTOTYPE_STRING, "concat", 137}, {PROTOTYPE_STRING, "indexOf", 138},
    {PROTOTYPE_STRING, "lastIndexOf", 139}, {PROTOTYPE_STRING, "localeCompare", 140},
    {PROTOTYPE_STRING, "replace", 142}, {PROTOTYPE_STRING, "slice", 144}, {PROTOTYPE_STRING, "substr", 150},
    {PROTOTYPE_STRING, "toLowerCase", 147}, {PROTOTYPE_STRING, "toUpperCase", 148},
    {PROTOTYPE_STRING, "bold", 153}, {PROTOTYPE_STRING, "anchor", 160}, {PROTOTYPE_STRING, "link", 163},
    {STRING_CONSTRUCTOR, "fromCharCode", 149},
    {PROTOTYPE_DATE, "toString", 28}, {PROTOTYPE_DATE, "toUTCString", 69}, {PROTOTYPE_DATE, "setTime", 53},
    {PROTOTYPE_DATE, "setMilliseconds", 54}, {PROTOTYPE_DATE, "setUTCMilliseconds", 55},
    {PROTOTYPE_DATE, "setHours", 60}, {PROTOTYPE_DATE, "setUTCHours", 61}, {PROTOTYPE_DATE, "setYear", 66},
    {PROTOTYPE_DATE, "setFullYear", 67}, {PROTOTYPE_DATE, "setUTCFullYear", 68}, {PROTOTYPE_DATE, "setUTCMonth", 65},
    {DATE_CONSTRUCTOR, "UTC", 27}, {DATE_CONSTRUCTOR, "parse", 26},
    {PROTOTYPE_ERROR, "toString", 71},
    {GLOBAL, "eval", 78}, {GLOBAL, "parseInt", 79}, {GLOBAL, "parseFloat", 80}, {GLOBAL, "isNaN", 81},
    {GLOBAL, "isFinite", 82}, {GLOBAL, "escape", 83}, {GLOBAL, "unescape", 84}, {GLOBAL, "encodeURI", 85},
    {GLOBAL, "encodeURIComponent", 86}, {GLOBAL, "decodeURI", 87}, {GLOBAL, "decodeURIComponent", 88},
    {MATH, "abs", 89}, {MATH, "atan2", 93}, {MATH, "floor", 97}, {MATH, "pow", 101}, {MATH, "round", 103},
};

struct Constructor {
  const char* name;
  int prototype;
  int call;
  int construct;
};

inline constexpr Constructor CONSTRUCTORS[] = {
    {"Object", PROTOTYPE_OBJECT, 115, 114}, {"Function", PROTOTYPE_FUNCTION, 74, 74},
    {"Number", PROTOTYPE_NUMBER, 108, 107}, {"Boolean", PROTOTYPE_BOOLEAN, 21, 20},
    {"String", PROTOTYPE_STRING, 133, 132}, {"Array", PROTOTYPE_ARRAY, 0, 0},
    {"Date", PROTOTYPE_DATE, 25, 24},
    {"Error", 8, 70, 70}, {"EvalError", 9, 70, 70}, {"RangeError", 10, 70, 70}, {"ReferenceError", 11, 70, 70},
    {"SyntaxError", 12, 70, 70}, {"TypeError", 13, 70, 70}, {"URIError", 14, 70, 70}, {"MemoryError", 15, 70, 70},
};

class LibraryShell : public script_testing::Shell {
 public:
  LibraryShell() {
    if (!ready) return;
    for (ScriptCell*& slot : g.library_code) g.heap.AddRootSlot(&slot);
    context.eval_compiler = &eval_compiler_;
    ready = RecoveryFrame::Run([&] {
              ScriptEngine::FillLibraryCodes(g);
              Install();
            }).IsOk();
  }

  CompiledFunctionCell* Code(int slot) const { return static_cast<CompiledFunctionCell*>(g.library_code[slot]); }

 private:
  static constexpr uint32_t OBJECT_CLASS_DATE = 3;
  ScriptProgramEvalCompiler eval_compiler_;

  EngineValue Object(ScriptCell* cell) { return EngineValue::Reference(TAG_OBJECT, cell); }
  void Put(ScriptObjectCell* object, std::string_view name, ScriptCell* value, uint8_t attributes) {
    ScriptObject::PutByCName(g, object, name, Object(value), attributes | PROPERTY_FORCE);
  }
  ScriptObjectCell* Prototype(int kind) { return static_cast<ScriptObjectCell*>(runtime->prototypes[kind]); }
  FunctionObjectCell* Make(int slot, int construct) {
    return ScriptObject::MakeFunction(g, runtime, Prototype(PROTOTYPE_FUNCTION),
                                      ScriptObject::MakeScopeLink(g.heap, runtime, CELL_OWNER_BIT), Code(slot),
                                      Code(construct));
  }

  void Install() {
    const std::pair<int, uint32_t> missing[] = {{PROTOTYPE_NUMBER, OBJECT_CLASS_NUMBER},
                                                {PROTOTYPE_BOOLEAN, OBJECT_CLASS_BOOLEAN},
                                                {PROTOTYPE_STRING, OBJECT_CLASS_STRING},
                                                {PROTOTYPE_DATE, OBJECT_CLASS_DATE}};
    for (const auto& [kind, object_class] : missing) {
      runtime->prototypes[kind] = ScriptObject::Make(g, Prototype(PROTOTYPE_OBJECT), object_class);
    }
    FunctionObjectCell* string_constructor = nullptr;
    FunctionObjectCell* date_constructor = nullptr;
    for (const Constructor& entry : CONSTRUCTORS) {
      FunctionObjectCell* made = Make(entry.call, entry.construct);
      Put(made, "prototype", Prototype(entry.prototype), PROPERTY_ATTRIBUTES);
      Put(Prototype(entry.prototype), "constructor", made, PROPERTY_DONT_ENUM);
      Put(runtime, entry.name, made, PROPERTY_DONT_ENUM);
      if (entry.prototype < GLOBAL_CONSTRUCTOR_COUNT) runtime->constructors[entry.prototype] = made;
      if (entry.call == 133) string_constructor = made;
      if (entry.call == 25) date_constructor = made;
    }
    ScriptObjectCell* math = ScriptObject::Make(g, Prototype(PROTOTYPE_OBJECT), OBJECT_CLASS_OBJECT);
    Put(runtime, "Math", math, PROPERTY_DONT_ENUM);
    for (const Method& method : METHODS) {
      ScriptObjectCell* target = method.target == GLOBAL               ? runtime
                                 : method.target == MATH               ? math
                                 : method.target == STRING_CONSTRUCTOR ? string_constructor
                                 : method.target == DATE_CONSTRUCTOR   ? date_constructor
                                                                       : Prototype(method.target);
      Put(target, method.name, Make(method.slot, 73), PROPERTY_DONT_ENUM);
    }
    ScriptCell* scope = ScriptObject::MakeScopeLink(g.heap, runtime, CELL_OWNER_BIT);
    for (int i = 0; i < 3; ++i) {
      context.helpers[i] = model.MakeFunction(context, Code(ScriptEngineGlobals::FIRST_HELPER_CODE + i), scope);
    }
  }
};

}  // namespace library_testing
