/*
 * Reads, writes, deletes, tests and enumerates the properties of script objects, and builds the
 * object, function, host, scope and vector cells they live in. A plain object is served from its
 * property table and prototype chain. An object with a host goes through ResolveHostProxy,
 * PrepareHostObject and the host's AllowsAccess, and the host's entries are joined with the engine
 * table's. ObjectAccess carries the state: the caller whose origin is checked, the running
 * context, and the accessor or exception left for the interpreter. Setters are not run here; a
 * write reports them by its result. A host may suspend an access, which is then made again and
 * resumed with the pending value.
 */
#include "core/script/objects/script_object.h"

#include <charconv>
#include <cstring>

#include "core/base/status/raise.h"
#include "core/script/interpreter/property_table.h"
#include "core/script/interpreter/script_activation.h"
#include "core/script/interpreter/script_context.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_identifier.h"
#include "core/script/script_string.h"

namespace {

// Tested on an identifier's header, not on an object. A name that carries it makes GetNamed and
// PutNamed look for an accessor before the host or the own table decides.
constexpr uint32_t ACCESSOR_FLAG = CELL_OWNER_BIT_14;
// Compared with ObjectClass(). ClassName shows this class as "Object", the entry at position 10 of
// its table.
constexpr uint32_t ARGUMENTS_CLASS = 10;
// Identities that answer one another forever are a host fault.
constexpr int MAX_IDENTITY_HOPS = 64;

// Zeroes what follows the ScriptCell header and leaves the header alone, since AllocateCell has
// already put the class and kind bits there. The size must be at least that of ScriptCell, or the
// unsigned subtraction wraps.
void ClearCell(ScriptCell* cell, size_t bytes) noexcept {
  std::memset(reinterpret_cast<char*>(cell) + sizeof(ScriptCell), 0, bytes - sizeof(ScriptCell));
}

ScriptIdentifier* Name(ScriptEngineGlobals& globals, std::string_view text) {
  return globals.identifiers.FindOrIntern(text);
}

// An arguments element that stands for a parameter reads the parameter;
// without a running context there is no activation to read.
void ReadArgumentAlias(ObjectAccess& access, ScriptObjectCell* holder, uint32_t index, EngineValue* value) {
  // The caller has already copied the alias marker into *value, so the fallback to undefined is
  // what keeps the marker itself from reaching the script.
  if (access.context == nullptr || holder->ObjectClass() != ARGUMENTS_CLASS ||
      !ScriptArguments::GetIndex(*access.context, holder, index, value)) {
    value->SetUndefined();
  }
}

// True when the element was a parameter's alias and the write went to the parameter.
bool WriteArgumentAlias(ObjectAccess& access, ScriptObjectCell* object, uint32_t index, const EngineValue& value,
                        uint8_t attributes) {
  // False sends PutIndexed on to the ordinary table write.
  if (access.context == nullptr || object->ObjectClass() != ARGUMENTS_CLASS) return false;
  PropertyEntry entry;
  uint32_t position;
  // An element without the marker is an ordinary one, even in an arguments object, and is left to
  // the caller.
  if (!PropertyTable::FindIndex(object->properties, index, &entry, &position) || !entry.Value().IsAliasMarker()) {
    return false;
  }
  // A forced write passes its attributes along; a normal write to a parameter drops them.
  if (attributes & PROPERTY_FORCE) {
    ScriptArguments::SetAt(*access.context, object, index, attributes, value);
  } else {
    ScriptArguments::PutIndex(*access.context, object, index, value);
  }
  return true;
}

// A host with a caller known takes part in the access.
bool HostTakesPart(const ObjectAccess& access, const ScriptObjectCell* object) noexcept {
  // With no caller the test is false even for a host object, so reads and writes that rely on it
  // use the object's own table and do not involve the host.
  return access.caller != nullptr && ScriptObject::HostOf(object) != nullptr;
}

// A null caller counts as allowed, because there is no origin to compare.
bool Allowed(const ObjectAccess& access, HostObject* host) {
  return access.caller == nullptr || host->AllowsAccess(access.caller);
}

// Host statuses of the proxy and enumeration entries.
int32_t CheckHostStatus(int32_t status) {
  // Tested first so that running out of memory is raised as itself and not as a general host
  // failure. A status of zero or more is handed back unchanged.
  if (status == STATUS_NO_MEMORY.Value()) RaiseNoMemory();
  if (status < 0) RaiseFailure(STATUS_HOST_FAILURE);
  return status;
}

// True for an accessor with just a setter: its "get" entry is missing or undefined. Reads with
// GET_HONOUR_GETTERS step over such a holder and go on looking, so an inherited value can still be
// found behind it.
bool HolderWithoutGetter(ScriptEngineGlobals& globals, const EngineValue& value) {
  if (!ScriptObject::IsAccessorHolder(value)) return false;
  PropertyEntry entry;
  auto* holder = static_cast<ScriptObjectCell*>(value.AsCell());
  return !PropertyTable::FindName(holder->properties, Name(globals, "get"), &entry) || entry.Value().IsUndefined();
}

// The state of the run that a suspended host access must find unchanged.
class EvaluationState {
 public:
  // Taken before the host is called, since the call may run script that moves these fields.
  // Without a context nothing is recorded.
  explicit EvaluationState(ScriptContext* context) noexcept : context_(context) {
    if (context_ == nullptr) return;
    stack_top_ = context_->stack_top;
    pc_ = context_->pc;
    call_state_ = context_->call_state;
  }
  // Uses the context without a null test, so it must not be called when there was none. Suspend
  // raises before it gets here in that case.
  void Restore() const noexcept {
    context_->stack_top = stack_top_;
    context_->pc = pc_;
    context_->call_state = call_state_;
  }

 private:
  ScriptContext* context_;
  EngineValue* stack_top_ = nullptr;
  const uint32_t* pc_ = nullptr;
  uint32_t call_state_ = 0;
};

// The pending value of a suspended access to this object, taken once.
bool TakePending(ObjectAccess& access, ScriptObjectCell* object, ScriptValue* restart) {
  // The object is the key of the pending value. HostGet and HostPut pass the resolved engine
  // object both here and to Suspend, so the repeated access finds what the suspended one left. On
  // false *restart is untouched and the host is asked afresh.
  EngineValue pending;
  if (access.context == nullptr || !access.context->TakePendingHostValue(object, &pending)) return false;
  ToHostValue(access.globals, pending, restart);
  return true;
}

// Only a running context can wait for the host: without one the
// suspension is a host failure.
void Suspend(ObjectAccess& access, ScriptObjectCell* object, const EngineValue& pending, const EvaluationState& state) {
  if (access.context == nullptr) RaiseFailure(STATUS_HOST_FAILURE);
  // The run is put back first, so that the context is suspended in the state it had before the
  // host call and the same access can be made again.
  state.Restore();
  access.context->SuspendForHost(pending, object);
}

// A host's exception goes where the run loop throws it from.
void KeepHostException(ObjectAccess& access, const EngineValue& value) noexcept {
  (access.context != nullptr ? access.context->pending_exception : access.pending_exception) = value;
}

// The one-character string at an index of a String object's value.
bool StringObjectIndex(ScriptEngineGlobals& globals, ScriptObjectCell* object, uint32_t index, EngineValue* value) {
  // The wrapped string sits in the object's own table under the predefined primitive slot name. If
  // that entry is missing or not a string, the object has no character elements.
  PropertyEntry entry;
  if (!PropertyTable::FindName(object->properties, globals.Predefined(ScriptEngineGlobals::PREDEFINED_PRIMITIVE_SLOT),
                               &entry) ||
      !entry.Value().IsString()) {
    return false;
  }
  auto* string = static_cast<StringCell*>(entry.Value().AsCell());
  // For "abc", index 1 gives "b". Index 3 equals the length and gives false, so the caller's
  // search continues on the prototype.
  if (index >= string->length) return false;
  char16_t code = StringText(string)[index];
  // Characters below the limit share ready-made one-character strings; others cost a new
  // substring.
  StringCell* one = code < ScriptEngineGlobals::CHAR_STRING_LIMIT ? globals.CharString(code)
                                                                   : MakeSubstring(globals, string, index, 1);
  *value = EngineValue::Reference(TAG_STRING, one);
  return true;
}

ScriptIdentifier* DecimalName(ScriptEngineGlobals& globals, uint32_t integer, bool intern) {
  // Large enough for any uint32_t: 4294967295 has ten digits. The conversion therefore cannot run
  // out of room, and no terminator is needed because the view carries the length.
  char text[16];
  auto end = std::to_chars(text, text + sizeof text, integer).ptr;
  std::string_view view(text, static_cast<size_t>(end - text));
  // Without interning the result may be null, which means that no identifier with this text exists
  // and so no property can have it as its name. Reads and deletes rely on that and leave the
  // identifier table as it was.
  return intern ? globals.identifiers.FindOrIntern(view) : globals.identifiers.FindNarrow(view);
}

}  // namespace

// ---- The context fields ----

ObjectAccess::ObjectAccess(ScriptEngineGlobals& engine, GlobalObjectCell* global) noexcept
    : RootHolder(engine.heap), globals(engine), runtime(global) {}

// These fields outlive the call that filled them, so the heap has to treat them as roots. A value
// is marked just when it carries a reference, because a number or boolean has no cell to mark.
void ObjectAccess::MarkReferences(ScriptHeap& heap) {
  for (const EngineValue* value : {&found_accessor, &pending_exception}) {
    if (value->CarriesReference()) heap.Mark(value->AsCell());
  }
  heap.Mark(runtime);
}

// ---- Making cells ----

ScriptObjectCell* ScriptObject::Make(ScriptEngineGlobals& globals, ScriptObjectCell* prototype,
                                     uint32_t object_class) {
  auto* object = static_cast<ScriptObjectCell*>(
      globals.heap.AllocateCell(sizeof(ScriptObjectCell), ClassBits(object_class) | KindBits(OBJECT_FLAGS_PLAIN)));
  // The zeroed property table is the empty table: MakeFunction adds names to such a cell directly
  // after this step.
  ClearCell(object, sizeof(ScriptObjectCell));
  object->prototype = prototype;
  return object;
}

// `code` must not be null, since its parameter count is read. `runtime` is needed just when
// construct_code is null, to find the prototype for the new prototype object.
FunctionObjectCell* ScriptObject::MakeFunction(ScriptEngineGlobals& globals, GlobalObjectCell* runtime,
                                               ScriptObjectCell* prototype, ScriptCell* scope,
                                               CompiledFunctionCell* code, CompiledFunctionCell* construct_code) {
  auto* function = static_cast<FunctionObjectCell*>(globals.heap.AllocateCell(
      sizeof(FunctionObjectCell), ClassBits(OBJECT_CLASS_FUNCTION) | KindBits(OBJECT_FLAGS_PLAIN)));
  ClearCell(function, sizeof(FunctionObjectCell));
  function->prototype = prototype;
  function->code = code;
  function->construct_code = construct_code;
  function->scope = scope;
  // PROPERTY_ATTRIBUTES is the mask of the storable attribute bits, so passing it whole gives
  // "length" every one of them.
  PropertyTable::AddName(globals.heap, function->properties, globals.Predefined(ScriptEngineGlobals::PREDEFINED_LENGTH),
                         PROPERTY_ATTRIBUTES, EngineValue::Int32(code->parameter_count));
  // A function without separate construct code gets a new object as its "prototype", and that
  // object's "constructor" points back at the function. With construct code no "prototype" is
  // added here. The two cells refer to each other, which a marking heap can still collect.
  if (construct_code == nullptr) {
    ScriptObjectCell* made = Make(globals, static_cast<ScriptObjectCell*>(runtime->prototypes[0]), OBJECT_CLASS_OBJECT);
    PropertyTable::AddName(globals.heap, made->properties, Name(globals, "constructor"), PROPERTY_DONT_ENUM,
                           EngineValue::Reference(TAG_OBJECT, function));
    PropertyTable::AddName(globals.heap, function->properties,
                           globals.Predefined(ScriptEngineGlobals::PREDEFINED_PROTOTYPE),
                           PROPERTY_DONT_ENUM | PROPERTY_DONT_DELETE, EngineValue::Reference(TAG_OBJECT, made));
  }
  // A function whose code has no name gets no such property. The key is stored as a name, not as
  // index 65539, so an index look-up misses it, while GetOwnByDecimalName with 65539 builds the
  // same text and finds it.
  if (code->name != nullptr) {
    StringCell* name = MakeStringFromIdentifier(globals, static_cast<ScriptIdentifier*>(code->name));
    PropertyTable::AddName(globals.heap, function->properties, Name(globals, "65539"), PROPERTY_DONT_ENUM,
                           EngineValue::Reference(TAG_STRING, name));
  }
  return function;
}

HostObjectCell* ScriptObject::MakeHostObject(ScriptEngineGlobals& globals, HostObject* host,
                                             ScriptObjectCell* prototype, const char* class_name) {
  // Takes charge of the host at once, so that it is not lost if the allocation below raises. A
  // null host is accepted.
  LocalGuard<HostObject> guard(host);
  auto* cell = static_cast<HostObjectCell*>(globals.heap.AllocateCell(
      sizeof(HostObjectCell), ClassBits(OBJECT_CLASS_OBJECT) | CELL_HOST | KindBits(OBJECT_FLAGS_PLAIN)));
  ClearCell(cell, sizeof(HostObjectCell));
  cell->prototype = prototype;
  // Handed to the cell after the allocation has succeeded; from here the cell holds the host.
  cell->host = guard.Release();
  // The pointer is stored, not the text, so the characters must live as long as the cell.
  cell->class_name = class_name;
  // Comes last, so that the host is given a cell whose fields are already filled in.
  if (host != nullptr) host->AttachEngineObject(cell);
  return cell;
}

HostFunctionCell* ScriptObject::MakeHostFunction(ScriptEngineGlobals& globals, HostObject* host,
                                                 ScriptObjectCell* prototype, std::string_view name,
                                                 const char* class_name, const char* parameters) {
  // Same hand-over as in MakeHostObject: the guard holds the host until the cell exists.
  LocalGuard<HostObject> guard(host);
  auto* cell = static_cast<HostFunctionCell*>(globals.heap.AllocateCell(
      sizeof(HostFunctionCell), ClassBits(OBJECT_CLASS_FUNCTION) | CELL_HOST | KindBits(OBJECT_FLAGS_PLAIN)));
  ClearCell(cell, sizeof(HostFunctionCell));
  cell->prototype = prototype;
  cell->host = guard.Release();
  cell->class_name = class_name;
  cell->parameters = parameters;
  // The length is kept beside the pointer, with 0 for a null parameter string. The parameter text
  // itself is not copied and must outlive the cell.
  cell->parameter_length = parameters ? static_cast<uint32_t>(std::strlen(parameters)) : 0;
  if (host != nullptr) host->AttachEngineObject(cell);
  StringCell* text = MakeString8(globals, name);
  // The same key that MakeFunction uses, but here the property is added without a condition, even
  // for an empty name.
  PropertyTable::AddName(globals.heap, cell->properties, Name(globals, "65539"), PROPERTY_DONT_ENUM,
                         EngineValue::Reference(TAG_STRING, text));
  return cell;
}

// A null next makes this link the outermost one of its chain.
ScopeNodeCell* ScriptObject::MakeScopeLink(ScriptHeap& heap, ScriptCell* object, uint32_t flags) {
  return MakeScopeLinkOn(heap, nullptr, object, flags);
}

// Puts a link in front of an existing chain: `next` is the enclosing scope and is not changed, so
// several links may share it.
ScopeNodeCell* ScriptObject::MakeScopeLinkOn(ScriptHeap& heap, ScriptCell* next, ScriptCell* object, uint32_t flags) {
  // Only the two owner bits are taken from `flags`; other bits are masked off, so they cannot
  // disturb the kind bits that GetOuterScopeObject tests.
  auto* link = static_cast<ScopeNodeCell*>(heap.AllocateCell(
      sizeof(ScopeNodeCell), KindBits(CELL_KIND_SCOPE_NODE) | (flags & (CELL_OWNER_BIT | CELL_OWNER_BIT_14))));
  link->next = next;
  link->object = object;
  return link;
}

// One allocation holds the header and the values behind it: a count of 3 adds three EngineValues
// to the cell's size, and a count of 0 adds none.
ValueVectorCell* ScriptObject::MakeValueVector(ScriptHeap& heap, uint32_t count) {
  auto* vector = static_cast<ValueVectorCell*>(heap.AllocateCell(
      sizeof(ValueVectorCell) + size_t{count} * sizeof(EngineValue), KindBits(CELL_KIND_VALUE_VECTOR)));
  vector->link = nullptr;
  vector->count = count;
  // Points into the same cell, so the values have no lifetime of their own.
  vector->values = vector->InlineValues();
  // The slots are raw memory until this loop has run. Undefined is the value a script sees in a
  // slot nobody has written.
  for (uint32_t i = 0; i < count; ++i) vector->values[i] = EngineValue::Undefined();
  return vector;
}

// Walks to the end of the scope chain and keeps the object of the last scope node seen. For
// link(A), vector, link(B) the answer is B; a chain without scope nodes gives null.
ScriptObjectCell* ScriptObject::GetOuterScopeObject(const FunctionObjectCell* function) noexcept {
  ScriptObjectCell* outer = nullptr;
  for (const ScriptCell* node = function->scope; node != nullptr;) {
    if (node->Kind() == CELL_KIND_SCOPE_NODE) {
      const auto* link = static_cast<const ScopeNodeCell*>(node);
      outer = static_cast<ScriptObjectCell*>(link->object);
      node = link->next;
    } else {
      // Whatever is not a scope node is taken to be a value vector, so a chain may hold just these
      // two kinds. A vector has no scope object and is passed by.
      node = static_cast<const ValueVectorCell*>(node)->link;
    }
  }
  return outer;
}

// A host's own class name wins over the table. Otherwise the class number picks the entry, so 2
// gives "Array", and a number of 12 or more falls back to "Object".
const char* ScriptObject::ClassName(const ScriptObjectCell* object) noexcept {
  static constexpr const char* NAMES[12] = {"Object", "Boolean", "Array", "Date",  "Function", "String",
                                            "Number", "RegExp",  "Error", "Math",  "Object",   "Object"};
  if (object->IsHost() && static_cast<const HostObjectCell*>(object)->class_name != nullptr) {
    return static_cast<const HostObjectCell*>(object)->class_name;
  }
  uint32_t object_class = object->ObjectClass();
  return NAMES[object_class < 12 ? object_class : 0];
}

// ---- Reads ----

int ScriptObject::GetNamed(ObjectAccess& access, ScriptObjectCell* object, ScriptIdentifier* name,
                           EngineValue* value, ScriptObjectCell* this_object, uint32_t flags) {
  // A script function's "arguments" is its newest activation's arguments object.
  if (access.context != nullptr && object->ObjectClass() == OBJECT_CLASS_FUNCTION && !object->IsHost() &&
      name->Text() == u"arguments") {  // one text per interned name: no look-up needed
    // Runs ahead of the look-ups below, so that they see the state it leaves.
    ScriptActivation::MaterializeArguments(*access.context, static_cast<FunctionObjectCell*>(object));
  }
  // Set when both sides have a say: the engine's chain is searched for an accessor first, and if
  // there is none the host still answers.
  bool ask_host_after = false;
  if (HostTakesPart(access, object)) {
    // Names without the accessor flag go straight to the host, and so does a read made from within
    // an accessor call, whatever the flag says.
    if (!(name->header & ACCESSOR_FLAG) || access.accessor_call) {
      return HostGet(access, object, {name, 0}, value, this_object, flags);
    }
    // A name some page made an accessor: the origin check still comes first.
    HostObject* host = HostOf(object);
    PrepareHostObject(host);
    if (!host->AllowsAccess(access.caller)) RaiseFailure(STATUS_SCRIPT_READ_REFUSED);
    ask_host_after = true;
  }
  int result = OBJECT_NOT_FOUND;
  for (ScriptObjectCell* at = object; at != nullptr;) {
    // A host object further up the chain takes over the rest of the read, with its own origin
    // check and its own prototypes, so the loop ends here whatever the answer is.
    if (at != object && HostTakesPart(access, at)) {
      result = GetNamed(access, at, name, value, this_object, flags);
      break;
    }
    PropertyEntry entry;
    // With GET_HONOUR_GETTERS a holder that has no getter does not count as found, and the walk
    // moves on to the prototype.
    if (PropertyTable::FindName(at->properties, name, &entry) &&
        !((flags & GET_HONOUR_GETTERS) && HolderWithoutGetter(access.globals, entry.Value()))) {
      *value = entry.Value();
      result = OBJECT_FOUND;
      break;
    }
    at = at->prototype;
  }
  if (result == OBJECT_NOT_FOUND) value->SetUndefined();
  if (!ask_host_after || result == OBJECT_SUSPENDED) return result;
  if (result == OBJECT_FOUND) {
    // An accessor ends the read here, and the caller gets the holder rather than the getter's
    // result. A plain value does not: it is overwritten by the host's answer below.
    access.found_accessor = *value;
    if (IsAccessorHolder(*value)) return OBJECT_FOUND;
  }
  // The extra flag makes HostGet pass over the engine object's own entry, which the walk above has
  // already considered.
  return HostGet(access, object, {name, 0}, value, this_object, flags | GET_ASK_HOST_FIRST);
}

int ScriptObject::GetIndexed(ObjectAccess& access, ScriptObjectCell* object, uint32_t index, EngineValue* value,
                             ScriptObjectCell* this_object) {
  for (ScriptObjectCell* at = object; at != nullptr; at = at->prototype) {
    // The first object with a host, the starting one included, ends this walk. HostGet itself
    // continues with that host object's prototype if the host lacks the index.
    if (HostTakesPart(access, at)) return HostGet(access, at, {nullptr, index}, value, this_object, 0);
    PropertyEntry entry;
    uint32_t position;
    // A dense array's element is found inline; anything else searches.
    if (PropertyTable::FindDenseIndex(at->properties, index, &entry) ||
        PropertyTable::FindIndex(at->properties, index, &entry, &position)) {
      *value = entry.Value();
      // The parameter is looked up on the object that holds the marker, which may be a prototype
      // of the one that was read.
      if (value->IsAliasMarker()) ReadArgumentAlias(access, at, index, value);
      return OBJECT_FOUND;
    }
    // The table comes first, so a stored entry wins over the string's character at that index. For
    // an index past the end the walk goes on to the prototype.
    if (at->ObjectClass() == OBJECT_CLASS_STRING && StringObjectIndex(access.globals, at, index, value)) {
      return OBJECT_FOUND;
    }
  }
  // A miss still writes the output, so the caller never sees a stale value.
  value->SetUndefined();
  return OBJECT_NOT_FOUND;
}

// The object's own table is read directly, without asking its host or checking the origin; both
// come into play from the prototype onwards, through GetNamed.
int ScriptObject::GetNamedFromOwn(ObjectAccess& access, ScriptObjectCell* object, ScriptIdentifier* name,
                                  EngineValue* value, ScriptObjectCell* this_object) {
  if (GetOwnNamed(object, name, value) == OBJECT_FOUND) return OBJECT_FOUND;
  // *value is already undefined here, set by the failed own look-up.
  if (object->prototype == nullptr) return OBJECT_NOT_FOUND;
  return GetNamed(access, object->prototype, name, value, this_object, 0);
}

// Looks in this one table: no prototype, no host, no origin check. An accessor is returned as its
// holder and not called, so the caller has to test for it.
int ScriptObject::GetOwnNamed(ScriptObjectCell* object, ScriptIdentifier* name, EngineValue* value) noexcept {
  PropertyEntry entry;
  if (!PropertyTable::FindName(object->properties, name, &entry)) {
    value->SetUndefined();
    return OBJECT_NOT_FOUND;
  }
  *value = entry.Value();
  return OBJECT_FOUND;
}

// The counterpart for an index. It returns the entry as stored, so an arguments element can come
// back as its alias marker.
int ScriptObject::GetOwnIndexed(ScriptObjectCell* object, uint32_t index, EngineValue* value) noexcept {
  PropertyEntry entry;
  uint32_t position;
  if (!PropertyTable::FindIndex(object->properties, index, &entry, &position)) {
    value->SetUndefined();
    return OBJECT_NOT_FOUND;
  }
  *value = entry.Value();
  return OBJECT_FOUND;
}

// Reads the property whose name is the decimal text: 7 looks for the name "7", not for element 7.
int ScriptObject::GetOwnByDecimalName(ScriptEngineGlobals& globals, ScriptObjectCell* object, uint32_t integer,
                                      EngineValue* value) {
  ScriptIdentifier* name = DecimalName(globals, integer, false);
  if (name == nullptr) {
    value->SetUndefined();
    return OBJECT_NOT_FOUND;
  }
  return GetOwnNamed(object, name, value);
}

// ---- Writes ----

int ScriptObject::PutOwnNamed(ScriptHeap& heap, ScriptObjectCell* object, ScriptIdentifier* name,
                              const EngineValue& value, uint8_t attributes) {
  PropertyEntry entry;
  if (!PropertyTable::FindName(object->properties, name, &entry)) {
    // Only bits within PROPERTY_ATTRIBUTES are stored with the entry; the parameter can also carry
    // bits, such as PROPERTY_FORCE, that steer the write.
    PropertyTable::AddName(heap, object->properties, name, attributes & PROPERTY_ATTRIBUTES, value);
    return OBJECT_PUT_DONE;
  }
  // Nothing has been written at this point. The accessor stays in place and the caller has to run
  // its setter with the value.
  if (IsAccessorHolder(entry.Value())) return OBJECT_PUT_CALL_SETTER;
  OverwriteEntry(entry, value, attributes);
  return OBJECT_PUT_DONE;
}

int ScriptObject::PutOwnIndexed(ScriptHeap& heap, ScriptObjectCell* object, uint32_t index, const EngineValue& value,
                                uint8_t attributes) {
  PropertyEntry entry;
  uint32_t position;
  if (!PropertyTable::FindIndex(object->properties, index, &entry, &position)) {
    // `position` comes from the failed search and is where the index belongs, so the table must
    // not change between the two calls.
    PropertyTable::InsertIndex(heap, object->properties, position, index, attributes & PROPERTY_ATTRIBUTES, value);
    return OBJECT_PUT_DONE;
  }
  if (IsAccessorHolder(entry.Value())) return OBJECT_PUT_CALL_SETTER;
  OverwriteEntry(entry, value, attributes);
  return OBJECT_PUT_DONE;
}

int ScriptObject::PutNamed(ObjectAccess& access, ScriptObjectCell* object, ScriptIdentifier* name,
                           const EngineValue& value, ScriptObjectCell* this_object, uint8_t attributes) {
  // Cleared first because the test near the end takes a holder found here as belonging to this
  // write; one left from an earlier access would be mistaken for it.
  access.found_accessor.SetUndefined();
  if ((name->header & ACCESSOR_FLAG) && !access.accessor_call) {
    if (HostTakesPart(access, object)) {
      // The origin is checked before the search, so a refused caller learns nothing about
      // accessors.
      HostObject* host = HostOf(object);
      PrepareHostObject(host);
      if (!host->AllowsAccess(access.caller)) RaiseFailure(STATUS_SCRIPT_WRITE_REFUSED);
    }
    EngineValue found;
    // Searches the whole chain, because an inherited setter must catch the write. If a prototype
    // has a setter for x, writing x on the child returns OBJECT_PUT_CALL_SETTER and adds no own
    // property.
    if (GetNamed(access, object, name, &found, this_object, 0) == OBJECT_FOUND && IsAccessorHolder(found)) {
      access.found_accessor = found;
      return OBJECT_PUT_CALL_SETTER;
    }
  }
  int result;
  // Engine arrays have their own write by name, since in JavaScript a write to "length" also
  // affects the elements.
  if (object->ObjectClass() == OBJECT_CLASS_ARRAY && !object->IsHost()) {
    result = ScriptArray::PutName(access.globals, static_cast<ArrayObjectCell*>(object), name, value, attributes);
  } else if (HostTakesPart(access, object)) {
    result = HostPutNamed(access, object, name, value, this_object, attributes, 0);
  } else {
    result = PutOwnNamed(access.globals.heap, object, name, value, attributes);
  }
  // The setter was met in the own table and not by the search above, for example when the name
  // lacks the flag. The holder is then fetched from the resolved object, where the write met it.
  if (result == OBJECT_PUT_CALL_SETTER && !IsAccessorHolder(access.found_accessor)) {
    GetOwnNamed(ResolveIfHost(object), name, &access.found_accessor);
  }
  return result;
}

int ScriptObject::PutIndexed(ObjectAccess& access, ScriptObjectCell* object, uint32_t index, const EngineValue& value,
                             ScriptObjectCell* this_object, uint8_t attributes) {
  access.found_accessor.SetUndefined();
  // An index has no identifier that could carry ACCESSOR_FLAG, so a bit of the runtime's flags
  // decides whether the chain is searched for an index accessor. Without a runtime, or within an
  // accessor call, the search is left out.
  if (access.runtime != nullptr && (access.runtime->flags & 1) && !access.accessor_call) {
    EngineValue found;
    if (GetIndexed(access, object, index, &found, this_object) == OBJECT_FOUND && IsAccessorHolder(found)) {
      access.found_accessor = found;
      return OBJECT_PUT_CALL_SETTER;
    }
  }
  int result;
  if (object->ObjectClass() == OBJECT_CLASS_ARRAY && !object->IsHost()) {
    EngineValue current;
    // Tested here because the array write below gives this function no result to go by, and
    // without the test the accessor holder would be treated as an ordinary element.
    if (GetOwnIndexed(object, index, &current) == OBJECT_FOUND && IsAccessorHolder(current)) {
      result = OBJECT_PUT_CALL_SETTER;
    } else {
      ScriptArray::PutIndex(access.globals, static_cast<ArrayObjectCell*>(object), index, value, attributes);
      result = OBJECT_PUT_DONE;
    }
  } else if (HostTakesPart(access, object)) {
    // Comes before the arguments test, so a host object with a known caller is answered by its
    // host alone.
    result = HostPutIndexed(access, object, index, value, this_object, attributes, 0);
  } else if (WriteArgumentAlias(access, object, index, value, attributes)) {
    result = OBJECT_PUT_DONE;
  } else {
    // The last resort covers plain objects, host objects without a caller, and arguments elements
    // that are not aliases.
    result = PutOwnIndexed(access.globals.heap, object, index, value, attributes);
  }
  if (result == OBJECT_PUT_CALL_SETTER && !IsAccessorHolder(access.found_accessor)) {
    GetOwnIndexed(ResolveIfHost(object), index, &access.found_accessor);
  }
  return result;
}

// Writes to the object's own table, interning the name if it is new. The result still has to be
// looked at, since an existing accessor gives OBJECT_PUT_CALL_SETTER and leaves the value
// unwritten.
int ScriptObject::PutByCName(ScriptEngineGlobals& globals, ScriptObjectCell* object, std::string_view name,
                             const EngineValue& value, uint8_t attributes) {
  return PutOwnNamed(globals.heap, object, Name(globals, name), value, attributes);
}

// Interns the decimal text, unlike the matching read and delete, because the property needs a name
// that exists. It is stored hidden from enumeration.
int ScriptObject::PutByDecimalName(ScriptEngineGlobals& globals, ScriptObjectCell* object, uint32_t integer,
                                   const EngineValue& value) {
  return PutOwnNamed(globals.heap, object, DecimalName(globals, integer, true), value, PROPERTY_DONT_ENUM);
}

// ---- Deletes ----

int ScriptObject::DeleteOwnNamed(ScriptObjectCell* object, ScriptIdentifier* name, bool force) noexcept {
  PropertyEntry entry;
  // A missing property counts as deleted and gives 1, as the delete operator has it in JavaScript;
  // 0 means the entry is there and may not be removed.
  if (!PropertyTable::FindName(object->properties, name, &entry)) return 1;
  // `force` overrides just this attribute.
  if ((entry.Attributes() & PROPERTY_DONT_DELETE) && !force) return 0;
  PropertyTable::RemoveEntry(object->properties, entry);
  return 1;
}

int ScriptObject::DeleteOwnIndexed(ScriptObjectCell* object, uint32_t index, bool force) noexcept {
  PropertyEntry entry;
  uint32_t position;
  if (!PropertyTable::FindIndex(object->properties, index, &entry, &position)) return 1;
  if ((entry.Attributes() & PROPERTY_DONT_DELETE) && !force) return 0;
  // The position is good only until the table changes, so it is used directly after the search.
  PropertyTable::RemoveIndexAt(object->properties, position);
  return 1;
}

// Forced, so PROPERTY_DONT_DELETE does not stop it. A text that was never interned cannot name a
// property and gives 1 without looking at the object.
int ScriptObject::DeleteByDecimalName(ScriptEngineGlobals& globals, ScriptObjectCell* object, uint32_t integer) {
  ScriptIdentifier* name = DecimalName(globals, integer, false);
  return name == nullptr ? 1 : DeleteOwnNamed(object, name, true);
}

namespace {

// The host part of a delete: the resolved object and its host, the origin
// check, and the host's answer for a key the engine object lacks.
template <class OwnDelete, class HostDelete>
int DeleteThroughHost(ObjectAccess& access, ScriptObjectCell* object, bool own, OwnDelete own_delete,
                      HostDelete host_delete) {
  ScriptObjectCell* engine = ScriptObject::ResolveHostProxy(object);
  HostObject* host = ScriptObject::HostOf(engine);
  // A proxy may resolve to an object that has no host. The proxy's host then still does the origin
  // check and answers for missing keys.
  if (host == nullptr) host = ScriptObject::HostOf(object);
  if (host == nullptr) return own_delete(engine);
  if (access.caller != nullptr) {
    // Checked before either delete, so a refused caller cannot tell whether the key exists.
    PrepareHostObject(host);
    if (!host->AllowsAccess(access.caller)) RaiseFailure(STATUS_SCRIPT_DELETE_REFUSED);
  }
  // For a key the engine table lacks, the host's answer decides: non-zero gives 1 and zero gives
  // 0. Without a caller the host is not asked and the result is 0, whereas a plain object gives 1
  // for a missing key.
  if (!own) return access.caller != nullptr && host_delete(host) != 0 ? 1 : 0;
  // A key held by the engine object is removed there, and the host's delete entry is not called.
  return own_delete(engine);
}

}  // namespace

int ScriptObject::DeleteNamed(ObjectAccess& access, ScriptObjectCell* object, ScriptIdentifier* name, bool force) {
  if (HostOf(object) == nullptr) return DeleteOwnNamed(object, name, force);
  // Resolved before the look-up, because `own` has to describe the object behind the proxy, the
  // one DeleteThroughHost will delete from.
  ScriptObjectCell* engine = ResolveHostProxy(object);
  PropertyEntry entry;
  bool own = PropertyTable::FindName(engine->properties, name, &entry);
  return DeleteThroughHost(
      access, object, own, [&](ScriptObjectCell* at) { return DeleteOwnNamed(at, name, force); },
      [&](HostObject* host) {
        // The text must live until the host call returns, since the host is given a pointer to its
        // characters.
        TempUniText text(name->Text());
        return host->DeleteName(text.Chars(), access.caller);
      });
}

int ScriptObject::DeleteIndexed(ObjectAccess& access, ScriptObjectCell* object, uint32_t index, bool force) {
  if (HostOf(object) == nullptr) return DeleteOwnIndexed(object, index, force);
  ScriptObjectCell* engine = ResolveHostProxy(object);
  PropertyEntry entry;
  uint32_t position;
  // The position found here is not passed on; DeleteOwnIndexed searches again, after the host has
  // been prepared and asked.
  bool own = PropertyTable::FindIndex(engine->properties, index, &entry, &position);
  return DeleteThroughHost(
      access, object, own, [&](ScriptObjectCell* at) { return DeleteOwnIndexed(at, index, force); },
      [&](HostObject* host) { return host->DeleteIndex(index, access.caller); });
}

// ---- Tests ----

bool ScriptObject::HasOwnNamed(ScriptObjectCell* object, ScriptIdentifier* name, bool enumerable_only) noexcept {
  PropertyEntry entry;
  // With enumerable_only a property marked PROPERTY_DONT_ENUM is reported as missing. Prototypes
  // and hosts are not consulted.
  return PropertyTable::FindName(object->properties, name, &entry) &&
         !(enumerable_only && (entry.Attributes() & PROPERTY_DONT_ENUM));
}

bool ScriptObject::HasOwnIndexed(ScriptObjectCell* object, uint32_t index, bool enumerable_only) noexcept {
  PropertyEntry entry;
  uint32_t position;
  return PropertyTable::FindIndex(object->properties, index, &entry, &position) &&
         !(enumerable_only && (entry.Attributes() & PROPERTY_DONT_ENUM));
}

namespace {

// The walk of HasNamed and HasIndexed. `find_own` looks in an engine
// object's table; `host_has` asks a host. Another origin's object answers
// not found: its properties' existence is not told.
template <class FindOwn, class HostHas>
bool HasOnChain(ObjectAccess& access, ScriptObjectCell* object, EngineValue* slot, FindOwn find_own,
                HostHas host_has) {
  for (ScriptObjectCell* at = object; at != nullptr; at = at->prototype) {
    // Taken before the object is resolved, so the origin check is made against the host of the
    // object actually reached on the chain. Without a caller hosts are left out and the tables
    // alone decide.
    HostObject* host = access.caller != nullptr ? ScriptObject::HostOf(at) : nullptr;
    if (host != nullptr) {
      PrepareHostObject(host);
      if (!host->AllowsAccess(access.caller)) return false;
    }
    // `at` itself is replaced, so the loop continues with the prototype of the resolved object and
    // not that of the proxy.
    at = ScriptObject::ResolveIfHost(at);
    if (find_own(at, slot)) return true;
    if (host != nullptr && host_has(host, at)) {
      // The host was asked for existence and gave no value, so a found host property leaves
      // undefined in the slot. The slot alone cannot tell such a property from one that holds
      // undefined.
      if (slot) slot->SetUndefined();
      return true;
    }
  }
  return false;
}

}  // namespace

bool ScriptObject::HasNamed(ObjectAccess& access, ScriptObjectCell* object, ScriptIdentifier* name,
                            ScriptObjectCell* this_object, EngineValue* slot) {
  return HasOnChain(
      access, object, slot,
      [&](ScriptObjectCell* at, EngineValue* out) {
        PropertyEntry entry;
        if (!PropertyTable::FindName(at->properties, name, &entry)) return false;
        // The stored value is copied as it is: for an accessor that is the holder, and no getter
        // runs.
        if (out) *out = entry.Value();
        return true;
      },
      [&](HostObject* host, ScriptObjectCell*) {
        TempUniText text(name->Text());
        // The null record asks whether the name exists without fetching its value. Any answer
        // other than GET_FOUND, errors and suspension included, counts as not having it.
        return host->GetName(text.Chars(), nullptr, this_object, access.caller) == GET_FOUND;
      });
}

bool ScriptObject::HasIndexed(ObjectAccess& access, ScriptObjectCell* object, uint32_t index,
                              ScriptObjectCell* this_object, EngineValue* slot) {
  return HasOnChain(
      access, object, slot,
      [&](ScriptObjectCell* at, EngineValue* out) {
        EngineValue value;
        PropertyEntry entry;
        uint32_t position;
        if (PropertyTable::FindIndex(at->properties, index, &entry, &position)) {
          value = entry.Value();
        } else if (at->ObjectClass() != OBJECT_CLASS_STRING || !StringObjectIndex(access.globals, at, index, &value)) {
          return false;
        }
        if (out) *out = value;
        return true;
      },
      [&](HostObject* host, ScriptObjectCell*) {
        return host->GetIndex(index, nullptr, this_object, access.caller) == GET_FOUND;
      });
}

// Answers 0 for an instance, 1 for none, and 2 when the right-hand side is no function or its
// "prototype" is not an object, which the caller must treat apart from a plain no.
int ScriptObject::InstanceOf(ObjectAccess& access, ScriptObjectCell* function, const EngineValue& value) {
  if (function == nullptr || function->ObjectClass() != OBJECT_CLASS_FUNCTION) return 2;
  // A primitive is not an instance of anything, so "prototype" is not read for it.
  if (!value.IsObject()) return 1;
  EngineValue prototype;
  if (GetNamed(access, function, access.globals.Predefined(ScriptEngineGlobals::PREDEFINED_PROTOTYPE), &prototype,
               function, 0) != OBJECT_FOUND ||
      !prototype.IsObject()) {
    return 2;
  }
  // Both sides are resolved, here and at each step below, because cells are compared by address
  // and a proxy's address differs from that of the object it stands for.
  ScriptObjectCell* target = ResolveIfHost(static_cast<ScriptObjectCell*>(prototype.AsCell()));
  ScriptObjectCell* at = ResolveIfHost(static_cast<ScriptObjectCell*>(value.AsCell()));
  // Starts at the value's prototype, not at the value. An object made by F has F.prototype as its
  // first step and gives 0, while F.prototype itself is not matched against itself.
  for (at = at->prototype; at != nullptr; at = at->prototype) {
    at = ResolveIfHost(at);
    if (at == target) return 0;
  }
  return 1;
}

// ---- Enumeration ----

namespace {

// The host object whose entries follow the engine object's, or null when
// no caller is known or the origin check fails (*refused then).
HostObject* EnumeratingHost(ObjectAccess& access, ScriptObjectCell* object, bool* refused) {
  *refused = false;
  HostObject* host = ScriptObject::HostOf(object);
  if (host == nullptr || access.caller == nullptr) return nullptr;
  PrepareHostObject(host);
  // `refused` is separate from the null result because the two are handled differently: after a
  // refusal the object appears to have no entries, while with just no host to ask the engine's
  // entries are still listed.
  if (!host->AllowsAccess(access.caller)) {
    *refused = true;
    return nullptr;
  }
  return host;
}

// Counts and positions run alike by name and by index: the engine object's
// entries first, then the host's.
uint32_t CountOwn(ObjectAccess& access, ScriptObjectCell* object, bool names) {
  bool refused;
  HostObject* host = EnumeratingHost(access, object, &refused);
  if (refused) return 0;
  PropertyCounts counts = PropertyTable::Count(ScriptObject::ResolveIfHost(object)->properties);
  uint32_t count = names ? counts.names : counts.indexes;
  if (host != nullptr) {
    // Starts at zero, so a host that reports success without setting it adds nothing.
    uint32_t host_count = 0;
    CheckHostStatus(names ? host->CountNames(&host_count, access.caller)
                          : host->CountIndexes(&host_count, access.caller));
    // With 3 engine entries and 2 of the host's the count is 5; KeyAt then serves positions 0 to 2
    // from the table and turns 3 and 4 into the host's 0 and 1.
    count += host_count;
  }
  return count;
}

bool KeyAt(ObjectAccess& access, ScriptObjectCell* object, uint32_t position, bool names, PropertyKey* key,
           uint8_t* attributes, EngineValue* value) {
  bool refused;
  HostObject* host = EnumeratingHost(access, object, &refused);
  if (refused) return false;
  ScriptObjectCell* engine = ScriptObject::ResolveIfHost(object);
  PropertyCounts counts = PropertyTable::Count(engine->properties);
  // Counted anew on each call, so a property added or deleted during an enumeration moves the
  // border between the engine's and the host's positions.
  uint32_t own = names ? counts.names : counts.indexes;
  if (position < own) {
    // An arguments element that follows a parameter gives the parameter's
    // value, never the alias marker it holds.
    if (!names && value != nullptr && engine->ObjectClass() == ARGUMENTS_CLASS && access.context != nullptr) {
      // Goes through the context, because the parameter's current value lives in the activation
      // and not in the arguments object.
      if (!ScriptArguments::IndexAt(*access.context, engine, position, &key->index, attributes, value)) return false;
      *attributes = static_cast<uint8_t>(*attributes | ATTRIBUTE_ENGINE_ENTRY);
      return true;
    }
    PropertyEntry entry;
    if (!(names ? PropertyTable::NameAt(engine->properties, position, &entry)
                : PropertyTable::IndexAt(engine->properties, position, &entry))) {
      return false;
    }
    if (names) {
      key->name = static_cast<ScriptIdentifier*>(entry.block->NameAt(entry.position));
    } else {
      key->index = static_cast<uint32_t>(entry.Key());
    }
    *attributes = static_cast<uint8_t>(entry.Attributes() | ATTRIBUTE_ENGINE_ENTRY);
    if (value) {
      *value = entry.Value();
      // Reached for an alias when no context is running: there is no parameter to read, and the
      // marker must not get out.
      if (value->IsAliasMarker()) value->SetUndefined();
    }
    return true;
  }
  // Positions past the engine's entries belong to the host, and without one the enumeration ends.
  if (host == nullptr) return false;
  if (names) {
    const char16_t* text = nullptr;
    CheckHostStatus(host->NameAt(position - own, &text, access.caller));
    // A success status with no text means that the host has no name at this position.
    if (text == nullptr) return false;
    // Interned, because property look-ups work on identifiers and not on text.
    key->name = access.globals.identifiers.FindOrIntern(std::u16string_view(text));
  } else {
    CheckHostStatus(host->IndexAt(position - own, &key->index, access.caller));
  }
  *attributes = 0;
  // The host was the source of this key, so it is asked before the engine table. The result code
  // is not used: for a key that turns out to be missing, HostGet has set the value to undefined.
  if (value) HostGet(access, object, *key, value, object, GET_ASK_HOST_FIRST);
  return true;
}

}  // namespace

uint32_t ScriptObject::CountOwnNames(ObjectAccess& access, ScriptObjectCell* object) {
  return CountOwn(access, object, true);
}

uint32_t ScriptObject::CountOwnIndexes(ObjectAccess& access, ScriptObjectCell* object) {
  return CountOwn(access, object, false);
}

bool ScriptObject::GetNameAt(ObjectAccess& access, ScriptObjectCell* object, uint32_t position,
                             ScriptIdentifier** name, uint8_t* attributes, EngineValue* value) {
  // On false *name is left as it was; it is written just after a key has been found.
  PropertyKey key;
  if (!KeyAt(access, object, position, true, &key, attributes, value)) return false;
  *name = key.name;
  return true;
}

bool ScriptObject::GetIndexAt(ObjectAccess& access, ScriptObjectCell* object, uint32_t position, uint32_t* index,
                              uint8_t* attributes, EngineValue* value) {
  PropertyKey key;
  if (!KeyAt(access, object, position, false, &key, attributes, value)) return false;
  *index = key.index;
  return true;
}

bool ScriptObject::SetAtPosition(ObjectAccess&, ScriptObjectCell* object, uint32_t position, ScriptIdentifier* name,
                                 uint8_t attributes, const EngineValue& value) {
  // `name` merely chooses between the name table and the index table; it is not compared with the
  // entry at the position. The position counts engine entries alone, so one that KeyAt would pass
  // to the host gives false here.
  ScriptObjectCell* engine = ResolveIfHost(object);
  PropertyEntry entry;
  bool found = name != nullptr ? PropertyTable::NameAt(engine->properties, position, &entry)
                               : PropertyTable::IndexAt(engine->properties, position, &entry);
  if (!found) return false;
  // Replaces the attribute bits and keeps the entry's other flag bits. The value is written
  // directly, without looking for an accessor or checking an origin.
  entry.Flags() = static_cast<uint8_t>((entry.Flags() & ~PROPERTY_ATTRIBUTES) | (attributes & PROPERTY_ATTRIBUTES));
  entry.Value() = value;
  return true;
}

// ---- Host objects ----

ScriptObjectCell* ScriptObject::ResolveHostProxy(ScriptObjectCell* object) {
  // Follows each host's identity until it reaches an object without a host, or a host that names
  // no identity or the object itself.
  for (int hop = 0; HostOf(object) != nullptr; ++hop) {
    // Counting from 0, up to 64 hosts are asked. If the object then reached still has a host, the
    // chain is taken to be endless and the access fails.
    if (hop == MAX_IDENTITY_HOPS) RaiseFailure(STATUS_HOST_FAILURE);
    HostObject* host = HostOf(object);
    // A host has to be prepared before it is asked for anything, its identity included.
    PrepareHostObject(host);
    ScriptObjectCell* identity = nullptr;
    CheckHostStatus(host->GetIdentity(&identity));
    if (identity == nullptr || identity == object) break;
    object = identity;
  }
  return object;
}

void PrepareHostObject(HostObject* host) {
  uintptr_t word = host->RuntimeWord();
  // Bit 0 of the word says that initialisation has been started. A host without a runtime is left
  // as it is, and a later access tries again.
  if ((word & 1) || host->Runtime() == nullptr) return;
  // Set before Initialise runs, so that an access to the same host from within it returns at the
  // test above and does not start it a second time.
  host->SetRuntimeWord(word | 1);
  Status status = RecoveryFrame::Run([&] { return host->Initialise(host->Runtime(), word | 1); });
  // The status of the inner run is raised again out here: memory exhaustion keeps its identity,
  // and any other failure becomes a host failure.
  if (status == STATUS_NO_MEMORY) RaiseNoMemory();
  if (status.Value() < 0) RaiseFailure(STATUS_HOST_FAILURE);
}

bool HostQuery(const ScriptObjectCell* object) {
  HostObject* host = ScriptObject::HostOf(object);
  return host != nullptr && host->ReportsAsObject();
}

void ToHostValue(ScriptEngineGlobals& globals, const EngineValue& value, ScriptValue* out) {
  *out = ScriptValue();
  switch (value.Tag()) {
    case TAG_UNDEFINED:
    // An internal cell is not a script value, so the host gets undefined for it.
    case TAG_CELL:
      break;
    case TAG_NULL:
      out->type = ScriptValue::NULL_VALUE;
      break;
    case TAG_BOOLEAN:
      out->type = ScriptValue::BOOLEAN;
      out->boolean = value.AsBoolean() ? 1 : 0;
      break;
    case TAG_STRING:
      out->type = ScriptValue::STRING;
      // The record holds a bare character pointer without a length, so the text has to be in
      // terminated form.
      out->string = TerminatedChars(globals.heap, static_cast<StringCell*>(value.AsCell()));
      break;
    case TAG_OBJECT:
      out->type = ScriptValue::OBJECT;
      out->object = static_cast<ScriptObjectCell*>(value.AsCell());
      break;
    // The tags left over are the number forms, integers included, and the host gets them alike
    // through AsNumber.
    default:
      out->type = ScriptValue::NUMBER;
      out->number = value.AsNumber();
      break;
  }
}

EngineValue FromHostValue(ScriptEngineGlobals& globals, const ScriptValue& value) {
  switch (value.type) {
    case ScriptValue::NULL_VALUE:
      return EngineValue::Null();
    case ScriptValue::BOOLEAN:
      return EngineValue::Boolean(value.boolean != 0);
    case ScriptValue::NUMBER:
      return EngineValue::Number(value.number);
    case ScriptValue::STRING:
      return EngineValue::Reference(
          TAG_STRING, value.string ? MakeString(globals, std::u16string_view(value.string)) : globals.CommonString(0));
    case ScriptValue::OBJECT:
      // An object record without an object becomes null, so no reference value with a null cell is
      // created.
      return value.object ? EngineValue::Reference(TAG_OBJECT, value.object) : EngineValue::Null();
    default:
      return EngineValue::Undefined();
  }
}

int HostGet(ObjectAccess& access, ScriptObjectCell* object, const PropertyKey& key, EngineValue* value,
            ScriptObjectCell* this_object, uint32_t flags) {
  ScriptObjectCell* engine = ScriptObject::ResolveHostProxy(object);
  HostObject* host = ScriptObject::HostOf(engine);
  // The object behind the proxy may have no host of its own; the proxy's host then answers for it.
  if (host == nullptr) host = ScriptObject::HostOf(object);
  // Neither object has a host, so this is an ordinary read on the resolved object.
  if (host == nullptr) {
    return key.name ? ScriptObject::GetNamed(access, engine, key.name, value, this_object, flags)
                    : ScriptObject::GetIndexed(access, engine, key.index, value, this_object);
  }
  PrepareHostObject(host);
  // Remembered, not raised. The host is still asked and is told the caller, so it can answer or
  // refuse by itself. Values that come from the engine's own tables are refused below when this is
  // false.
  bool allowed = Allowed(access, host);
  if (!(flags & GET_ASK_HOST_FIRST)) {
    PropertyEntry entry;
    uint32_t position;
    bool own = key.name ? PropertyTable::FindName(engine->properties, key.name, &entry)
                        : PropertyTable::FindIndex(engine->properties, key.index, &entry, &position);
    // An own entry wins over the host and ends the read without calling it, except for a
    // setter-only holder under GET_HONOUR_GETTERS.
    if (own && !((flags & GET_HONOUR_GETTERS) && HolderWithoutGetter(access.globals, entry.Value()))) {
      if (!allowed) RaiseFailure(STATUS_SCRIPT_READ_REFUSED);
      *value = entry.Value();
      return OBJECT_FOUND;
    }
  }
  // Recorded before the first host call, because Suspend needs the run as it stood at this point.
  EvaluationState state(access.context);
  ScriptValue record;
  ScriptValue restart;
  // True when this read was suspended earlier and is being made again; the host's resume entry
  // then gets the pending value.
  bool resumed = TakePending(access, engine, &restart);
  int32_t answer;
  if (key.name) {
    TempUniText text(key.name->Text());
    answer = resumed ? host->ResumeGetName(text.Chars(), &record, this_object, access.caller, restart)
                     : host->GetName(text.Chars(), &record, this_object, access.caller);
  } else {
    answer = resumed ? host->ResumeGetIndex(key.index, &record, this_object, access.caller, restart)
                     : host->GetIndex(key.index, &record, this_object, access.caller);
  }
  switch (answer) {
    case GET_ABSENT: {
      ScriptObjectCell* prototype = engine->prototype;
      if (prototype == nullptr) {
        value->SetUndefined();
        return OBJECT_NOT_FOUND;
      }
      // A prototype with a host does its own origin check, so the result for this object does not
      // bar the way. A plain prototype has no check of its own and depends on `allowed`.
      if (HostTakesPart(access, prototype)) return HostGet(access, prototype, key, value, this_object, flags);
      if (!allowed) RaiseFailure(STATUS_SCRIPT_READ_REFUSED);
      return key.name ? ScriptObject::GetNamed(access, prototype, key.name, value, this_object, flags)
                      : ScriptObject::GetIndexed(access, prototype, key.index, value, this_object);
    }
    case GET_FOUND:
      *value = FromHostValue(access.globals, record);
      return OBJECT_FOUND;
    case GET_SUSPEND:
      // The value offered by the host is stored under the resolved object, and the repeated read
      // hands it back to the host through TakePending. The caller sees undefined and
      // OBJECT_SUSPENDED.
      Suspend(access, engine, FromHostValue(access.globals, record), state);
      value->SetUndefined();
      return OBJECT_SUSPENDED;
    case GET_REFUSED:
      RaiseFailure(STATUS_SCRIPT_READ_REFUSED);
    case GET_NO_MEMORY:
      RaiseNoMemory();
    case GET_EXCEPTION:
      // Stored before raising, because the raise does not return. The failure carries the status
      // alone, and the thrown value waits in the kept field.
      KeepHostException(access, FromHostValue(access.globals, record));
      RaiseFailure(STATUS_HOST_READ_EXCEPTION);
    default:
      // A negative answer is raised here by its kind. An unknown answer of zero or more passes
      // this check and is raised by the next line.
      CheckHostStatus(answer);
      RaiseFailure(STATUS_HOST_FAILURE);
  }
}

namespace {

// The host write by name or by index; `put` calls the host's entry.
template <class Put>
int HostPut(ObjectAccess& access, ScriptObjectCell* object, const PropertyKey& key, const EngineValue& value,
            uint8_t attributes, uint32_t extra_flags, Put put) {
  ScriptObjectCell* engine = ScriptObject::ResolveHostProxy(object);
  HostObject* host = ScriptObject::HostOf(engine);
  if (host == nullptr) host = ScriptObject::HostOf(object);
  // Writes to the resolved engine object, never to the proxy, and may answer
  // OBJECT_PUT_CALL_SETTER if the entry is an accessor.
  auto write_own = [&](const EngineValue& stored) {
    return key.name ? ScriptObject::PutOwnNamed(access.globals.heap, engine, key.name, stored, attributes)
                    : ScriptObject::PutOwnIndexed(access.globals.heap, engine, key.index, stored, attributes);
  };
  if (host == nullptr) return write_own(value);
  PrepareHostObject(host);
  bool allowed = Allowed(access, host);
  // An allowed caller overwrites an existing engine entry without involving the host. A caller
  // that is not allowed skips this and goes to the host, which can refuse it.
  if (allowed && !(extra_flags & PUT_ASK_HOST_FIRST)) {
    PropertyEntry entry;
    uint32_t position;
    if (key.name ? PropertyTable::FindName(engine->properties, key.name, &entry)
                 : PropertyTable::FindIndex(engine->properties, key.index, &entry, &position)) {
      return write_own(value);
    }
  }
  EvaluationState state(access.context);
  EngineValue current = value;
  // Runs at most twice: once with the given value and once with a converted one. If "5" is
  // answered with PUT_NEEDS_NUMBER, the second round offers 5.
  for (int ask = 0;; ++ask) {
    ScriptValue record;
    // Built anew in each round, because `current` may have been converted since.
    ToHostValue(access.globals, current, &record);
    ScriptValue restart;
    // The pending value can be taken once, so a second round after a conversion is a fresh write
    // and not another resume.
    bool resumed = TakePending(access, engine, &restart);
    int32_t answer = put(host, record, resumed ? &restart : nullptr);
    switch (answer) {
      case PUT_DONE:
        return OBJECT_PUT_DONE;
      case PUT_NOT_HANDLED:
        if (!allowed) RaiseFailure(STATUS_SCRIPT_WRITE_REFUSED);
        // Stores `current`, so a value the host had converted before declining is written in its
        // converted form.
        return write_own(current);
      case PUT_NEEDS_STRING:
      case PUT_NEEDS_NUMBER:
      case PUT_NEEDS_BOOLEAN:
        // The value has been converted once already, and a host that asks again is not given a
        // third form; the write is dropped.
        if (ask > 0) return OBJECT_PUT_IGNORED;
        if (answer == PUT_NEEDS_BOOLEAN) {
          // Done in place even for an object, since in JavaScript turning an object into a boolean
          // runs no script.
          current.SetBoolean(current.ToBoolean());
        } else if (current.IsObject()) {
          // Turning an object into a number or string may call the script's own valueOf or
          // toString. That is left to the caller, who gets told which conversion to make.
          return answer == PUT_NEEDS_NUMBER ? OBJECT_PUT_CONVERT_NUMBER : OBJECT_PUT_CONVERT_STRING;
        } else if (answer == PUT_NEEDS_NUMBER) {
          current.SetNumber(current.ToNumber());
        } else {
          current = EngineValue::Reference(TAG_STRING, current.ToString(access.globals));
        }
        continue;
      case PUT_REFUSED:
        RaiseFailure(STATUS_SCRIPT_WRITE_REFUSED);
      case PUT_NO_MEMORY:
        RaiseNoMemory();
      case PUT_IGNORED:
        return OBJECT_PUT_IGNORED;
      case PUT_DONE_STOP:
        // The write itself succeeded; the stop is a request to the context and is skipped when
        // none is running.
        if (access.context != nullptr) access.context->RequestStop();
        return OBJECT_PUT_DONE;
      case PUT_SUSPEND:
        // The host's entries take the value record read-only, so the value
        // written is what the resumed write gets back.
        Suspend(access, engine, current, state);
        return OBJECT_PUT_SUSPENDED;
      case PUT_EXCEPTION:
        // The host cannot return a value through the read-only record, so the value being written
        // is kept as the exception.
        KeepHostException(access, current);
        RaiseFailure(STATUS_HOST_WRITE_EXCEPTION);
      default:
        CheckHostStatus(answer);
        RaiseFailure(STATUS_HOST_FAILURE);
    }
  }
}

}  // namespace

int HostPutNamed(ObjectAccess& access, ScriptObjectCell* object, ScriptIdentifier* name, const EngineValue& value,
                 ScriptObjectCell* this_object, uint8_t attributes, uint32_t extra_flags) {
  // Made outside HostPut because the host may be called twice, and the text has to last through
  // both rounds.
  TempUniText text(name->Text());
  return HostPut(access, object, {name, 0}, value, attributes, extra_flags,
                 [&](HostObject* host, const ScriptValue& record, const ScriptValue* restart) {
                   // A non-null restart means that this write was suspended before, so the host's
                   // resume entry is used.
                   return restart ? host->ResumePutName(text.Chars(), record, this_object, access.caller, *restart)
                                  : host->PutName(text.Chars(), record, this_object, access.caller);
                 });
}

int HostPutIndexed(ObjectAccess& access, ScriptObjectCell* object, uint32_t index, const EngineValue& value,
                   ScriptObjectCell* this_object, uint8_t attributes, uint32_t extra_flags) {
  // The null name marks the key as an index; HostPut tests it to choose between the two tables.
  return HostPut(access, object, {nullptr, index}, value, attributes, extra_flags,
                 [&](HostObject* host, const ScriptValue& record, const ScriptValue* restart) {
                   return restart ? host->ResumePutIndex(index, record, this_object, access.caller, *restart)
                                  : host->PutIndex(index, record, this_object, access.caller);
                 });
}
