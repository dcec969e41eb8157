// The cells of the script heap as the collector reads them. Every block
// starts with a 32-bit header word and a 32-bit size word; the payload words
// that hold references are pointer-wide, so the device form (32-bit words)
// changes the layouts here and nothing that reads them by field.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/script/interpreter/engine_value.h"

class ScriptHeap;

// Header bits. Bits 0 and 14 belong to the cell's owner.
inline constexpr uint32_t CELL_OWNER_BIT = 1u << 0;
inline constexpr uint32_t CELL_HOST = 1u << 1;
inline constexpr uint32_t CELL_CLASS_SHIFT = 2;
inline constexpr uint32_t CELL_CLASS_MASK = 0x1fu << CELL_CLASS_SHIFT;
inline constexpr uint32_t CELL_KIND_SHIFT = 7;
inline constexpr uint32_t CELL_KIND_MASK = 0xfu << CELL_KIND_SHIFT;
inline constexpr uint32_t CELL_YOUNG = 1u << 11;
inline constexpr uint32_t CELL_MARK = 1u << 12;
inline constexpr uint32_t CELL_NO_HOST_MARK = 1u << 13;
inline constexpr uint32_t CELL_OWNER_BIT_14 = 1u << 14;
// An object that converts to false and answers "undefined" to typeof.
inline constexpr uint32_t CELL_LOOKS_UNDEFINED = 1u << 15;
inline constexpr uint32_t CELL_LOW_BITS = 0xffffu;

// Kinds of non-object cells (header bits 7-10).
enum CellKind : uint32_t {
  CELL_KIND_CHARS = 1,
  CELL_KIND_STRING = 2,
  CELL_KIND_IDENTIFIER = 3,
  CELL_KIND_PROGRAM = 4,
  CELL_KIND_CELL_ARRAY = 5,
  CELL_KIND_VALUE_VECTOR = 6,
  CELL_KIND_SCOPE_NODE = 7,
  CELL_KIND_CHAINED_RECORD = 8,
  CELL_KIND_PROPERTY_BLOCK = 9,
};

// Object classes (header bits 2-6) the collector treats apart.
inline constexpr uint32_t OBJECT_CLASS_ARRAY = 2;
inline constexpr uint32_t OBJECT_CLASS_FUNCTION = 4;
inline constexpr uint32_t OBJECT_CLASS_REGEXP = 7;
inline constexpr uint32_t OBJECT_CLASS_OBJECT = 11;
// Object flags (bits 7-10): every object the engine makes, and a runtime's
// global object.
inline constexpr uint32_t OBJECT_FLAGS_PLAIN = 13;
inline constexpr uint32_t OBJECT_FLAGS_GLOBAL = 14;
// Object classes of the primitive wrappers.
inline constexpr uint32_t OBJECT_CLASS_BOOLEAN = 1;
inline constexpr uint32_t OBJECT_CLASS_STRING = 5;
inline constexpr uint32_t OBJECT_CLASS_NUMBER = 6;
// Prototype slots of a global object by built-in class.
inline constexpr int BUILTIN_NUMBER = 2;
inline constexpr int BUILTIN_BOOLEAN = 3;
inline constexpr int BUILTIN_STRING = 5;
inline constexpr int BUILTIN_REGEXP = 7;

inline constexpr uint32_t KindBits(uint32_t kind) noexcept { return kind << CELL_KIND_SHIFT; }
inline constexpr uint32_t ClassBits(uint32_t object_class) noexcept {
  return object_class << CELL_CLASS_SHIFT;
}

struct ScriptCell {
  uint32_t header;
  uint32_t size;  // bytes, header included

  uint32_t ObjectClass() const noexcept { return (header & CELL_CLASS_MASK) >> CELL_CLASS_SHIFT; }
  uint32_t Kind() const noexcept { return (header & CELL_KIND_MASK) >> CELL_KIND_SHIFT; }
  bool IsObject() const noexcept { return ObjectClass() != 0; }
  bool IsHost() const noexcept { return (header & CELL_HOST) != 0; }
  bool IsMarked() const noexcept { return (header & CELL_MARK) != 0; }
};

// A free block: bits 0-15 clear, its size, and the next block of its list.
struct FreeBlock : ScriptCell {
  FreeBlock* next;
};

struct ScriptObjectCell;
class HostObject;  // core/script/host_object.h

// Kind 1: capacity and used length in characters, then the characters.
struct CharBufferCell : ScriptCell {
  uint32_t capacity;
  uint32_t length;
  char16_t* Chars() noexcept { return reinterpret_cast<char16_t*>(this + 1); }
};

// Kind 2: a view of a character buffer.
struct StringCell : ScriptCell {
  CharBufferCell* buffer;
  uint32_t length;
  uint32_t start_and_small;  // 24-bit start offset, 8-bit cached small integer
};

// Kind 5: capacity, count, then the cells.
struct CellArrayCell : ScriptCell {
  uint32_t capacity;
  uint32_t count;
  ScriptCell** Cells() noexcept { return reinterpret_cast<ScriptCell**>(this + 1); }
  ScriptCell* const* Cells() const noexcept { return reinterpret_cast<ScriptCell* const*>(this + 1); }
};

// Kind 6: an activation record. Its values are inside the cell when
// `values` points just past the fixed part.
struct ValueVectorCell : ScriptCell {
  ScriptCell* link;
  uint32_t count;
  EngineValue* values;
  EngineValue* InlineValues() noexcept { return reinterpret_cast<EngineValue*>(this + 1); }
};

// Kind 7: two flag bits in the header, the next node and the scope object.
struct ScopeNodeCell : ScriptCell {
  ScriptCell* next;
  ScriptCell* object;
};

// Kind 8: a pooled record of three reference words.
struct ChainedRecordCell : ScriptCell {
  ScriptCell* words[3];
};

// Four entries of a property table. A flag byte per entry: bits 0-2 the
// attributes, bit 3 a key that is an index (and no cell), bit 4 a structure
// entry of the indexed layout, whose value slots pair up (0 with 1, 2 with 3).
// An entry is empty when its key and its flags are 0.
inline constexpr uint8_t PROPERTY_READ_ONLY = 0x01;
inline constexpr uint8_t PROPERTY_DONT_ENUM = 0x02;
inline constexpr uint8_t PROPERTY_DONT_DELETE = 0x04;
inline constexpr uint8_t PROPERTY_ATTRIBUTES = 0x07;
inline constexpr uint8_t PROPERTY_INDEX_KEY = 0x08;
inline constexpr uint8_t PROPERTY_STRUCTURE = 0x10;
// In a store's attribute argument: replace an entry's attributes and write
// even a read-only one.
inline constexpr uint8_t PROPERTY_FORCE = 0x80;

struct PropertyBlockCell;
struct PropertyBlock {
  PropertyBlockCell* next;
  uint8_t flags[4];
  uintptr_t keys[4];  // an identifier, or an index when the flag says so
  EngineValue values[4];

  ScriptCell* NameAt(int i) const noexcept { return reinterpret_cast<ScriptCell*>(keys[i]); }
};

// Kind 9: a chained property block.
struct PropertyBlockCell : ScriptCell {
  PropertyBlock block;
};

// Every script object: prototype, one word, the embedded property block,
// then the class's own words.
struct ScriptObjectCell : ScriptCell {
  ScriptObjectCell* prototype;
  uintptr_t word;
  PropertyBlock properties;
};

// Class 4 without the host bit.
struct FunctionObjectCell : ScriptObjectCell {
  ScriptCell* code;
  ScriptCell* construct_code;
  ScriptCell* scope;
  ScriptCell* activation;
};

// Class 2: the length that the "length" property mirrors.
struct ArrayObjectCell : ScriptObjectCell {
  uint32_t length;
};

// Any object with the host bit.
struct HostObjectCell : ScriptObjectCell {
  HostObject* host;
  const char* class_name;
};

// A node of a global object's cached-pair list, outside the heap.
struct CachedPairNode {
  ScriptCell* first;
  ScriptCell* second;
  CachedPairNode* next;
};

inline constexpr int GLOBAL_PROTOTYPE_COUNT = 16;
inline constexpr int GLOBAL_CONSTRUCTOR_COUNT = 16;

// A host object whose object flags are OBJECT_FLAGS_GLOBAL. Its host
// object is the runtime's host data; prototypes, constructors and the
// cached-pair list are its 33 runtime slots.
struct GlobalObjectCell : HostObjectCell {
  uint32_t flags;  // 1 once an accessor is defined by index in the runtime
  ScriptCell* prototypes[GLOBAL_PROTOTYPE_COUNT];
  ScriptCell* constructors[GLOBAL_CONSTRUCTOR_COUNT];
  CachedPairNode* cached_pairs;
};

// Kind 4: a compiled function record; code words and line table follow.
inline constexpr uint16_t COMPILED_SLOT_MODE = 0x1;
struct CompiledFunctionCell : ScriptCell {
  ScriptCell* name;
  uint16_t flags;
  uint16_t parameter_count;
  uint16_t slot_count;
  uint16_t arguments_slot;
  ScriptCell* parameter_names;  // when not in slot mode
  uint32_t* code;
  ScriptCell* constants;
  uint32_t code_length;
  uint32_t line_count;
  uint32_t stack_size;
  // Zero for compiled code; a native library function's step routine, its
  // script version (a record of this kind, or none) and a selector.
  uintptr_t native_step;
  ScriptCell* native_script;
  uintptr_t native_selector;
  ScriptCell* source_info;
  uint32_t function_index;
  uint32_t script_id;
};
