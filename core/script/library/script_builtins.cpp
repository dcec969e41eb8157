// The built-in classes of a new runtime over the library's records: the
// prototypes and constructors by class number, their methods, the error
// classes, the constructors' constants and statics, Math and the global
// object. Slots the library does not hold yet (the VBScript bridge's) are
// left out until they exist.
#include <cstring>
#include <limits>
#include <string_view>

#include "core/base/status/raise.h"
#include "core/script/host/script_runtime.h"
#include "core/script/interpreter/property_table.h"
#include "core/script/interpreter/script_error_classes.h"
#include "core/script/library/script_function_code.h"
#include "core/script/objects/script_object.h"
#include "core/script/objects/script_regexp_object.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_identifier.h"
#include "core/script/script_string.h"

namespace {

// These numbers index both runtime_->prototypes and runtime_->constructors. CLASS_ERROR is the
// first of eight error classes reached as CLASS_ERROR + i, so 8 to 15 are taken by errors and
// another built-in class cannot be given one of them.
enum BuiltinClass : int {
  CLASS_OBJECT = 0,
  CLASS_FUNCTION = 1,
  CLASS_NUMBER = 2,
  CLASS_BOOLEAN = 3,
  CLASS_ARRAY = 4,
  CLASS_STRING = 5,
  CLASS_DATE = 6,
  CLASS_REGEXP = 7,
  CLASS_ERROR = 8,
  CLASS_COUNT = 16,
};

// Class kinds of the header.
constexpr uint32_t KIND_DATE = 3;
// A kind is a different numbering from BuiltinClass, even where the values agree: here both are 8,
// but Date is kind 3 and class 6. Kinds go to ScriptObject::Make, class numbers index the
// runtime's tables.
constexpr uint32_t KIND_ERROR = 8;
constexpr uint32_t KIND_MATH = 9;

// The CODE_ values are slots of globals.library_code. Slots 72 and 73 are filled by
// ScriptEngine::FillLibraryCodes under its own constants, FUNCTION_PROTOTYPE_SLOT and
// CONSTRUCT_SLOT, so the two pairs have to change together.
constexpr int CODE_EMPTY_FUNCTION = 72;
constexpr int CODE_CONSTRUCT_REFUSAL = 73;
constexpr int CODE_ERROR_TO_STRING = 71;
constexpr int CODE_EVAL = 78;
constexpr int CODE_VBSCRIPT_BRIDGE = 164;

// A property name and the library slot that runs for it. Two names may share a slot, as
// toUTCString and toGMTString do with 69; each name still gets its own MakeBuiltinFunction call,
// so only the compiled record is common to them.
struct Method {
  const char* name;
  int code;
};

constexpr Method OBJECT_METHODS[] = {
    {"toString", 116}, {"toLocaleString", 117}, {"valueOf", 118}, {"hasOwnProperty", 119}, {"isPrototypeOf", 120},
    {"propertyIsEnumerable", 121}, {"__defineGetter__", 122}, {"__defineSetter__", 123},
    {"__lookupGetter__", 124}, {"__lookupSetter__", 125},
};
constexpr Method FUNCTION_METHODS[] = {{"toString", 75}, {"apply", 76}, {"call", 77}};
constexpr Method BOOLEAN_METHODS[] = {{"toString", 22}, {"valueOf", 23}};
constexpr Method NUMBER_METHODS[] = {{"toFixed", 109}, {"toPrecision", 110}, {"toExponential", 111},
                                     {"toString", 112}, {"toLocaleString", 112}, {"valueOf", 113}};
// The gap at 149 is String.fromCharCode, which Run puts on the constructor instead of the
// prototype.
constexpr Method STRING_METHODS[] = {
    {"toString", 134}, {"valueOf", 134}, {"charAt", 135}, {"charCodeAt", 136}, {"concat", 137}, {"indexOf", 138},
    {"lastIndexOf", 139}, {"localeCompare", 140}, {"match", 141}, {"replace", 142}, {"search", 143},
    {"slice", 144}, {"split", 145}, {"substring", 146}, {"substr", 150}, {"toLowerCase", 147},
    {"toLocaleLowerCase", 147}, {"toUpperCase", 148}, {"toLocaleUpperCase", 148}, {"big", 151}, {"blink", 152},
    {"bold", 153}, {"fixed", 154}, {"italics", 155}, {"small", 156}, {"strike", 157}, {"sub", 158}, {"sup", 159},
    {"anchor", 160}, {"fontcolor", 161}, {"fontsize", 162}, {"link", 163},
};
constexpr Method REGEXP_METHODS[] = {{"compile", 128}, {"exec", 129}, {"test", 130}, {"toString", 131}};
constexpr Method DATE_METHODS[] = {
    {"toString", 28}, {"toUTCString", 69}, {"toGMTString", 69}, {"toDateString", 29}, {"toTimeString", 30},
    {"toLocaleString", 31}, {"toLocaleDateString", 32}, {"toLocaleTimeString", 33}, {"valueOf", 34},
    {"getTime", 34}, {"getYear", 35}, {"getFullYear", 36}, {"getUTCFullYear", 37}, {"getMonth", 38},
    {"getUTCMonth", 39}, {"getDate", 40}, {"getUTCDate", 41}, {"getDay", 42}, {"getUTCDay", 43},
    {"getHours", 44}, {"getUTCHours", 45}, {"getMinutes", 46}, {"getUTCMinutes", 47}, {"getSeconds", 48},
    {"getUTCSeconds", 49}, {"getMilliseconds", 50}, {"getUTCMilliseconds", 51}, {"getTimezoneOffset", 52},
    {"setYear", 66}, {"setFullYear", 67}, {"setUTCFullYear", 68}, {"setMonth", 64}, {"setUTCMonth", 65},
    {"setDate", 62}, {"setUTCDate", 63}, {"setHours", 60}, {"setUTCHours", 61}, {"setMinutes", 58},
    {"setUTCMinutes", 59}, {"setSeconds", 56}, {"setUTCSeconds", 57}, {"setMilliseconds", 54},
    {"setUTCMilliseconds", 55}, {"setTime", 53},
};
constexpr Method ARRAY_METHODS[] = {
    {"toString", 1}, {"toLocaleString", 2}, {"concat", 3}, {"join", 4}, {"pop", 5}, {"push", 6}, {"reverse", 7},
    {"shift", 8}, {"slice", 9}, {"sort", 10}, {"splice", 11}, {"unshift", 12}, {"indexOf", 13},
    {"lastIndexOf", 14}, {"map", 15}, {"every", 16}, {"some", 17}, {"filter", 18}, {"forEach", 19},
};
// The code given for eval has to stay equal to CODE_EVAL, because Globals finds the function to
// mark by comparing codes, not names.
constexpr Method GLOBAL_FUNCTIONS[] = {
    {"eval", 78}, {"parseInt", 79}, {"parseFloat", 80}, {"escape", 83}, {"unescape", 84}, {"isNaN", 81},
    {"isFinite", 82}, {"encodeURI", 85}, {"encodeURIComponent", 86}, {"decodeURI", 87},
    {"decodeURIComponent", 88},
};
constexpr Method MATH_FUNCTIONS[] = {
    {"abs", 89}, {"acos", 90}, {"asin", 91}, {"atan", 92}, {"atan2", 93}, {"ceil", 94}, {"cos", 95},
    {"exp", 96}, {"floor", 97}, {"log", 98}, {"max", 99}, {"min", 100}, {"pow", 101}, {"random", 102},
    {"round", 103}, {"sin", 104}, {"sqrt", 105}, {"tan", 106},
};

// The value is kept as the bit pattern of an IEEE 754 double, so it is exact and does not depend
// on how a decimal literal would be rounded.
struct MathConstant {
  const char* name;
  uint64_t bits;
};
constexpr MathConstant MATH_CONSTANTS[] = {
    {"E", 0x4005BF0A8B145769}, {"LN10", 0x40026BB1BBB55516}, {"LN2", 0x3FE62E42FEFA39EF},
    {"LOG2E", 0x3FF71547652B82FE}, {"LOG10E", 0x3FDBCB7B1526E50E}, {"PI", 0x400921FB54442D18},
    {"SQRT2", 0x3FF6A09E667F3BCD}, {"SQRT1_2", 0x3FE6A09E667F3BCD},
};

// The library slots run when the constructor is called as a function and when it is used with new.
// Date has two different ones, 25 and 24, while Array and Function give the same slot twice
// because both uses run the same code.
struct ConstructorEntry {
  int class_number;
  const char* name;
  int call;
  int construct;
};
// In the order they are made.
constexpr ConstructorEntry CONSTRUCTORS[] = {
    {CLASS_OBJECT, "Object", 115, 114}, {CLASS_FUNCTION, "Function", 74, 74}, {CLASS_NUMBER, "Number", 108, 107},
    {CLASS_BOOLEAN, "Boolean", 21, 20}, {CLASS_STRING, "String", 133, 132}, {CLASS_ARRAY, "Array", 0, 0},
    {CLASS_DATE, "Date", 25, 24},   {CLASS_REGEXP, "RegExp", 127, 126},
};

// All eight error constructors use this one slot, for the call and for new alike; they differ in
// the prototype each is given.
constexpr int ERROR_CONSTRUCTOR_CODE = 70;

// The global object's constructors, by class number, in their order; -1 is
// the Math object.
constexpr int GLOBAL_ORDER[] = {CLASS_OBJECT, CLASS_FUNCTION, CLASS_STRING, CLASS_BOOLEAN, CLASS_ARRAY, CLASS_NUMBER,
                                -1, CLASS_DATE, CLASS_REGEXP, 8, 9, 10, 11, 12, 13, 14, 15};

// Fills one runtime through a single call of Run. The runtime's prototypes and constructors tables
// are the state its helpers share, and they read those tables without checking them, so the order
// of the steps in Run is part of the contract.
class BuiltinInstaller {
 public:
  BuiltinInstaller(ScriptEngineGlobals& globals, GlobalObjectCell* runtime) : g_(globals), runtime_(runtime) {}

  // Each step uses what earlier ones stored. Constructors point at their prototypes, so the
  // prototypes come first; the method lists and error classes write "constructor" back-links, so
  // the constructors come second; the global object publishes finished constructors, so it comes
  // last.
  void Run() {
    // 1-3: the prototypes.
    ScriptObjectCell* object = ScriptObject::Make(g_, nullptr, OBJECT_CLASS_OBJECT);
    // Stored before anything else is made, because Wrapper, RegExpPrototype and Globals read this
    // entry through Prototype(CLASS_OBJECT). The object has a null prototype itself, so property
    // lookups end here.
    runtime_->prototypes[CLASS_OBJECT] = object;
    // The global object also inherits from the Object prototype, so script can reach names such as
    // hasOwnProperty without a qualifier.
    runtime_->prototype = object;
    // Function.prototype is itself a function, the one that answers undefined. MakeBuiltinFunction
    // takes the new function's prototype from prototypes[CLASS_FUNCTION], which this run has not
    // filled yet, so the link is set by hand on the next line. Functions made before the entry is
    // stored would miss their prototype.
    FunctionObjectCell* function = ScriptRuntime::MakeBuiltinFunction(g_, runtime_, CODE_EMPTY_FUNCTION);
    function->prototype = object;
    runtime_->prototypes[CLASS_FUNCTION] = function;
    runtime_->prototypes[CLASS_ARRAY] = ScriptArray::Create(g_, object);
    // The prototypes for Date, Number, Boolean and String are wrapper objects with a primitive of
    // their own, so that their methods find a value when applied to the prototype itself; Date's
    // is NaN, an invalid date.
    runtime_->prototypes[CLASS_DATE] = Wrapper(KIND_DATE, EngineValue::Number(ScriptEngineGlobals::NAN_VALUE));
    runtime_->prototypes[CLASS_NUMBER] = Wrapper(OBJECT_CLASS_NUMBER, EngineValue::Int32(0));
    runtime_->prototypes[CLASS_BOOLEAN] = Wrapper(OBJECT_CLASS_BOOLEAN, EngineValue::Boolean(false));
    ScriptObjectCell* string = Wrapper(OBJECT_CLASS_STRING, String(""));
    // Wrapper stores nothing but the primitive, so the length property has to be added separately.
    Own(string, "length", EngineValue::Int32(0), PROPERTY_ATTRIBUTES);
    runtime_->prototypes[CLASS_STRING] = string;
    runtime_->prototypes[CLASS_REGEXP] = RegExpPrototype();
    ScriptObjectCell* error = ScriptObject::Make(g_, object, KIND_ERROR);
    runtime_->prototypes[CLASS_ERROR] = error;
    // Starts at 1 because entry 0 is the base error prototype made above. Classes 9 to 15 inherit
    // from it, and it inherits from the Object prototype.
    for (int i = 1; i < 8; ++i) runtime_->prototypes[CLASS_ERROR + i] = ScriptObject::Make(g_, error, KIND_ERROR);
    // 4: the constructors.
    for (const ConstructorEntry& entry : CONSTRUCTORS) {
      // MakeBuiltinConstructor reads prototypes[class_number] for the "prototype" property, which
      // is why this loop cannot move ahead of step 1.
      runtime_->constructors[entry.class_number] = ScriptRuntime::MakeBuiltinConstructor(
          g_, runtime_, entry.class_number, entry.call, entry.construct, Name(entry.name));
    }
    for (int i = 0; i < 8; ++i) {
      // SCRIPT_ERROR_CLASSES is indexed by the offset from CLASS_ERROR. Its order therefore
      // decides which class number belongs to which error name, here, in step 6 and in Globals.
      runtime_->constructors[CLASS_ERROR + i] = ScriptRuntime::MakeBuiltinConstructor(
          g_, runtime_, CLASS_ERROR + i, ERROR_CONSTRUCTOR_CODE, ERROR_CONSTRUCTOR_CODE, Name(SCRIPT_ERROR_CLASSES[i].name));
    }
    // 5: the prototype methods, each list with its constructor.
    Methods(CLASS_OBJECT, OBJECT_METHODS);
    Methods(CLASS_FUNCTION, FUNCTION_METHODS);
    Methods(CLASS_BOOLEAN, BOOLEAN_METHODS);
    Methods(CLASS_NUMBER, NUMBER_METHODS);
    Methods(CLASS_STRING, STRING_METHODS);
    Methods(CLASS_REGEXP, REGEXP_METHODS);
    Methods(CLASS_DATE, DATE_METHODS);
    Methods(CLASS_ARRAY, ARRAY_METHODS);
    // 6: the error classes.
    for (int i = 0; i < 8; ++i) {
      ScriptObjectCell* prototype = Prototype(CLASS_ERROR + i);
      // These properties are hidden from for-in but may be deleted or overwritten by script, as
      // the attribute set holds only PROPERTY_DONT_ENUM.
      Own(prototype, "constructor", ObjectValue(runtime_->constructors[CLASS_ERROR + i]), PROPERTY_DONT_ENUM);
      Own(prototype, "name", String(SCRIPT_ERROR_CLASSES[i].name), PROPERTY_DONT_ENUM);
      Own(prototype, "message", String(SCRIPT_ERROR_CLASSES[i].message), PROPERTY_DONT_ENUM);
      // Only the base prototype gets toString; the other seven find it through their prototype
      // chain.
      if (i == 0) Function(prototype, "toString", CODE_ERROR_TO_STRING, PROPERTY_DONT_ENUM);
    }
    // 7: the constructors' constants and statics.
    auto* number = static_cast<ScriptObjectCell*>(runtime_->constructors[CLASS_NUMBER]);
    Own(number, "MAX_VALUE", EngineValue::Number(std::numeric_limits<double>::max()), PROPERTY_ATTRIBUTES);
    // std::numeric_limits<double>::min() would not do here: it is the smallest normal double,
    // about 2.2e-308, while Number.MIN_VALUE in script is the smallest positive denormal, about
    // 5e-324.
    Own(number, "MIN_VALUE", EngineValue::Number(ScriptEngineGlobals::MIN_VALUE), PROPERTY_ATTRIBUTES);
    Own(number, "NaN", EngineValue::Number(ScriptEngineGlobals::NAN_VALUE), PROPERTY_ATTRIBUTES);
    Own(number, "NEGATIVE_INFINITY", EngineValue::Number(-ScriptEngineGlobals::INFINITY_VALUE), PROPERTY_ATTRIBUTES);
    Own(number, "POSITIVE_INFINITY", EngineValue::Number(ScriptEngineGlobals::INFINITY_VALUE), PROPERTY_ATTRIBUTES);
    // A static belongs on the constructor, not on the prototype, so it goes through Function
    // directly and not through a method list.
    Function(static_cast<ScriptObjectCell*>(runtime_->constructors[CLASS_STRING]), "fromCharCode", 149,
             PROPERTY_DONT_ENUM);
    auto* date = static_cast<ScriptObjectCell*>(runtime_->constructors[CLASS_DATE]);
    Function(date, "parse", 26, PROPERTY_DONT_ENUM);
    Function(date, "UTC", 27, PROPERTY_DONT_ENUM);
    auto* regexp = static_cast<ScriptObjectCell*>(runtime_->constructors[CLASS_REGEXP]);
    // Holds the names "$1" to "$9" in turn: the loop rewrites the middle character and the last
    // byte stays the terminator.
    char group[3] = {'$', '1', 0};
    for (char digit = '1'; digit <= '9'; ++digit) {
      group[1] = digit;
      // Without PROPERTY_DONT_ENUM these nine show up when script enumerates RegExp, unlike the
      // methods; they cannot be deleted.
      Own(regexp, group, String(""), PROPERTY_DONT_DELETE);
    }
    // 8: the global object.
    Globals();
  }

 private:
  static EngineValue ObjectValue(ScriptCell* cell) { return EngineValue::Reference(TAG_OBJECT, cell); }
  EngineValue String(const char* text) { return EngineValue::Reference(TAG_STRING, MakeString8(g_, text)); }
  // Property names are compared as interned identifiers, so each C string has to pass through the
  // identifier table before it can be used as a key.
  ScriptIdentifier* Name(const char* text) { return g_.identifiers.FindOrIntern(std::string_view(text)); }
  ScriptObjectCell* Prototype(int class_number) {
    return static_cast<ScriptObjectCell*>(runtime_->prototypes[class_number]);
  }
  void Own(ScriptObjectCell* object, const char* name, const EngineValue& value, uint8_t attributes) {
    ScriptObject::PutOwnNamed(g_.heap, object, Name(name), value, attributes);
  }
  // A function over a code the library holds; nothing for one it does not hold yet.
  FunctionObjectCell* Function(ScriptObjectCell* object, const char* name, int code, uint8_t attributes) {
    // An empty slot leaves the property undefined on the object and gives the caller null. Anyone
    // using the result must test it, as Globals does for eval. The code itself is not
    // range-checked and has to lie below SCRIPT_LIBRARY_SLOTS.
    if (g_.library_code[code] == nullptr) return nullptr;
    FunctionObjectCell* made = ScriptRuntime::MakeBuiltinFunction(g_, runtime_, code);
    Own(object, name, ObjectValue(made), attributes);
    return made;
  }
  // Makes an object that inherits from the Object prototype and keeps its primitive in a hidden
  // property under a predefined name. It works only once prototypes[CLASS_OBJECT] has been stored.
  ScriptObjectCell* Wrapper(uint32_t kind, const EngineValue& value) {
    ScriptObjectCell* made = ScriptObject::Make(g_, Prototype(CLASS_OBJECT), kind);
    ScriptObject::PutOwnNamed(g_.heap, made, g_.Predefined(ScriptEngineGlobals::PREDEFINED_PRIMITIVE_SLOT), value,
                              PROPERTY_DONT_ENUM);
    return made;
  }
  // The class number picks both the prototype that receives the methods and the constructor it
  // points back to, so a list must be passed with its own class. The array length is deduced, so a
  // table can grow without a count to maintain.
  template <size_t N>
  void Methods(int class_number, const Method (&methods)[N]) {
    ScriptObjectCell* prototype = Prototype(class_number);
    Own(prototype, "constructor", ObjectValue(runtime_->constructors[class_number]), PROPERTY_DONT_ENUM);
    for (const Method& method : methods) Function(prototype, method.name, method.code, PROPERTY_DONT_ENUM);
  }

  // "/(?:)/": a RegExp object over the Object prototype.
  ScriptObjectCell* RegExpPrototype() {
    ScriptObjectCell* made = RegExpObject::Create(g_, Prototype(CLASS_OBJECT), u"(?:)", nullptr);
    // The pattern is a constant, so a null result is not treated as a syntax error but as lack of
    // memory.
    if (made == nullptr) RaiseFailure(Status(STATUS_NO_MEMORY));
    return made;
  }

  // Puts the values, functions, Math and constructors on the global object itself. It needs the
  // complete constructors table.
  void Globals() {
    // NaN, Infinity and undefined can be neither enumerated nor deleted. The functions and
    // constructors below carry PROPERTY_DONT_ENUM alone, so script may delete those.
    constexpr uint8_t VALUE_ATTRIBUTES = PROPERTY_DONT_ENUM | PROPERTY_DONT_DELETE;
    Own(runtime_, "NaN", EngineValue::Number(ScriptEngineGlobals::NAN_VALUE), VALUE_ATTRIBUTES);
    Own(runtime_, "Infinity", EngineValue::Number(ScriptEngineGlobals::INFINITY_VALUE), VALUE_ATTRIBUTES);
    Own(runtime_, "undefined", EngineValue::Undefined(), VALUE_ATTRIBUTES);
    for (const Method& function : GLOBAL_FUNCTIONS) {
      FunctionObjectCell* made = Function(runtime_, function.name, function.code, PROPERTY_DONT_ENUM);
      // The interpreter knows the one true eval by this bit.
      if (made != nullptr && function.code == CODE_EVAL) made->header |= CELL_OWNER_BIT;
    }
    Function(runtime_, "__Nimbo_Internal_NHVBS", CODE_VBSCRIPT_BRIDGE, PROPERTY_ATTRIBUTES);
    // Only this local refers to the Math object until the -1 entry of GLOBAL_ORDER stores it on
    // the global object.
    ScriptObjectCell* math = ScriptObject::Make(g_, Prototype(CLASS_OBJECT), KIND_MATH);
    for (const MathConstant& constant : MATH_CONSTANTS) {
      double value;
      // Copying the bytes is the defined way to reinterpret the bits; reading them through a
      // double pointer would break the aliasing rules.
      std::memcpy(&value, &constant.bits, sizeof value);
      Own(math, constant.name, EngineValue::Number(value), PROPERTY_ATTRIBUTES);
    }
    for (const Method& function : MATH_FUNCTIONS) Function(math, function.name, function.code, PROPERTY_DONT_ENUM);
    for (int class_number : GLOBAL_ORDER) {
      // The Math marker has to be taken out before the number is used as an index into the
      // constructors table.
      if (class_number < 0) {
        Own(runtime_, "Math", ObjectValue(math), PROPERTY_DONT_ENUM);
        continue;
      }
      // Class 9 takes its name from SCRIPT_ERROR_CLASSES[1], and the search below finds nothing to
      // replace it. Class 6 starts with null and gets "Date" from the search. Every number below 8
      // in GLOBAL_ORDER therefore needs an entry in CONSTRUCTORS, or Name would receive null.
      const char* name = class_number >= CLASS_ERROR ? SCRIPT_ERROR_CLASSES[class_number - CLASS_ERROR].name : nullptr;
      for (const ConstructorEntry& entry : CONSTRUCTORS) {
        if (entry.class_number == class_number) name = entry.name;
      }
      Own(runtime_, name, ObjectValue(runtime_->constructors[class_number]), PROPERTY_DONT_ENUM);
    }
  }

  ScriptEngineGlobals& g_;
  GlobalObjectCell* runtime_;
};

}  // namespace

// Slot 72 stands for the whole library: FillLibraryCodes sets it after the generated builders have
// run. Past this test, constructor slots are used without a null check, and only plain functions
// may still have an empty slot.
void ScriptRuntime::InstallBuiltins(ScriptEngineGlobals& globals, GlobalObjectCell* runtime) {
  // Globals whose library was never built (no engine start) make bare runtimes.
  if (globals.library_code[CODE_EMPTY_FUNCTION] == nullptr) return;
  BuiltinInstaller(globals, runtime).Run();
}

// Makes a function that can be called but not constructed: its construct code is slot 73, so new
// Math.abs() throws a TypeError. The caller makes sure that the slot for the code is filled.
FunctionObjectCell* ScriptRuntime::MakeBuiltinFunction(ScriptEngineGlobals& globals, GlobalObjectCell* runtime,
                                                       int code) {
  // The compiled records belong to the globals and serve each runtime made from them. This scope
  // link and the Function prototype are what tie the function to one runtime.
  ScriptCell* scope = ScriptObject::MakeScopeLink(globals.heap, runtime, CELL_OWNER_BIT);
  return ScriptObject::MakeFunction(
      globals, runtime, static_cast<ScriptObjectCell*>(runtime->prototypes[CLASS_FUNCTION]), scope,
      static_cast<CompiledFunctionCell*>(globals.library_code[code]),
      static_cast<CompiledFunctionCell*>(globals.library_code[CODE_CONSTRUCT_REFUSAL]));
}

// Differs from MakeBuiltinFunction in taking real construct code and in adding the "prototype"
// property. Both slots must be filled and prototypes[class_number] must be set before the call.
FunctionObjectCell* ScriptRuntime::MakeBuiltinConstructor(ScriptEngineGlobals& globals, GlobalObjectCell* runtime,
                                                          int class_number, int call, int construct,
                                                          ScriptIdentifier* name) {
  auto* call_code = static_cast<CompiledFunctionCell*>(globals.library_code[call]);
  auto* construct_code = static_cast<CompiledFunctionCell*>(globals.library_code[construct]);
  call_code->name = name;
  construct_code->name = name;
  FunctionObjectCell* made = ScriptObject::MakeFunction(
      globals, runtime, static_cast<ScriptObjectCell*>(runtime->prototypes[CLASS_FUNCTION]),
      ScriptObject::MakeScopeLink(globals.heap, runtime, CELL_OWNER_BIT), call_code, construct_code);
  // This is one half of the link between the two objects; the "constructor" property on the
  // prototype is written later, by Methods or by step 6 of Run.
  ScriptObject::PutOwnNamed(globals.heap, made, globals.Predefined(ScriptEngineGlobals::PREDEFINED_PROTOTYPE),
                            EngineValue::Reference(TAG_OBJECT, runtime->prototypes[class_number]), PROPERTY_ATTRIBUTES);
  return made;
}
