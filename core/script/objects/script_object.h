// The engine's object layer above the property tables: it makes the object
// cells and reads, writes, deletes, tests and enumerates properties along
// prototype chains, with attributes and accessor holders, forwarding to host
// objects with their origin checks and suspensions. Failures raise: -2 out
// of memory, -3997/-3998/-3999 a delete, write or read refused by the origin
// check, -4001/-4002 an exception thrown by a host read or write, -4004 any
// other host failure.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/script/host_object.h"
#include "core/script/script_cell.h"
#include "core/script/script_heap.h"

class ScriptContext;
struct ScriptEngineGlobals;
struct ScriptIdentifier;

// Class 4 with the host bit: the host object, the class name, then the
// parameter text (8-bit) and its length.
struct HostFunctionCell : HostObjectCell {
  const char* parameters;
  uint32_t parameter_length;
};

// A key of the host paths: a name, or an index when the name is null.
struct PropertyKey {
  ScriptIdentifier* name = nullptr;
  uint32_t index = 0;
};

// Answers of the reads and tests.
enum ObjectGetResult : int {
  OBJECT_FOUND = 0,
  OBJECT_NOT_FOUND = 1,
  OBJECT_SUSPENDED = 2,
};
// Answers of the writes: 1 the host ignored the write, 2/3 an object value
// must first become a number/a string, 4 a bad array length, 5 the host
// suspended the write, 6 a setter must be called.
enum ObjectPutResult : int {
  OBJECT_PUT_DONE = 0,
  OBJECT_PUT_IGNORED = 1,
  OBJECT_PUT_CONVERT_NUMBER = 2,
  OBJECT_PUT_CONVERT_STRING = 3,
  OBJECT_PUT_BAD_LENGTH = 4,
  OBJECT_PUT_SUSPENDED = 5,
  OBJECT_PUT_CALL_SETTER = 6,
};
// Flags of the reads: 1 ask the host before the engine object, 2 getters
// are honoured (a holder without a getter reads as absent).
inline constexpr uint32_t GET_ASK_HOST_FIRST = 1;
inline constexpr uint32_t GET_HONOUR_GETTERS = 2;
// Extra flag of the host writes: ask the host even when the engine object
// has the key.
inline constexpr uint32_t PUT_ASK_HOST_FIRST = 1;
// Attributes of the enumeration positions that belong to the engine object.
inline constexpr uint8_t ATTRIBUTE_ENGINE_ENTRY = 0x40;

// The fields of a context the object layer reads and writes. The context is
// null for engine-internal access without a running script.
class ObjectAccess : private RootHolder {
 public:
  ObjectAccess(ScriptEngineGlobals& globals, GlobalObjectCell* runtime) noexcept;

  ScriptEngineGlobals& globals;
  GlobalObjectCell* runtime;
  ScriptContext* context = nullptr;
  // The origin of the running script; null for engine-internal access.
  DomRuntime* caller = nullptr;
  // An accessor call is in progress.
  bool accessor_call = false;
  // The holder a put found on the chain.
  EngineValue found_accessor;
  // A host's exception when no context runs (with one, the context keeps it).
  EngineValue pending_exception;

 private:
  void MarkReferences(ScriptHeap& heap) override;
};

class ScriptObject {
 public:
  // ---- Making cells (object flags 13); each raises -2 ----
  static ScriptObjectCell* Make(ScriptEngineGlobals& globals, ScriptObjectCell* prototype, uint32_t object_class);
  // `length`; a script function also gets a fresh `prototype` object whose
  // `constructor` is the function; a named code keeps its name privately.
  static FunctionObjectCell* MakeFunction(ScriptEngineGlobals& globals, GlobalObjectCell* runtime,
                                          ScriptObjectCell* prototype, ScriptCell* scope, CompiledFunctionCell* code,
                                          CompiledFunctionCell* construct_code);
  // The cell takes the host object: the heap deletes it with the cell.
  static HostObjectCell* MakeHostObject(ScriptEngineGlobals& globals, HostObject* host, ScriptObjectCell* prototype,
                                        const char* class_name);
  static HostFunctionCell* MakeHostFunction(ScriptEngineGlobals& globals, HostObject* host,
                                            ScriptObjectCell* prototype, std::string_view name,
                                            const char* class_name, const char* parameters);
  static ScopeNodeCell* MakeScopeLink(ScriptHeap& heap, ScriptCell* object, uint32_t flags);
  static ScopeNodeCell* MakeScopeLinkOn(ScriptHeap& heap, ScriptCell* next, ScriptCell* object, uint32_t flags);
  static ValueVectorCell* MakeValueVector(ScriptHeap& heap, uint32_t count);
  static void SetValueVectorLink(ValueVectorCell* vector, ScriptCell* link) noexcept { vector->link = link; }
  // The object of the last link of the function's scope chain.
  static ScriptObjectCell* GetOuterScopeObject(const FunctionObjectCell* function) noexcept;
  static const char* ClassName(const ScriptObjectCell* object) noexcept;

  // ---- Reads ----
  static int GetNamed(ObjectAccess& access, ScriptObjectCell* object, ScriptIdentifier* name, EngineValue* value,
                      ScriptObjectCell* this_object, uint32_t flags);
  static int GetIndexed(ObjectAccess& access, ScriptObjectCell* object, uint32_t index, EngineValue* value,
                        ScriptObjectCell* this_object);
  static int GetNamedFromOwn(ObjectAccess& access, ScriptObjectCell* object, ScriptIdentifier* name,
                             EngineValue* value, ScriptObjectCell* this_object);
  static int GetOwnNamed(ScriptObjectCell* object, ScriptIdentifier* name, EngineValue* value) noexcept;
  static int GetOwnIndexed(ScriptObjectCell* object, uint32_t index, EngineValue* value) noexcept;
  static int GetOwnByDecimalName(ScriptEngineGlobals& globals, ScriptObjectCell* object, uint32_t integer,
                                 EngineValue* value);

  // ---- Writes ----
  static int PutNamed(ObjectAccess& access, ScriptObjectCell* object, ScriptIdentifier* name,
                      const EngineValue& value, ScriptObjectCell* this_object, uint8_t attributes);
  static int PutIndexed(ObjectAccess& access, ScriptObjectCell* object, uint32_t index, const EngineValue& value,
                        ScriptObjectCell* this_object, uint8_t attributes);
  // 0 stored or silently ignored (read-only), 6 the entry is an accessor holder.
  static int PutOwnNamed(ScriptHeap& heap, ScriptObjectCell* object, ScriptIdentifier* name,
                         const EngineValue& value, uint8_t attributes);
  static int PutOwnIndexed(ScriptHeap& heap, ScriptObjectCell* object, uint32_t index, const EngineValue& value,
                           uint8_t attributes);
  static int PutByCName(ScriptEngineGlobals& globals, ScriptObjectCell* object, std::string_view name,
                        const EngineValue& value, uint8_t attributes);
  static int PutByDecimalName(ScriptEngineGlobals& globals, ScriptObjectCell* object, uint32_t integer,
                              const EngineValue& value);

  // ---- Deletes: 1 absent or deleted, 0 kept ----
  static int DeleteNamed(ObjectAccess& access, ScriptObjectCell* object, ScriptIdentifier* name, bool force);
  static int DeleteIndexed(ObjectAccess& access, ScriptObjectCell* object, uint32_t index, bool force);
  static int DeleteOwnNamed(ScriptObjectCell* object, ScriptIdentifier* name, bool force) noexcept;
  static int DeleteOwnIndexed(ScriptObjectCell* object, uint32_t index, bool force) noexcept;
  static int DeleteByDecimalName(ScriptEngineGlobals& globals, ScriptObjectCell* object, uint32_t integer);

  // ---- Tests ----
  static bool HasOwnNamed(ScriptObjectCell* object, ScriptIdentifier* name, bool enumerable_only) noexcept;
  static bool HasOwnIndexed(ScriptObjectCell* object, uint32_t index, bool enumerable_only) noexcept;
  // With a slot, the value of a found property; cleared when the holder's
  // origin check fails.
  static bool HasNamed(ObjectAccess& access, ScriptObjectCell* object, ScriptIdentifier* name,
                       ScriptObjectCell* this_object, EngineValue* slot);
  static bool HasIndexed(ObjectAccess& access, ScriptObjectCell* object, uint32_t index,
                         ScriptObjectCell* this_object, EngineValue* slot);
  // 0 true, 1 false, 2 not a function or its `prototype` is no object.
  static int InstanceOf(ObjectAccess& access, ScriptObjectCell* function, const EngineValue& value);

  // ---- Enumeration: every own entry, the engine object's then the host's ----
  static uint32_t CountOwnNames(ObjectAccess& access, ScriptObjectCell* object);
  static uint32_t CountOwnIndexes(ObjectAccess& access, ScriptObjectCell* object);
  // False past the end. The value is read only when asked for.
  static bool GetNameAt(ObjectAccess& access, ScriptObjectCell* object, uint32_t position, ScriptIdentifier** name,
                        uint8_t* attributes, EngineValue* value);
  static bool GetIndexAt(ObjectAccess& access, ScriptObjectCell* object, uint32_t position, uint32_t* index,
                         uint8_t* attributes, EngineValue* value);
  // Changes the attributes and the value of the engine entry at a position.
  static bool SetAtPosition(ObjectAccess& access, ScriptObjectCell* object, uint32_t position,
                            ScriptIdentifier* name, uint8_t attributes, const EngineValue& value);

  // ---- Host objects ----
  static ScriptObjectCell* ResolveHostProxy(ScriptObjectCell* object);
  static ScriptObjectCell* ResolveIfHost(ScriptObjectCell* object) {
    return object != nullptr && object->IsHost() ? ResolveHostProxy(object) : object;
  }
  // The host object of a cell with the host bit, or null.
  static HostObject* HostOf(const ScriptObjectCell* object) noexcept {
    return object != nullptr && object->IsHost() ? static_cast<const HostObjectCell*>(object)->host : nullptr;
  }
  static bool IsAccessorHolder(const EngineValue& value) noexcept {
    return value.IsObject() && (value.AsCell()->header & CELL_OWNER_BIT_14) != 0;
  }

  // ---- The host's entries (core/script/host/script_host_entries.cpp) ----
  // Accesses without a calling runtime: hosts are not asked. Names are
  // interned first. Reads answer HOST_READ_FOUND with the value, or
  // HOST_READ_ABSENT, or a failure status; the writes 0, -2 out of memory
  // or -1 for any other failure (a setter to call among them).
  static int32_t GetName(ScriptEngineGlobals& globals, ScriptObjectCell* object, std::u16string_view name,
                         ScriptValue* value) noexcept;
  static int32_t GetIndex(ScriptEngineGlobals& globals, ScriptObjectCell* object, uint32_t index,
                          ScriptValue* value) noexcept;
  // A host object takes the value as an own property with the attributes;
  // any other object the full assignment (the attributes unused).
  static int32_t PutName(ScriptEngineGlobals& globals, ScriptObjectCell* object, std::u16string_view name,
                         const ScriptValue& value, uint8_t attributes) noexcept;
  static int32_t PutIndex(ScriptEngineGlobals& globals, ScriptObjectCell* object, uint32_t index,
                          const ScriptValue& value) noexcept;
  // Not guarded: the caller holds a RecoveryFrame. A non-zero flag forces
  // the delete of a DontDelete property. Answers 0.
  static int32_t DeleteName(ScriptEngineGlobals& globals, ScriptObjectCell* object, std::u16string_view name,
                            uint32_t flags);
  // Private slots: own properties named by a slot number's decimal text.
  static int32_t GetPrivate(ScriptEngineGlobals& globals, ScriptObjectCell* object, uint32_t slot,
                            ScriptValue* value) noexcept;
  // 0, 6 when the slot holds an accessor holder (nothing stored), or a
  // failure status.
  static int32_t PutPrivate(ScriptEngineGlobals& globals, ScriptObjectCell* object, uint32_t slot,
                            const ScriptValue& value) noexcept;
  static void DeletePrivate(ScriptEngineGlobals& globals, ScriptObjectCell* object, uint32_t slot);
  static const char* GetClassName(const ScriptObjectCell* object) noexcept { return ClassName(object); }
  static HostObject* GetHostObject(const ScriptObjectCell* object) noexcept { return HostOf(object); }
  // The host object is no longer deleted with the cell.
  static void DetachHostObject(ScriptObjectCell* object) noexcept;
  static void SetPrototype(ScriptObjectCell* object, ScriptObjectCell* prototype) noexcept {
    object->prototype = prototype;
  }
  // Inside a host object's marking: 1 for null or an object already
  // marked, else 0 once marked. From a host, a host object is not called
  // back in this collection.
  static int32_t MarkReachable(ScriptHeap& heap, ScriptObjectCell* object, bool from_host);
  static void SuppressHostMark(ScriptObjectCell* object) noexcept;
  // The object converts to false and answers "undefined" to typeof.
  static void SetLooksUndefined(ScriptObjectCell* object) noexcept { object->header |= CELL_LOOKS_UNDEFINED; }
};

inline constexpr int32_t HOST_READ_ABSENT = 2;
inline constexpr int32_t HOST_READ_FOUND = 3;

// The host paths of the reads and writes.
int HostGet(ObjectAccess& access, ScriptObjectCell* object, const PropertyKey& key, EngineValue* value,
            ScriptObjectCell* this_object, uint32_t flags);
int HostPutNamed(ObjectAccess& access, ScriptObjectCell* object, ScriptIdentifier* name, const EngineValue& value,
                 ScriptObjectCell* this_object, uint8_t attributes, uint32_t extra_flags);
int HostPutIndexed(ObjectAccess& access, ScriptObjectCell* object, uint32_t index, const EngineValue& value,
                   ScriptObjectCell* this_object, uint8_t attributes, uint32_t extra_flags);
// The host's further query: typeof answers "object" for a host function.
bool HostQuery(const ScriptObjectCell* object);

// The host object made ready before its first access: raises -2 or -4004
// when its initialisation fails.
void PrepareHostObject(HostObject* host);

// The value records of the host paths. A string record borrows the heap's
// characters, so it is used before the next allocation.
void ToHostValue(ScriptEngineGlobals& globals, const EngineValue& value, ScriptValue* out);
EngineValue FromHostValue(ScriptEngineGlobals& globals, const ScriptValue& value);
