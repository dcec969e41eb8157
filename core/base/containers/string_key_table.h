// A PtrHashTable keyed by terminated 16-bit strings, with or without case.
// The table does not copy its keys: each key must live as long as its entry
// (typically it is text inside the data object). A subclass says how its data
// objects are deleted by the deleter it passes; they are deleted with the table.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_hash_table.h"
#include "core/base/strings/uni_char.h"

// djb2 over the 16-bit units; without case, units are folded to lower case
// first, so keys equal without case hash alike.
class UniStringHashFunctions : public HashFunctions {
 public:
  explicit UniStringHashFunctions(bool case_sensitive) noexcept : case_sensitive_(case_sensitive) {}

  uint32_t Hash(const void* key) const override;
  bool KeysEqual(const void* first, const void* second) const override;
  bool IsCaseSensitive() const noexcept { return case_sensitive_; }

 private:
  bool case_sensitive_;
};

uint32_t HashUniStringDjb2(const uni_char* text, bool case_sensitive) noexcept;

class StringKeyTable : public PtrHashTable {
 public:
  StringKeyTable(bool case_sensitive, HashDataDeleter deleter) noexcept
      : PtrHashTable(&functions_, deleter), functions_(case_sensitive) {}
  ~StringKeyTable() override;

  bool IsCaseSensitive() const noexcept { return functions_.IsCaseSensitive(); }
  // The key's hash as the table's functions give it, without a call
  // through them (for GetDataHashed).
  uint32_t HashKey(const uni_char* key) const noexcept {
    return HashUniStringDjb2(key, IsCaseSensitive());
  }

  // The keys are strings only: these hide the untyped key forms.
  Status Add(const uni_char* key, void* data) noexcept { return PtrHashTable::Add(key, data); }
  void AddOrRaise(const uni_char* key, void* data) { PtrHashTable::AddOrRaise(key, data); }
  template <class T>
  Status GetData(const uni_char* key, T** data) const noexcept {
    return PtrHashTable::GetData(key, data);
  }
  bool Contains(const uni_char* key) const noexcept { return PtrHashTable::Contains(key); }
  Status Remove(const uni_char* key, void** data) noexcept { return PtrHashTable::Remove(key, data); }

 private:
  UniStringHashFunctions functions_;
};
