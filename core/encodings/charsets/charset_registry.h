// CharsetRegistry: charset labels to canonical names, and the small ids
// (1 to 200) that documents and readers carry instead of charset names,
// the first of them the built-in charsets of the table file.
#pragma once

#include <cstdint>

#include "core/base/records/packed_table_index.h"

class CharsetRegistry {
 public:
  static constexpr int MAX_IDS = 200;

  CharsetRegistry() noexcept = default;
  CharsetRegistry(const CharsetRegistry&) = delete;
  CharsetRegistry& operator=(const CharsetRegistry&) = delete;
  ~CharsetRegistry() { Destroy(); }

  // The canonical name of a label in any spelling ("ISO_8859-1:1987",
  // "x-sjis", "Latin1"), a static string; null when it has none or for null.
  static const char* CanonicalNameOf(const char* label);

  // The names of the store's "charsets" table become ids 1, 2, ... in
  // table order, kept for good; without the table the registry starts
  // empty. The table stays acquired until Destroy.
  void Load(PackedTableIndex* tables) noexcept;
  // Frees every registered name and releases the table.
  void Destroy() noexcept;

  // The id of the name as spelt (case counts), registered when new with no
  // references; 0 for null, empty or no room. Raises STATUS_NO_MEMORY.
  uint16_t IdOf(const char* name);
  // The name as registered; null for 0 or an unknown id.
  const char* NameOf(uint16_t id) const noexcept;
  const char* CanonicalNameOfId(uint16_t id) const noexcept { return CanonicalNameOf(NameOf(id)); }
  // An id nobody references may be given to another name once the table
  // is full; built-in ids are never reused.
  void AddRef(uint16_t id) noexcept;
  void Release(uint16_t id) noexcept;

  int Count() const noexcept { return count_; }

 private:
  static constexpr int32_t BUILT_IN = -1;
  struct Entry {
    const char* name;
    int32_t references;  // BUILT_IN: the name lies in the table
  };

  Entry entries_[MAX_IDS] = {};
  int count_ = 0;
  PackedTableIndex* tables_ = nullptr;
  const uint8_t* names_ = nullptr;
};
