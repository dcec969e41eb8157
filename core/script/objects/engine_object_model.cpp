/*
 * Answers the interpreter's property requests by passing them to the ScriptObject layer, or
 * straight to the property tables where stored entries are enough, and turns the results into the
 * interpreter's own answer codes. Gets, puts, deletes and the listing of own properties first
 * refresh one shared access record through Bind. HostPropertyFunction instead builds a script
 * function whose native step makes the host access later, when the function is called, with an
 * access record of its own.
 */
#include "core/script/objects/engine_object_model.h"

#include "core/script/interpreter/opcode.h"
#include "core/script/interpreter/property_table.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_identifier.h"
#include "core/script/script_string.h"

// The record is a member reused from call to call. Only the context, runtime and caller are set
// here; its other fields are left alone, and a reference returned earlier sees the new values as
// well.
ObjectAccess& EngineObjectModel::Bind(ScriptContext& context) noexcept {
  access_.context = &context;
  access_.runtime = context.runtime;
  access_.caller = context.host_context;
  return access_;
}

int EngineObjectModel::GetNamed(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name,
                                EngineValue* value) {
  return ScriptObject::GetNamed(Bind(context), object, name, value, object, 0);
}

int EngineObjectModel::GetIndexed(ScriptContext& context, ScriptObjectCell* object, uint32_t index,
                                  EngineValue* value) {
  return ScriptObject::GetIndexed(Bind(context), object, index, value, object);
}

namespace {

// The layer's "the host ignored it" is a done put for the interpreter.
int ModelPutAnswer(int result, ObjectAccess& access, EngineValue* accessor) {
  // The accessor is written only when a setter has to be called; running it is left to the caller.
  // For other results *accessor keeps its old content.
  if (result == OBJECT_PUT_CALL_SETTER) *accessor = access.found_accessor;
  return result == OBJECT_PUT_IGNORED ? ScriptObjectModel::PUT_STORED : result;
}

}  // namespace

int EngineObjectModel::PutNamed(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name,
                                const EngineValue& value, EngineValue* accessor) {
  // Held by reference because ModelPutAnswer reads found_accessor from the same record after the
  // put has filled it in.
  ObjectAccess& access = Bind(context);
  return ModelPutAnswer(ScriptObject::PutNamed(access, object, name, value, object, 0), access, accessor);
}

int EngineObjectModel::PutIndexed(ScriptContext& context, ScriptObjectCell* object, uint32_t index,
                                  const EngineValue& value, EngineValue* accessor) {
  ObjectAccess& access = Bind(context);
  return ModelPutAnswer(ScriptObject::PutIndexed(access, object, index, value, object, 0), access, accessor);
}

bool EngineObjectModel::HasNamed(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name) {
  return ScriptObject::HasNamed(Bind(context), object, name, object, nullptr);
}

// Answers 0 when the name is absent, 1 when it is present but the value was not fetched, and 2
// when *value holds it. After 1 the caller still has to make a get of its own.
int EngineObjectModel::HasNamedWithValue(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name,
                                         EngineValue* value, PropertyEntry* own) {
  // Along a chain of objects no host takes part in, the first holder's
  // entry is what a get finds; a host object on the chain, or a function's
  // own "arguments", takes the full way.
  for (ScriptObjectCell* at = object; at != nullptr; at = at->prototype) {
    if (ScriptObject::HostOf(at) != nullptr || (at == object && at->ObjectClass() == OBJECT_CLASS_FUNCTION)) {
      return HasNamed(context, object, name) ? 1 : 0;
    }
    PropertyEntry entry;
    if (PropertyTable::FindName(at->properties, name, &entry)) {
      *value = entry.Value();
      // *own is filled only when the first object itself holds the name. For a name found on a
      // prototype the answer is still 2, but *own stays untouched.
      if (own != nullptr && at == object) *own = entry;
      return 2;
    }
  }
  return 0;
}

bool EngineObjectModel::HasIndexed(ScriptContext& context, ScriptObjectCell* object, uint32_t index) {
  return ScriptObject::HasIndexed(Bind(context), object, index, object, nullptr);
}

// A null name selects the lookup by index. Only entries stored in the resolved object's table are
// seen, not its prototypes, and -1 means there is none, which keeps it apart from an attribute
// value of 0.
int EngineObjectModel::OwnAttributes(ScriptContext&, ScriptObjectCell* object, ScriptIdentifier* name,
                                     uint32_t index) {
  ScriptObjectCell* engine = ScriptObject::ResolveIfHost(object);
  PropertyEntry entry;
  uint32_t position;
  bool found = name ? PropertyTable::FindName(engine->properties, name, &entry)
                    : PropertyTable::FindIndex(engine->properties, index, &entry, &position);
  return found ? entry.Attributes() : -1;
}

void EngineObjectModel::CountOwn(ScriptContext& context, ScriptObjectCell* object, uint32_t* names,
                                 uint32_t* indexes) {
  ObjectAccess& access = Bind(context);
  *names = ScriptObject::CountOwnNames(access, object);
  *indexes = ScriptObject::CountOwnIndexes(access, object);
}

ScriptIdentifier* EngineObjectModel::OwnNameAt(ScriptContext& context, ScriptObjectCell* object, uint32_t n,
                                               uint8_t* attributes) {
  ScriptIdentifier* name = nullptr;
  // A false answer for position n becomes null, so *attributes means something only when a name is
  // returned.
  if (!ScriptObject::GetNameAt(Bind(context), object, n, &name, attributes, nullptr)) return nullptr;
  return name;
}

uint32_t EngineObjectModel::OwnIndexAt(ScriptContext& context, ScriptObjectCell* object, uint32_t n,
                                       uint8_t* attributes) {
  // NOT_ARRAY_INDEX doubles as the answer for a position without an index, as null does for names.
  uint32_t index = NOT_ARRAY_INDEX;
  if (!ScriptObject::GetIndexAt(Bind(context), object, n, &index, attributes, nullptr)) return NOT_ARRAY_INDEX;
  return index;
}

// Writes to the resolved object's own table rather than through ScriptObject::PutNamed, so there
// is no put result to translate and no setter for the caller to run. PROPERTY_FORCE is added to
// whatever attributes the caller gives.
void EngineObjectModel::DefineNamed(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name,
                                    const EngineValue& value, uint8_t attributes) {
  StoreOwnNamed(context.globals.heap, ScriptObject::ResolveIfHost(object)->properties, name, value,
                attributes | PROPERTY_FORCE);
}

bool EngineObjectModel::DeleteNamed(ScriptContext& context, ScriptObjectCell* object, ScriptIdentifier* name) {
  return ScriptObject::DeleteNamed(Bind(context), object, name, false) != 0;
}

bool EngineObjectModel::DeleteIndexed(ScriptContext& context, ScriptObjectCell* object, uint32_t index) {
  return ScriptObject::DeleteIndexed(Bind(context), object, index, false) != 0;
}

ScriptObjectCell* EngineObjectModel::MakeObject(ScriptContext& context, ScriptObjectCell* prototype,
                                                uint32_t object_class) {
  // Arrays have a creator of their own; the general one takes the class as an argument.
  if (object_class == OBJECT_CLASS_ARRAY) return ScriptArray::Create(context.globals, prototype);
  return ScriptObject::Make(context.globals, prototype, object_class);
}

FunctionObjectCell* EngineObjectModel::MakeFunction(ScriptContext& context, CompiledFunctionCell* code,
                                                    ScriptCell* scope) {
  return ScriptObject::MakeFunction(context.globals, context.runtime,
                                    static_cast<ScriptObjectCell*>(context.runtime->prototypes[1]), scope, code,
                                    nullptr);
}

// Objects without a host allow every name. For the others the host decides, and it is prepared
// before being asked.
bool EngineObjectModel::AllowsEngineProperty(ScriptContext&, ScriptObjectCell* object, ScriptIdentifier* name) {
  HostObject* host = ScriptObject::HostOf(object);
  if (host == nullptr) return true;
  PrepareHostObject(host);
  TempUniText text(name->Text());
  return host->AllowsEngineProperty(text.Chars());
}

namespace {

constexpr int32_t MESSAGE_NO_OBJECT = 52;
constexpr uint16_t COMPILED_HIGHEST_TRUST = 0x300;

// The native step of a host-property function (its record names the
// property). State 0 checks this and continues at the record's own
// NativeStep 1, so that a host that makes the access wait resumes it there.
template <bool SETTER>
int HostPropertyStep(int state, ScriptContext* context, CompiledFunctionCell** function, NativeStepOut* out) {
  // The receiver is in slot 1 of the frame and the first argument, if any, in slot 2.
  const EngineValue receiver = context->frame_base[1];
  if (state == 0) {
    if (!receiver.IsObject()) {
      out->error_kind = ERROR_KIND_TYPE;
      out->message = MESSAGE_NO_OBJECT;
      return 6;
    }
    // Points at the record's single instruction, NativeStep 1, so the next entry comes with state
    // 1. A resumed access enters there too and does not repeat the receiver check.
    out->address = (*function)->code;
    return 1;
  }
  // The cast relies on state 0 having turned away receivers that are not objects. The name was put
  // in the record by HostPropertyFunction.
  auto* object = static_cast<ScriptObjectCell*>(receiver.AsCell());
  auto* name = static_cast<ScriptIdentifier*>((*function)->name);
  ObjectAccess access(context->globals, context->runtime);
  access.context = context;
  access.caller = context->host_context;
  // The host's own property, whatever accessor a page put over the name.
  access.accessor_call = true;
  EngineValue value;
  if (SETTER) {
    // A setter called without arguments stores undefined.
    EngineValue given = context->argument_count > 0 ? context->frame_base[2] : EngineValue::Undefined();
    // A host that wants an object converted first takes nothing: no script runs inside the step.
    if (ScriptObject::PutNamed(access, object, name, given, object, 0) == OBJECT_PUT_SUSPENDED) return 7;
  } else if (ScriptObject::GetNamed(access, object, name, &value, object, 0) == OBJECT_SUSPENDED) {
    // Nothing has been pushed yet, so the stack is unchanged when the step is entered again.
    return 7;
  }
  *++context->stack_top = value;
  // Getter and setter alike leave exactly one value on the stack; the setter's is the value as
  // constructed, since its put does not fill it.
  return 0;
}

}  // namespace

// Makes a getter or setter function for a property the host supplies. Null means there is nothing
// to wrap: either no host stands behind the object, or the engine object has the name as a
// property of its own.
ScriptObjectCell* EngineObjectModel::HostPropertyFunction(ScriptContext& context, ScriptObjectCell* object,
                                                          ScriptIdentifier* name, bool setter) {
  ScriptObjectCell* engine = ScriptObject::ResolveHostProxy(object);
  if (ScriptObject::HostOf(engine) == nullptr && ScriptObject::HostOf(object) == nullptr) return nullptr;
  if (ScriptObject::HasOwnNamed(engine, name, false)) return nullptr;
  // The code is this one word. Its operand 1 is the state in which HostPropertyStep makes the
  // access; state 0 comes from the native_step entry set below.
  const uint32_t word = MakeInstruction(Opcode::NativeStep, 1);
  CompiledFunctionCell* record = ScriptInterpreter::MakeCode(context.globals, &word, 1, 2);
  record->flags = COMPILED_HIGHEST_TRUST;
  record->name = name;
  record->parameter_count = setter ? 1 : 0;
  // The template argument fixes the direction here, so the step needs no flag at run time to tell
  // a get from a put.
  record->native_step = reinterpret_cast<uintptr_t>(setter ? &HostPropertyStep<true> : &HostPropertyStep<false>);
  ScriptCell* scope = context.runtime ? ScriptObject::MakeScopeLink(context.globals.heap, context.runtime, 0) : nullptr;
  return MakeFunction(context, record, scope);
}

const char* EngineObjectModel::HostSignature(ScriptObjectCell* function) {
  // Only cells made as host functions carry a parameter text.
  if (!function->IsHost() || function->ObjectClass() != OBJECT_CLASS_FUNCTION ||
      function->size < sizeof(HostFunctionCell)) {
    return nullptr;
  }
  // The size test has to come before this cast, since reading the field from a shorter cell would
  // run past its end. The text is returned by pointer, not copied.
  return static_cast<HostFunctionCell*>(function)->parameters;
}

// Without a notifier the event is dropped and the answer is 0.
int EngineObjectModel::NotifyHost(DomRuntime* host, int event) {
  return notifier_ != nullptr ? notifier_->Notify(host, event) : 0;
}
