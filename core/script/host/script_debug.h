// What the script debugger may ask of the engine about a stopped or
// finished context: one request record through ScriptEngineService's
// dispatcher, with typed adaptors over it.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScriptObjectCell;
struct ScriptValue;

// Kinds 0 to 10; the dispatcher ignores any other.
enum ScriptDebugKind : int32_t {
  DEBUG_SET_HOOK = 0,
  DEBUG_SUPPLY_RESULT = 1,
  DEBUG_SCOPE_CHAIN = 2,
  DEBUG_BACKTRACE = 3,
  DEBUG_EXCEPTION = 4,
  DEBUG_EXCEPTION_AGAIN = 5,
  DEBUG_CELL_REGISTER = 6,
  DEBUG_PROPERTIES = 7,
  DEBUG_DESCRIBE_OBJECT = 8,
  DEBUG_STATISTICS = 9,
  DEBUG_RUNTIME_DESTROYED = 10,
};

// Inputs and outputs by kind: pointers in the pointer fields, counts and
// frame numbers in the number fields.
struct ScriptDebugRequest {
  int32_t kind = 0;
  void* first_input = nullptr;
  void* second_input = nullptr;
  uint32_t number_input = 0;
  void* first_output = nullptr;
  void* second_output = nullptr;
  uint32_t number_output = 0;
};

// The current frame of a scope-chain query.
inline constexpr uint32_t DEBUG_CURRENT_FRAME = 0x7fffffff;

// One script frame, innermost first. The objects are null when the frame
// has none of that kind.
struct BacktraceEntry {
  ScriptObjectCell* this_object = nullptr;
  ScriptObjectCell* function = nullptr;
  ScriptObjectCell* arguments = nullptr;
  ScriptObjectCell* scope = nullptr;
  uint32_t serial = 0;
  uint32_t line = 0;
};

enum ObjectSort : int32_t {
  OBJECT_SORT_PLAIN = 0,
  OBJECT_SORT_SCRIPT_FUNCTION = 1,
  OBJECT_SORT_HOST_OBJECT = 2,
  OBJECT_SORT_HOST_FUNCTION = 3,
};

// The texts point into the heap or the host function and are read before
// the engine runs again.
struct ObjectDescription {
  ScriptObjectCell* prototype = nullptr;
  const char* class_name = "";
  int32_t sort = OBJECT_SORT_PLAIN;
  // A script function's number from its compiled code; a host function's
  // parameter text length.
  uint32_t number = 0;
  const char16_t* name = u"";
  uint32_t name_length = 0;
};

struct ScriptEngineStatistics {
  uint32_t collections = 0;
  uint32_t unwritten = 0;
  double collection_ms = 0;
  double growth_factor = 0;
  uint32_t threshold = 0;
  uint32_t allocated_bytes = 0;
  uint32_t zero_word = 0;
  uint32_t heap_chunks = 0;
  uint32_t peak_heap_bytes = 0;
  uint32_t live_bytes = 0;
  uint32_t freed_bytes = 0;
  uint32_t reserved[2] = {0, 0};
};

// The arrays of kinds 2 and 3, kept for the next query of the same kind:
// grown to the count needed, never shrunk, freed with their holder.
class ScriptDebugBuffers {
 public:
  ScriptDebugBuffers() noexcept = default;
  ~ScriptDebugBuffers();
  ScriptDebugBuffers(const ScriptDebugBuffers&) = delete;
  ScriptDebugBuffers& operator=(const ScriptDebugBuffers&) = delete;

  // Null when the room cannot be had (the old array is then kept).
  ScriptObjectCell** ScopeObjects(size_t count) noexcept;
  BacktraceEntry* Backtrace(size_t count) noexcept;
  void Release() noexcept;

 private:
  ScriptObjectCell** scope_objects_ = nullptr;
  size_t scope_capacity_ = 0;
  BacktraceEntry* backtrace_ = nullptr;
  size_t backtrace_capacity_ = 0;
};

// Frees what a property query gave: every name, the name array and the
// value array (the values' own strings too).
void FreeDebugProperties(char16_t** names, ScriptValue* values) noexcept;
