// An object's own properties: blocks of four entries starting with the one
// embedded in the object. A short table is one chain searched in order; a
// table that reaches four blocks switches to the indexed layout, whose
// embedded block holds a name index sorted by identifier address, the chain
// of named entries, an array of the index chain's blocks and that chain.
// The named chain may begin part-way into its first block, so that
// removing the oldest names moves no other entry.
// Keys are interned names (compared by identity) or unsigned indexes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/script/script_cell.h"

class ScriptHeap;

struct PropertyEntry {
  PropertyBlock* block = nullptr;
  int position = 0;

  uint8_t& Flags() const noexcept { return block->flags[position]; }
  EngineValue& Value() const noexcept { return block->values[position]; }
  uintptr_t Key() const noexcept { return block->keys[position]; }
  uint8_t Attributes() const noexcept { return Flags() & PROPERTY_ATTRIBUTES; }
};

struct PropertyCounts {
  uint32_t names = 0;
  uint32_t indexes = 0;
};

class PropertyTable {
 public:
  // Structure entries of the indexed layout.
  static constexpr int NAME_INDEX = 0;
  static constexpr int NAMED_CHAIN = 1;
  static constexpr int BLOCK_ARRAY = 2;
  static constexpr int INDEX_CHAIN = 3;
  // A chain of this many blocks turns the table indexed.
  static constexpr int INDEXED_BLOCKS = 4;

  static bool IsIndexed(const PropertyBlock& table) noexcept { return (table.flags[0] & PROPERTY_STRUCTURE) != 0; }

  static bool FindName(PropertyBlock& table, const ScriptCell* name, PropertyEntry* entry) noexcept {
    if (IsIndexed(table)) return FindIndexedName(table, name, entry);
    const PropertyEntry found = LinearName(table, name);
    if (found.block == nullptr) return false;
    *entry = found;
    return true;
  }
  // The value of own name `name`, null when the table lacks it. An indexed
  // table's first named entry (an array's "length") is looked at before
  // its index is searched.
  static EngineValue* NamedValue(PropertyBlock& table, const ScriptCell* name) noexcept {
    if (!IsIndexed(table)) {
      const PropertyEntry found = LinearName(table, name);
      return found.block != nullptr ? &found.Value() : nullptr;
    }
    if (EngineValue* first = FirstNamedValue(table, name)) return first;
    PropertyEntry entry;
    return FindIndexedName(table, name, &entry) ? &entry.Value() : nullptr;
  }
  // The entry of element `index` when it stands at position `index` of an
  // indexed table, as in a dense array: no search, and inline for the
  // natives that read and write elements in loops.
  static bool FindDenseIndex(PropertyBlock& table, uint32_t index, PropertyEntry* entry) noexcept {
    const EngineValue& array = table.values[BLOCK_ARRAY];
    if (!IsIndexed(table) || array.IsUndefined()) return false;
    auto* blocks = reinterpret_cast<CellArrayCell*>(array.AsCell());
    if (index / 4 >= blocks->count) return false;
    PropertyBlock* block = &reinterpret_cast<PropertyBlockCell*>(blocks->Cells()[index / 4])->block;
    int i = static_cast<int>(index % 4);
    if (!(block->flags[i] & PROPERTY_INDEX_KEY) || block->keys[i] != index) return false;
    *entry = {block, i};
    return true;
  }
  // The entry of element `index`: where it stands in an indexed table, or
  // found in a short table's few blocks. Null on any other indexed table.
  static bool FindElement(PropertyBlock& table, uint32_t index, PropertyEntry* entry) noexcept {
    if (IsIndexed(table)) return FindDenseIndex(table, index, entry);
    // An empty entry's key 0 is no index entry: the flag tells them apart.
    for (PropertyBlock* block = &table;;) {
      for (unsigned matches = KeyMatches(*block, index); matches; matches &= matches - 1) {
        int i = std::countr_zero(matches);
        if (block->flags[i] & PROPERTY_INDEX_KEY) {
          *entry = {block, i};
          return true;
        }
      }
      if (!block->next) return false;
      block = &block->next->block;
    }
  }
  // The value of `name` when it is the table's first named entry, where an
  // array keeps its "length"; null otherwise, with no search.
  static EngineValue* FirstNamedValue(PropertyBlock& table, const ScriptCell* name) noexcept {
    PropertyBlock* first = &table;
    int i = 0;
    if (IsIndexed(table)) {
      const EngineValue& chain = table.values[NAMED_CHAIN];
      if (chain.IsUndefined()) return nullptr;
      first = &reinterpret_cast<PropertyBlockCell*>(chain.AsCell())->block;
      i = static_cast<int>(table.keys[NAMED_CHAIN] & 3);
    }
    if (first->keys[i] != reinterpret_cast<uintptr_t>(name) ||
        (first->flags[i] & PROPERTY_INDEX_KEY))
      return nullptr;
    return &first->values[i];
  }
  // Whether the table holds any element, with nothing counted: a short
  // table's flags are looked at four at a time, an indexed one's first
  // element place alone (its index chain keeps its entries from the first).
  static bool HasIndexEntries(const PropertyBlock& table) noexcept {
    if (IsIndexed(table)) {
      const EngineValue& array = table.values[BLOCK_ARRAY];
      if (array.IsUndefined()) return false;
      const auto* blocks = reinterpret_cast<const CellArrayCell*>(array.AsCell());
      if (blocks->count == 0) return false;
      const PropertyBlock& first =
          reinterpret_cast<const PropertyBlockCell*>(blocks->Cells()[0])->block;
      return (first.flags[0] & PROPERTY_INDEX_KEY) != 0;
    }
    for (const PropertyBlock* block = &table;; block = &block->next->block) {
      uint32_t flags;
      std::memcpy(&flags, block->flags, sizeof flags);
      if (flags & 0x01010101u * PROPERTY_INDEX_KEY) return true;
      if (block->next == nullptr) return false;
    }
  }
  // *count is the number of index entries below `index`: where it goes.
  static bool FindIndex(PropertyBlock& table, uint32_t index, PropertyEntry* entry, uint32_t* count) noexcept;

  // These raise when the heap is exhausted; the table stays whole.
  // An element above every element the table holds goes at the table's
  // end at once, with no search and nothing moved; false, with nothing
  // changed, when it would go elsewhere or the table must first change
  // layout.
  static bool AppendIndex(ScriptHeap& heap, PropertyBlock& table, uint32_t index,
                          uint8_t attributes, const EngineValue& value);
  static void AddName(ScriptHeap& heap, PropertyBlock& table, ScriptCell* name, uint8_t attributes,
                      const EngineValue& value);
  static void InsertIndex(ScriptHeap& heap, PropertyBlock& table, uint32_t position, uint32_t index,
                          uint8_t attributes, const EngineValue& value);

  static void RemoveEntry(PropertyBlock& table, const PropertyEntry& entry) noexcept;
  static void RemoveIndexAt(PropertyBlock& table, uint32_t position) noexcept;
  static void RemoveIndexesFrom(PropertyBlock& table, uint32_t first) noexcept;

  // Every own entry, enumerable or not.
  static PropertyCounts Count(const PropertyBlock& table) noexcept;
  // The key and flags of every entry as the table keeps them, the order
  // NameAt and IndexAt follow; equal sequences give equal enumerations.
  // The walk stops where visit answers false.
  using KeyVisit = bool (*)(void* data, uintptr_t key, uint8_t flags);
  static void VisitKeys(PropertyBlock& table, KeyVisit visit, void* data) noexcept;
  static bool NameAt(PropertyBlock& table, uint32_t n, PropertyEntry* entry) noexcept;
  static bool IndexAt(PropertyBlock& table, uint32_t n, PropertyEntry* entry) noexcept;

 private:
  static unsigned KeyMatches(const PropertyBlock& block, uintptr_t key) noexcept {
#if defined(__SSE2__) && UINTPTR_MAX == UINT64_MAX
    // Two keys a register: a key matches where both its halves do.
    const __m128i wanted = _mm_set1_epi64x(static_cast<long long>(key));
    __m128i low = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block.keys)), wanted);
    __m128i high = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block.keys + 2)), wanted);
    low = _mm_and_si128(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(2, 3, 0, 1)));
    high = _mm_and_si128(high, _mm_shuffle_epi32(high, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<unsigned>(_mm_movemask_pd(_mm_castsi128_pd(low))) |
           static_cast<unsigned>(_mm_movemask_pd(_mm_castsi128_pd(high))) << 2;
#else
    return unsigned(block.keys[0] == key) | unsigned(block.keys[1] == key) << 1 |
           unsigned(block.keys[2] == key) << 2 | unsigned(block.keys[3] == key) << 3;
#endif
  }

 public:
  // A short table's chain searched in order; the entry is answered in
  // registers, none left in memory for a caller that only reads. A null
  // block when the name is missing.
  static PropertyEntry LinearName(PropertyBlock& table, const ScriptCell* name) noexcept {
    uint32_t ordinal = 0;
    return LinearName(table, name, &ordinal);
  }
  // The same, with *ordinal the place of the found entry's block in the
  // chain (0 for the table's own).
  static PropertyEntry LinearName(PropertyBlock& table, const ScriptCell* name,
                                  uint32_t* ordinal) noexcept {
    // Empty entries hold key 0, which no name matches.
    uintptr_t key = reinterpret_cast<uintptr_t>(name);
    uint32_t n = 0;
    for (PropertyBlock* block = &table;; ++n) {
      // All four keys at once: one branch a block, not one an entry.
      for (unsigned matches = KeyMatches(*block, key); matches; matches &= matches - 1) {
        int i = std::countr_zero(matches);
        if (!(block->flags[i] & PROPERTY_INDEX_KEY)) {
          *ordinal = n;
          return {block, i};
        }
      }
      if (!block->next) return {};
      block = &block->next->block;
    }
  }

 private:
  static bool FindIndexedName(PropertyBlock& table, const ScriptCell* name, PropertyEntry* entry) noexcept;
  static void ConvertToIndexed(ScriptHeap& heap, PropertyBlock& table);
};

struct ScriptEngineGlobals;

// Put answers of the array rules.
enum ArrayPutResult { ARRAY_PUT_DONE = 0, ARRAY_PUT_NEEDS_NUMBER = 2, ARRAY_PUT_RANGE_ERROR = 4 };

class ScriptArray {
 public:
  // Length 0 and a "length" property that is neither enumerable nor deletable.
  static ArrayObjectCell* Create(ScriptEngineGlobals& globals, ScriptObjectCell* prototype);
  static void PutIndex(ScriptEngineGlobals& globals, ArrayObjectCell* array, uint32_t index, const EngineValue& value,
                       uint8_t attributes);
  // "length" takes a number (an object must be converted first) and
  // drops the elements past it.
  static ArrayPutResult PutName(ScriptEngineGlobals& globals, ArrayObjectCell* array, ScriptCell* name,
                                const EngineValue& value, uint8_t attributes);
};

class ScriptGlobalObject {
 public:
  static GlobalObjectCell* Create(ScriptHeap& heap, HostObject* host_data);
};

// A store by the attribute rules: a new entry takes the attributes; an
// existing one keeps its own and a read-only one is left alone, unless the
// store forces.
void OverwriteEntry(const PropertyEntry& entry, const EngineValue& value, uint8_t attributes) noexcept;
void StoreOwnNamed(ScriptHeap& heap, PropertyBlock& table, ScriptCell* name, const EngineValue& value,
                   uint8_t attributes);
void StoreOwnIndexed(ScriptHeap& heap, PropertyBlock& table, uint32_t index, const EngineValue& value,
                     uint8_t attributes);
