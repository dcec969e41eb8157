/*
 * Gives a runtime its prototype objects, then publishes the global functions and values that
 * scripts look up by name. InstallTestBootstrap drives this: it stores prototypes in the runtime's
 * slots first, since the later steps read them back by slot number. Properties go on through Put,
 * and InstallConstructor ties a host function to its prototype. BootstrapConstructor is the host
 * object behind Object and Array; it reads the prototype slots at call time, so a new object gets
 * the prototype the slot holds then.
 */
#include "core/script/testing/script_bootstrap.h"

#include <cmath>

#include "core/script/interpreter/opcode.h"
#include "core/script/interpreter/property_table.h"
#include "core/script/interpreter/script_error_classes.h"
#include "core/script/interpreter/script_interpreter.h"
#include "core/script/objects/script_object.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_string.h"

namespace {

// Indexes into the runtime's prototypes, and for Object and Array into its constructors as well.
// They must stay clear of 8 to 15, the slots of the error prototypes.
constexpr int PROTOTYPE_OBJECT = 0;
constexpr int PROTOTYPE_FUNCTION = 1;
constexpr int PROTOTYPE_ARRAY = 4;

// The error loop in InstallTestBootstrap indexes this table up to the constant, so the two sizes
// must agree.
static_assert(sizeof(SCRIPT_ERROR_CLASSES) / sizeof(SCRIPT_ERROR_CLASSES[0]) == BOOTSTRAP_ERROR_CLASSES);

EngineValue ObjectValue(ScriptCell* object) { return EngineValue::Reference(TAG_OBJECT, object); }

// The cast is unchecked: kind must name a slot that InstallTestBootstrap has already filled.
ScriptObjectCell* Prototype(GlobalObjectCell* runtime, int kind) {
  return static_cast<ScriptObjectCell*>(runtime->prototypes[kind]);
}

// `Object(v)` and `new Object(v)`: an object argument as it is, else a new
// plain object. `Array(n)` with one number: that length; otherwise the
// arguments are the elements.
class BootstrapConstructor : public HostObject {
 public:
  // Only the reference and the pointer are kept, so the globals and the runtime must still exist
  // whenever a script calls the constructor.
  BootstrapConstructor(ScriptEngineGlobals& globals, GlobalObjectCell* runtime, bool array) noexcept
      : globals_(globals), runtime_(runtime), array_(array) {}

  // The built-ins serve every page of their runtime.
  bool AllowsAccess(DomRuntime*) override { return true; }
  // Shares Construct, which ignores both self and the caller, so a call with or without `new`
  // gives the same result.
  int32_t Call(ScriptObjectCell* self, ScriptValue* arguments, int32_t count, ScriptValue* result,
               DomRuntime* caller) override {
    return Construct(self, arguments, count, result, caller);
  }
  int32_t Construct(ScriptObjectCell*, ScriptValue* arguments, int32_t count, ScriptValue* result,
                    DomRuntime*) override {
    result->type = ScriptValue::OBJECT;
    if (!array_) {
      // The null test matters because a value can have the object type with no object behind it;
      // that case gets a new plain object too.
      if (count > 0 && arguments[0].type == ScriptValue::OBJECT && arguments[0].object != nullptr) {
        result->object = arguments[0].object;
      } else {
        result->object = ScriptObject::Make(globals_, Prototype(runtime_, PROTOTYPE_OBJECT), OBJECT_CLASS_OBJECT);
      }
      return CALL_VALUE;
    }
    ArrayObjectCell* made = ScriptArray::Create(globals_, Prototype(runtime_, PROTOTYPE_ARRAY));
    result->object = made;
    if (count == 1 && arguments[0].type == ScriptValue::NUMBER) {
      double length = arguments[0].number;
      // Written as a negated test so that NaN, which fails every comparison, is caught as well. 3
      // goes on to set the length; 2.5 differs from its floor 2 and leaves the array as created.
      if (!(length >= 0 && length <= 4294967295.0 && length == std::floor(length))) return CALL_VALUE;
      ScriptArray::PutName(globals_, made, globals_.Predefined(ScriptEngineGlobals::PREDEFINED_LENGTH),
                           EngineValue::Number(length), 0);
      return CALL_VALUE;
    }
    // Also reached by a single argument that is not a number, which becomes element 0. With no
    // arguments the loop does not run.
    for (int32_t i = 0; i < count; ++i) {
      ScriptArray::PutIndex(globals_, made, static_cast<uint32_t>(i), FromHostValue(globals_, arguments[i]), 0);
    }
    return CALL_VALUE;
  }

 private:
  ScriptEngineGlobals& globals_;
  GlobalObjectCell* runtime_;
  bool array_;
};

void Put(ScriptEngineGlobals& globals, ScriptObjectCell* object, std::string_view name, const EngineValue& value,
         uint8_t attributes) {
  ScriptObject::PutByCName(globals, object, name, value, attributes | PROPERTY_FORCE);
}

// Needs the function prototype and the prototype at `kind` in place, because it links constructor
// and prototype to each other.
void InstallConstructor(ScriptEngineGlobals& globals, GlobalObjectCell* runtime, const char* name, int kind,
                        bool array) {
  HostFunctionCell* constructor =
      ScriptObject::MakeHostFunction(globals, new BootstrapConstructor(globals, runtime, array),
                                     Prototype(runtime, PROTOTYPE_FUNCTION), name, nullptr, nullptr);
  runtime->constructors[kind] = constructor;
  Put(globals, constructor, "prototype", ObjectValue(runtime->prototypes[kind]), PROPERTY_ATTRIBUTES);
  Put(globals, Prototype(runtime, kind), "constructor", ObjectValue(constructor), PROPERTY_DONT_ENUM);
  Put(globals, runtime, name, ObjectValue(constructor), PROPERTY_DONT_ENUM);
}

}  // namespace

void InstallTestBootstrap(ScriptEngineGlobals& globals, GlobalObjectCell* runtime) {
  ScriptObjectCell* object_prototype = ScriptObject::Make(globals, nullptr, OBJECT_CLASS_OBJECT);
  runtime->prototypes[PROTOTYPE_OBJECT] = object_prototype;
  runtime->prototype = object_prototype;
  runtime->prototypes[PROTOTYPE_FUNCTION] = ScriptObject::Make(globals, object_prototype, OBJECT_CLASS_OBJECT);
  runtime->prototypes[PROTOTYPE_ARRAY] = ScriptArray::Create(globals, object_prototype);
  // Slot 8 must be filled first, as the later error prototypes inherit from it: i = 5 fills slot
  // 13 with slot 8 as its parent, while i = 0 inherits from the object prototype.
  for (int i = 0; i < BOOTSTRAP_ERROR_CLASSES; ++i) {
    ScriptObjectCell* prototype = ScriptObject::Make(
        globals, i == 0 ? object_prototype : Prototype(runtime, BOOTSTRAP_FIRST_ERROR_PROTOTYPE),
        OBJECT_CLASS_OBJECT);
    runtime->prototypes[BOOTSTRAP_FIRST_ERROR_PROTOTYPE + i] = prototype;
    Put(globals, prototype, "name", EngineValue::Reference(TAG_STRING, MakeString8(globals, SCRIPT_ERROR_CLASSES[i].name)),
        PROPERTY_DONT_ENUM);
    Put(globals, prototype, "message",
        EngineValue::Reference(TAG_STRING, MakeString8(globals, SCRIPT_ERROR_CLASSES[i].message)), PROPERTY_DONT_ENUM);
  }
  // The true eval (header bit 0) over the global scope; the interpreter
  // runs a direct call itself, an indirect call answers undefined.
  const uint32_t words[2] = {MakeInstruction(Opcode::PushUndefined), MakeInstruction(Opcode::Return)};
  CompiledFunctionCell* body = ScriptInterpreter::MakeCode(globals, words, 2, 1);
  FunctionObjectCell* eval =
      ScriptObject::MakeFunction(globals, runtime, Prototype(runtime, PROTOTYPE_FUNCTION),
                                 ScriptObject::MakeScopeLink(globals.heap, runtime, CELL_OWNER_BIT), body, nullptr);
  eval->header |= CELL_OWNER_BIT;
  Put(globals, runtime, "eval", ObjectValue(eval), PROPERTY_DONT_ENUM);
  InstallConstructor(globals, runtime, "Object", PROTOTYPE_OBJECT, false);
  InstallConstructor(globals, runtime, "Array", PROTOTYPE_ARRAY, true);
  // Unlike the constructors and eval, these values also carry the flag against deletion.
  constexpr uint8_t VALUE_ATTRIBUTES = PROPERTY_DONT_ENUM | PROPERTY_DONT_DELETE;
  Put(globals, runtime, "NaN", EngineValue::Number(std::nan("")), VALUE_ATTRIBUTES);
  Put(globals, runtime, "Infinity", EngineValue::Number(HUGE_VAL), VALUE_ATTRIBUTES);
  Put(globals, runtime, "undefined", EngineValue::Undefined(), VALUE_ATTRIBUTES);
}
