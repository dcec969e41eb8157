// AttrEntry: one attribute slot of an element, a packed word and a
// pointer-sized value. Word bits 0-8 the attribute code (0 empty, 1 a name
// outside the tables, kept in the value); 9-16 the namespace index, or the
// group of a special (private) slot; 17 special; 18-21 the value kind; 22 the
// slot owns its value; 23 specified in the source; 24 ID; 25 event handler.
// Every slot that is not special holds one reference on its namespace entry
// (an empty slot on index 0).
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

enum AttrValueKind : uint32_t {
  ATTR_BOOL = 1,
  ATTR_NUMBER = 2,
  ATTR_STRING = 3,
  ATTR_NUMBER_TEXT = 4,
  ATTR_URL = 5,
  ATTR_URL_TEXT = 6,
  ATTR_OBJECT = 7,
  ATTR_ITEM_LIST = 8,
  ATTR_NUMBER_LIST = 9,
  ATTR_PARAM_LIST = 10,
  ATTR_EVENT_BINDING = 11,
  ATTR_INLINE_LOAD = 12,
  ATTR_VALUE_OBJECT = 13,
};

struct AttrEntry {
  static constexpr uint32_t CODE_MASK = 0x1FF;
  static constexpr int NAMESPACE_SHIFT = 9;
  static constexpr uint32_t NAMESPACE_MASK = 0xFF << NAMESPACE_SHIFT;
  static constexpr uint32_t SPECIAL_BIT = 1u << 17;
  static constexpr int KIND_SHIFT = 18;
  static constexpr uint32_t KIND_MASK = 0xFu << KIND_SHIFT;
  static constexpr uint32_t OWNS_BIT = 1u << 22;
  static constexpr uint32_t SPECIFIED_BIT = 1u << 23;
  static constexpr uint32_t ID_BIT = 1u << 24;
  static constexpr uint32_t HANDLER_BIT = 1u << 25;

  int32_t Code() const noexcept { return static_cast<int32_t>(word & CODE_MASK); }
  // The namespace index, or the group of a special slot.
  int32_t Namespace() const noexcept {
    return static_cast<int32_t>((word & NAMESPACE_MASK) >> NAMESPACE_SHIFT);
  }
  bool IsSpecial() const noexcept { return (word & SPECIAL_BIT) != 0; }
  uint32_t Kind() const noexcept { return (word & KIND_MASK) >> KIND_SHIFT; }
  bool OwnsValue() const noexcept { return (word & OWNS_BIT) != 0; }
  bool IsSpecified() const noexcept { return (word & SPECIFIED_BIT) != 0; }
  bool IsId() const noexcept { return (word & ID_BIT) != 0; }
  bool IsEventHandler() const noexcept { return (word & HANDLER_BIT) != 0; }
  // Two names whose keys are both known (not 0) and differ are different
  // names: a name test tells most elements apart without reading theirs.
  // A name of one to four ASCII characters is its key (EXACT_KEY_BIT and
  // seven bits a character), so equal keys of such names are equal names
  // and a test passes them without reading theirs either; a longer name's
  // key is one of 63 values.
  static constexpr uint32_t EXACT_KEY_BIT = 1u << 30;
  static uint32_t NameKeyOf(const uni_char* name) noexcept {
    if (!name || !*name) return 0;
    uint32_t exact = 0;
    int shift = 0;
    const uni_char* at = name;
    for (; *at && *at < 0x80 && shift < 28; ++at, shift += 7) exact |= uint32_t{*at} << shift;
    if (!*at) return EXACT_KEY_BIT | exact;
    uint32_t hash = 2166136261u;
    for (; *name; ++name) hash = (hash ^ *name) * 16777619u;
    return 1 + (hash ^ (hash >> 15)) % 63;
  }
  static bool IsExactKey(uint32_t key) noexcept { return (key & EXACT_KEY_BIT) != 0; }

  // Word 0, value 0, a reference on namespace 0.
  void Init() noexcept;
  // Moves the namespace reference, packs the word and stores the value;
  // answers the previous word. The old value is not freed.
  uint32_t Set(int32_t code, uint32_t kind, uintptr_t new_value, int32_t namespace_or_group,
               bool owns, bool special, bool id, bool handler, bool specified) noexcept;
  // Frees an owned value by its kind; kinds 1 and 2 hold nothing to free.
  void FreeValue() noexcept;
  uint32_t Replace(int32_t code, uint32_t kind, uintptr_t new_value, int32_t namespace_or_group,
                   bool owns, bool special, bool id, bool handler, bool specified) noexcept;
  // Frees the value and drops the namespace reference.
  void Destroy() noexcept;

  uint32_t word = 0;
  uintptr_t value = 0;
};

// Adds delta to a namespace entry's count (never below 0); nothing without a
// registry.
void AddNamespaceReference(int32_t index, int32_t delta) noexcept;

// The one empty text of every empty string value; never owned.
inline constexpr uni_char MARKUP_EMPTY_TEXT[1] = {0};

// The block of a kind-4 value: a 32-bit number, then the text as written.
struct NumberTextBlock {
  // Null when out of memory.
  static uintptr_t Create(int32_t number, const uni_char* text, int32_t length) noexcept;
  static int32_t Number(uintptr_t block) noexcept;
  static const uni_char* Text(uintptr_t block) noexcept;
};

// The block of a kind-3 value of code 1: the name, NUL, the value, NUL.
struct NamedTextBlock {
  static uintptr_t Create(const uni_char* name, int32_t name_length, const uni_char* text,
                          int32_t text_length) noexcept;
  static const uni_char* Name(uintptr_t block) noexcept;
  static const uni_char* Value(uintptr_t block) noexcept;
};
