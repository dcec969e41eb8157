// Interned names: every distinct text exists once as an identifier cell, so
// names compare by identity. The table is weak: after each mark phase it
// drops the identifiers that nothing reached.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/script/script_cell.h"

class ScriptHeap;

// Cell kind 3. Header bit 0 marks a reserved word.
struct ScriptIdentifier : ScriptCell {
  ScriptIdentifier* next;
  // A full word, where it costs no space: with every character mixed into
  // all its bits, names a character apart, as generated keys are, fall in
  // different buckets however many there are.
  uint32_t hash;
  // 16 bits on the device; wider here, where it costs no space, so that a
  // name past 65535 characters keeps its own text.
  uint32_t length;
  char16_t* Chars() noexcept { return reinterpret_cast<char16_t*>(this + 1); }
  const char16_t* Chars() const noexcept { return reinterpret_cast<const char16_t*>(this + 1); }
  std::u16string_view Text() const noexcept { return {Chars(), length}; }
  bool IsReserved() const noexcept { return (header & CELL_OWNER_BIT) != 0; }
};

uint32_t HashIdentifierText(std::u16string_view text) noexcept;
uint32_t HashIdentifierText(std::string_view text) noexcept;

// The value of a canonical array index text (no sign, no leading zero, at
// most 4294967294), else NOT_ARRAY_INDEX.
inline constexpr uint32_t NOT_ARRAY_INDEX = 0xffffffffu;
uint32_t ParseArrayIndex(const char16_t* first, const char16_t* last) noexcept;

struct StringCell;

class IdentifierTable {
 public:
  static constexpr size_t INITIAL_BUCKETS = 10;
  static constexpr uint32_t GENERATED_FIRST = 10000000;
  static constexpr uint32_t GENERATED_END = 100000000;

  explicit IdentifierTable(ScriptHeap& heap) noexcept : heap_(heap) {}
  IdentifierTable(const IdentifierTable&) = delete;
  IdentifierTable& operator=(const IdentifierTable&) = delete;
  ~IdentifierTable();

  Status Init();

  ScriptIdentifier* Find(std::u16string_view text, uint32_t* hash_out = nullptr) const noexcept;
  ScriptIdentifier* FindNarrow(std::string_view text) const noexcept;
  // Find of a string's text. The last string found is remembered, as it
  // stands, until a collection: a read and a write by one key ask twice.
  ScriptIdentifier* FindString(const StringCell* string) noexcept;
  // Each makes a new identifier (the caller has looked first); a failure
  // raises as the heap does.
  ScriptIdentifier* Intern(std::u16string_view text);
  ScriptIdentifier* Intern(std::u16string_view text, uint32_t hash);
  ScriptIdentifier* Intern(StringCell* string);
  ScriptIdentifier* Intern(std::string_view text);
  // Found, or else interned.
  ScriptIdentifier* FindOrIntern(std::u16string_view text);
  ScriptIdentifier* FindOrIntern(std::string_view text);

  // The decimal text of the counter, which then grows; from 100,000,000 it
  // starts again at 10,000,000.
  ScriptIdentifier* NewGeneratedName();
  // ".T" and eight letters "A" to "P", the lowest four bits first.
  ScriptIdentifier* ValueName(uint32_t value);
  // That name when it exists; never allocates.
  ScriptIdentifier* FindValueName(uint32_t value) noexcept;

  // Unlinks every identifier the mark phase did not reach.
  void Purge() noexcept;

  size_t Count() const noexcept { return count_; }
  size_t PeakCount() const noexcept { return peak_; }
  size_t BucketCount() const noexcept { return bucket_count_; }
  uint32_t GeneratedCounter() const noexcept { return generated_; }
  void SetGeneratedCounter(uint32_t counter) noexcept { generated_ = counter; }

 private:
  ScriptIdentifier* Insert(size_t length, uint32_t hash);
  void Grow();

  struct ValueNameSlot {
    uint32_t value = 0;
    ScriptIdentifier* name = nullptr;
  };
  static constexpr size_t VALUE_NAME_SLOTS = 16;

  ScriptHeap& heap_;
  ValueNameSlot value_names_[VALUE_NAME_SLOTS];
  struct StringSlot {
    const StringCell* string = nullptr;
    const void* buffer = nullptr;
    uint32_t start = 0;
    uint32_t length = 0;
    ScriptIdentifier* name = nullptr;
  };
  StringSlot last_string_;
  ScriptIdentifier** buckets_ = nullptr;
  size_t bucket_count_ = 0;
  size_t count_ = 0;
  size_t peak_ = 0;
  uint32_t generated_ = GENERATED_FIRST;
};
