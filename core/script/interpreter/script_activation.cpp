/*
 * Places a call's arguments where its scope chain can read them, in a value vector or in the
 * object of a scope node, and builds the arguments object whose elements stand for that storage.
 * Entry pushes a call record on the function; the record's third word is the storage at first and
 * the arguments object once one is made, and leaving picks its cleanup by that word. Elements hold
 * an alias marker instead of a value, and a read or write of a marker goes through two hidden
 * properties, storage and code, to the live slot. Replacing the storage property is therefore
 * enough to move an arguments object off a stack region before the region is given back.
 */
#include "core/script/interpreter/script_activation.h"

#include "core/script/interpreter/property_table.h"
#include "core/script/interpreter/script_interpreter.h"
#include "core/script/script_engine_globals.h"
#include "core/script/script_identifier.h"

namespace {

// RecordActivation packs the count above the kind and mark bits: a call with 3 arguments has 3 <<
// 16 in its header, and the shift gives 3 back.
uint32_t RecordCount(const ChainedRecordCell* record) { return record->header >> ACTIVATION_COUNT_SHIFT; }
// Word 2 is the storage cell until MakeArguments has run for this call, so the object test tells
// the two states apart.
bool HoldsArguments(const ChainedRecordCell* record) {
  return record->words[2] != nullptr && record->words[2]->IsObject();
}

// Both keys are stored and searched as named properties, apart from the indexed elements of the
// same arguments object.
ScriptCell* HiddenName(ScriptEngineGlobals& g, std::string_view text) { return g.identifiers.FindNarrow(text); }
constexpr std::string_view STORAGE_SLOT = "65546";
constexpr std::string_view CODE_SLOT = "65547";

// Null in slot mode, where parameters are known by position, and also when the name list is absent
// or shorter than i.
ScriptIdentifier* ParameterName(const CompiledFunctionCell* record, uint32_t i) {
  if (record->flags & COMPILED_SLOT_MODE) return nullptr;
  const auto* names = static_cast<const CellArrayCell*>(record->parameter_names);
  if (names == nullptr || i >= names->count) return nullptr;
  return static_cast<ScriptIdentifier*>(names->Cells()[i]);
}

// The function object carries its own arguments property: MakeArguments points it at the newest
// object, and LeaveWithArguments puts back the older activation's or null.
void SetFunctionArguments(ScriptContext& c, FunctionObjectCell* function, const EngineValue& value) {
  StoreOwnNamed(c.globals.heap, function->properties, c.globals.identifiers.FindOrIntern(std::string_view("arguments")),
                value, PROPERTY_DONT_ENUM | PROPERTY_DONT_DELETE | PROPERTY_FORCE);
}

// Where element i of an activation lives: a value slot, or the activation
// object's parameter name or index.
EngineValue* AliasSlot(ScriptCell* storage, const CompiledFunctionCell* record, uint32_t index) {
  if (storage == nullptr || storage->Kind() != CELL_KIND_VALUE_VECTOR) return nullptr;
  auto* node = static_cast<ValueVectorCell*>(storage);
  uint32_t p = record->parameter_count;
  // Extra arguments sit behind all the locals, as both entry paths lay them out. With 2 parameters
  // and 5 slots, index 1 is slot 1 and index 3 is slot 5 + (3 - 2) = 6.
  uint32_t slot = index < p ? index : record->slot_count + (index - p);
  return slot < node->count ? &node->values[slot] : nullptr;
}

// Both fields are needed to resolve an element, since the record's parameter count decides where
// an index lives; with either one null, reads fail and writes are dropped.
struct AliasTarget {
  ScriptCell* storage = nullptr;
  const CompiledFunctionCell* record = nullptr;
};

AliasTarget TargetOf(ScriptEngineGlobals& g, ScriptObjectCell* arguments) {
  AliasTarget target;
  PropertyEntry entry;
  if (PropertyTable::FindName(arguments->properties, HiddenName(g, STORAGE_SLOT), &entry)) {
    target.storage = entry.Value().AsCell();
  }
  if (PropertyTable::FindName(arguments->properties, HiddenName(g, CODE_SLOT), &entry)) {
    target.record = static_cast<const CompiledFunctionCell*>(entry.Value().AsCell());
  }
  return target;
}

// False means there is nothing behind the element; the callers turn that into undefined, so a
// marker does not reach script code.
bool ReadAlias(ScriptContext& c, const AliasTarget& target, uint32_t index, EngineValue* value) {
  if (target.storage == nullptr || target.record == nullptr) return false;
  if (target.storage->Kind() == CELL_KIND_VALUE_VECTOR) {
    EngineValue* slot = AliasSlot(target.storage, target.record, index);
    if (slot == nullptr) return false;
    *value = *slot;
    return true;
  }
  // Storage that is no value vector is the scope node made by EnterGeneral, whose object holds the
  // parameters by name.
  auto* object = static_cast<ScriptObjectCell*>(static_cast<ScopeNodeCell*>(target.storage)->object);
  uint32_t p = target.record->parameter_count;
  ScriptIdentifier* name = index < p ? ParameterName(target.record, index) : nullptr;
  // Extra arguments are keyed from zero on the activation object: with 2 parameters, index 3 reads
  // its element 1. Parameters that share a name share one property, so their elements read the
  // same value.
  int answer = name ? c.objects.GetNamed(c, object, name, value) : c.objects.GetIndexed(c, object, index - p, value);
  return answer == ScriptObjectModel::GET_FOUND;
}

void WriteAlias(ScriptContext& c, const AliasTarget& target, uint32_t index, const EngineValue& value) {
  if (target.storage == nullptr || target.record == nullptr) return;
  if (target.storage->Kind() == CELL_KIND_VALUE_VECTOR) {
    EngineValue* slot = AliasSlot(target.storage, target.record, index);
    // An index past the node's count is ignored rather than growing the storage.
    if (slot != nullptr) *slot = value;
    return;
  }
  auto* object = static_cast<ScriptObjectCell*>(static_cast<ScopeNodeCell*>(target.storage)->object);
  uint32_t p = target.record->parameter_count;
  ScriptIdentifier* name = index < p ? ParameterName(target.record, index) : nullptr;
  if (name != nullptr) {
    // The attributes are those EnterGeneral gave the parameter, so a write through the alias
    // leaves the binding undeletable.
    c.objects.DefineNamed(c, object, name, value, PROPERTY_DONT_DELETE);
  } else {
    StoreOwnIndexed(c.globals.heap, object->properties, index - p, value, PROPERTY_DONT_DELETE | PROPERTY_FORCE);
  }
}

}  // namespace

// Handles what Enter does not send straight to EnterStackSlots: slots in a heap node, a scope node
// with an object, or native code that needs neither.
void ScriptActivation::EnterGeneral(ScriptContext& c, FunctionObjectCell* function, CompiledFunctionCell* record) {
  uint32_t p = record->parameter_count;
  uint32_t n = static_cast<uint32_t>(c.argument_count);
  // The callee is in the frame base's slot and the this value in the next one, so the first
  // argument is two above.
  EngineValue* arguments = c.frame_base + 2;
  if (record->flags & COMPILED_SLOT_MODE) {
    // Enter has already taken the stack-slot functions without an arguments object, so those seen
    // here use one, and RecordActivation makes it at the end of EnterStackSlots.
    if (record->flags & COMPILED_STACK_SLOT_MODE) {
      // With an arguments object: the slots as the plain case makes them.
      EnterStackSlots(c, function, record);
      return;
    }
    uint32_t locals = record->slot_count;
    uint32_t extra = n > p ? n - p : 0;
    // With 2 parameters, 5 slots and 4 arguments, extra is 2 and count 7: arguments 0 and 1 go to
    // slots 0 and 1, arguments 2 and 3 to slots 5 and 6, and slots 2 to 4 stay as MakeValueNode
    // built them.
    uint32_t count = locals + extra;
    ValueVectorCell* node = MakeValueNode(c.globals.heap, count, true);
    for (uint32_t i = 0; i < (n < p ? n : p); ++i) node->values[i] = arguments[i];
    for (uint32_t i = 0; i < extra; ++i) node->values[locals + i] = arguments[p + i];
    node->link = function->scope;
    // The scope register is one that MarkReferences marks, so the node is reachable before
    // RecordActivation allocates more cells.
    c.scope = node;
    RecordActivation(c, function, record, node, n);
    return;
  }
  // Leave returns early on the same test. The two must agree, or a record pushed here would stay
  // on the function's chain after the call.
  if (record->native_step != 0) return;
  ScriptObjectCell* object = c.objects.MakeObject(c, nullptr, OBJECT_CLASS_OBJECT);
  // The owner bit marks this node as the call's own variable object; Argument searches the chain
  // for it.
  auto* node = static_cast<ScopeNodeCell*>(
      c.globals.heap.AllocateCell(sizeof(ScopeNodeCell), KindBits(CELL_KIND_SCOPE_NODE) | CELL_OWNER_BIT));
  node->next = function->scope;
  node->object = object;
  for (uint32_t i = 0; i < p; ++i) {
    ScriptIdentifier* name = ParameterName(record, i);
    if (name != nullptr) {
      // A parameter without an argument is still defined, as undefined. Otherwise a lookup of its
      // name would go on to the outer scopes and could find another variable there.
      c.objects.DefineNamed(c, object, name, i < n ? arguments[i] : EngineValue::Undefined(), PROPERTY_DONT_DELETE);
    }
  }
  // With 1 parameter and 3 arguments, arguments 1 and 2 become elements 0 and 1, the keys
  // ReadAlias and WriteAlias compute.
  for (uint32_t i = p; i < n; ++i) {
    StoreOwnIndexed(c.globals.heap, object->properties, i - p, arguments[i], PROPERTY_DONT_DELETE | PROPERTY_FORCE);
  }
  c.scope = node;
  if (record->flags & COMPILED_ACTIVATION_OBJECT) c.activation = object;
  RecordActivation(c, function, record, node, n);
}

// Leave has already unlinked the record, so function->activation is the next older call here, or
// null.
void ScriptActivation::LeaveWithArguments(ScriptContext& c, FunctionObjectCell* function, CompiledFunctionCell* record,
                                          ChainedRecordCell* call) {
  auto* object = static_cast<ScriptObjectCell*>(call->words[2]);
  // Only stack-region values need saving. Heap storage stays alive through the reference in the
  // arguments object's storage property.
  if (record->flags & COMPILED_STACK_SLOT_MODE) {
    // The arguments object keeps the values the stack region gives back.
    AliasTarget target = TargetOf(c.globals, object);
    if (target.storage != nullptr && target.storage->Kind() == CELL_KIND_VALUE_VECTOR) {
      auto* node = static_cast<ValueVectorCell*>(target.storage);
      // The copy has the same count, as AliasSlot checks against it. It must be complete and
      // installed as the storage before the node goes back, since the region's slots are then free
      // for other calls.
      ValueVectorCell* copy = MakeValueNode(c.globals.heap, node->count, true);
      for (uint32_t i = 0; i < node->count; ++i) copy->values[i] = node->values[i];
      // From here on TargetOf finds the copy, so an arguments object that outlives the call keeps
      // its last values and can still be written.
      StoreOwnNamed(c.globals.heap, object->properties, HiddenName(c.globals, STORAGE_SLOT),
                    EngineValue::Reference(TAG_CELL, copy), PROPERTY_DONT_ENUM | PROPERTY_FORCE);
      c.ReturnActivation(node);
    }
  }
  c.ReturnChained(call);
  auto* older = static_cast<ChainedRecordCell*>(function->activation);
  // In a recursive function the outer call gets its own arguments object back. An outer call that
  // has none yet gives null; none is made for it here.
  SetFunctionArguments(c, function, older && HoldsArguments(older) ? EngineValue::Reference(TAG_OBJECT, older->words[2])
                                                                   : EngineValue::Null());
}

// Gives the current value, not the one passed: an assignment to a parameter changes the storage
// this reads.
EngineValue ScriptActivation::Argument(ScriptContext& c, uint32_t index) {
  if (index >= static_cast<uint32_t>(c.argument_count)) return EngineValue::Undefined();
  CompiledFunctionCell* record = c.function;
  if ((record->flags & COMPILED_SLOT_MODE) && c.scope != nullptr && c.scope->Kind() == CELL_KIND_VALUE_VECTOR) {
    EngineValue* slot = AliasSlot(c.scope, record, index);
    return slot ? *slot : EngineValue::Undefined();
  }
  if (!(record->flags & COMPILED_SLOT_MODE) && record->native_step == 0) {
    // The innermost variable object is the activation object.
    ScriptCell* node = c.scope;
    // Nodes without the owner bit are stepped over, by next or link depending on their kind, until
    // the call's own scope node turns up.
    while (node != nullptr && !(node->Kind() == CELL_KIND_SCOPE_NODE && (node->header & CELL_OWNER_BIT))) {
      node = node->Kind() == CELL_KIND_SCOPE_NODE ? static_cast<ScopeNodeCell*>(node)->next
                                                  : static_cast<ValueVectorCell*>(node)->link;
    }
    if (node != nullptr) {
      AliasTarget target{node, record};
      EngineValue value;
      return ReadAlias(c, target, index, &value) ? value : EngineValue::Undefined();
    }
  }
  // Reached when no storage of the call was found, as for native code, which EnterGeneral leaves
  // without any: the arguments are still where the call pushed them.
  return c.frame_base[2 + index];
}

ScriptObjectCell* ScriptActivation::MakeArguments(ScriptContext& c, FunctionObjectCell* function, ScriptCell* storage,
                                                  uint32_t count, CompiledFunctionCell* record) {
  ScriptEngineGlobals& g = c.globals;
  auto* prototype = c.runtime ? static_cast<ScriptObjectCell*>(c.runtime->prototypes[4]) : nullptr;
  ScriptObjectCell* object = c.objects.MakeObject(c, prototype, OBJECT_CLASS_ARGUMENTS);
  // Markers cover the arguments passed, not the parameters declared. A function of 2 parameters
  // called with 1 argument gets only element 0, and its second parameter has no alias.
  for (uint32_t i = 0; i < count; ++i) {
    StoreOwnIndexed(g.heap, object->properties, i, EngineValue::AliasMarker(), PROPERTY_DONT_ENUM | PROPERTY_FORCE);
  }
  StoreOwnNamed(g.heap, object->properties, g.Predefined(ScriptEngineGlobals::PREDEFINED_LENGTH),
                EngineValue::Int32(static_cast<int32_t>(count)), PROPERTY_DONT_ENUM | PROPERTY_FORCE);
  StoreOwnNamed(g.heap, object->properties, g.identifiers.FindOrIntern(std::string_view("callee")),
                EngineValue::Reference(TAG_OBJECT, function), PROPERTY_DONT_ENUM | PROPERTY_FORCE);
  StoreOwnNamed(g.heap, object->properties, HiddenName(g, CODE_SLOT), EngineValue::Reference(TAG_CELL, record),
                PROPERTY_DONT_ENUM | PROPERTY_FORCE);
  StoreOwnNamed(g.heap, object->properties, HiddenName(g, STORAGE_SLOT), EngineValue::Reference(TAG_CELL, storage),
                PROPERTY_DONT_ENUM | PROPERTY_FORCE);
  EngineValue value = EngineValue::Reference(TAG_OBJECT, object);
  SetFunctionArguments(c, function, value);
  // MaterializeArguments also comes here for functions compiled without use of an arguments
  // variable; they have no slot or binding to fill.
  if (record->flags & COMPILED_USES_ARGUMENTS) {
    if (record->flags & COMPILED_SLOT_MODE) {
      auto* node = static_cast<ValueVectorCell*>(storage);
      if (record->arguments_slot < node->count) node->values[record->arguments_slot] = value;
    } else {
      auto* activation = static_cast<ScriptObjectCell*>(static_cast<ScopeNodeCell*>(storage)->object);
      c.objects.DefineNamed(c, activation, g.identifiers.FindOrIntern(std::string_view("arguments")), value,
                            PROPERTY_DONT_DELETE);
    }
  }
  return object;
}

// Works on the newest activation. The first call replaces the record's storage word with the
// object, so later calls return the same one, and Leave then reaches the storage through the
// object's hidden property.
ScriptObjectCell* ScriptActivation::MaterializeArguments(ScriptContext& c, FunctionObjectCell* function) {
  auto* call = static_cast<ChainedRecordCell*>(function->activation);
  if (call == nullptr) return nullptr;
  if (!HoldsArguments(call)) {
    call->words[2] = MakeArguments(c, function, call->words[2], RecordCount(call),
                                   static_cast<CompiledFunctionCell*>(call->words[1]));
  }
  return static_cast<ScriptObjectCell*>(call->words[2]);
}

bool ScriptArguments::GetIndex(ScriptContext& c, ScriptObjectCell* arguments, uint32_t index, EngineValue* value) {
  PropertyEntry entry;
  uint32_t position;
  if (!PropertyTable::FindIndex(arguments->properties, index, &entry, &position)) return false;
  *value = entry.Value();
  if (value->IsAliasMarker() && !ReadAlias(c, TargetOf(c.globals, arguments), index, value)) value->SetUndefined();
  return true;
}

void ScriptArguments::PutIndex(ScriptContext& c, ScriptObjectCell* arguments, uint32_t index, const EngineValue& value) {
  PropertyEntry entry;
  uint32_t position;
  // The marker stays in the element, so the parameter and the element remain tied after the write.
  // Other elements, and new ones, are plain properties.
  if (PropertyTable::FindIndex(arguments->properties, index, &entry, &position) && entry.Value().IsAliasMarker()) {
    WriteAlias(c, TargetOf(c.globals, arguments), index, value);
    return;
  }
  StoreOwnIndexed(c.globals.heap, arguments->properties, index, value, 0);
}

void ScriptArguments::SetAt(ScriptContext& c, ScriptObjectCell* arguments, uint32_t index, uint8_t attributes,
                            const EngineValue& value) {
  PropertyEntry entry;
  uint32_t position;
  if (PropertyTable::FindIndex(arguments->properties, index, &entry, &position) && entry.Value().IsAliasMarker()) {
    WriteAlias(c, TargetOf(c.globals, arguments), index, value);
    // The value went to the activation, but the attributes belong to the element, so only its
    // attribute bits change and the marker and other flag bits stay.
    entry.Flags() = static_cast<uint8_t>((entry.Flags() & ~PROPERTY_ATTRIBUTES) | (attributes & PROPERTY_ATTRIBUTES));
    return;
  }
  StoreOwnIndexed(c.globals.heap, arguments->properties, index, value, attributes | PROPERTY_FORCE);
}

bool ScriptArguments::DescribeIndex(ScriptContext& c, ScriptObjectCell* arguments, uint32_t index, uint8_t* attributes,
                                    EngineValue* value) {
  PropertyEntry entry;
  uint32_t position;
  if (!PropertyTable::FindIndex(arguments->properties, index, &entry, &position)) return false;
  *attributes = static_cast<uint8_t>(entry.Attributes());
  *value = entry.Value();
  // Attributes come from the element and the value from the activation, the same split SetAt
  // makes.
  if (value->IsAliasMarker() && !ReadAlias(c, TargetOf(c.globals, arguments), index, value)) value->SetUndefined();
  return true;
}

bool ScriptArguments::IndexAt(ScriptContext& c, ScriptObjectCell* arguments, uint32_t position, uint32_t* index,
                              uint8_t* attributes, EngineValue* value) {
  PropertyEntry entry;
  if (!PropertyTable::IndexAt(arguments->properties, position, &entry)) return false;
  *index = static_cast<uint32_t>(entry.Key());
  // The position only yields the key; looking it up again by index lets DescribeIndex resolve the
  // alias.
  return DescribeIndex(c, arguments, *index, attributes, value);
}
