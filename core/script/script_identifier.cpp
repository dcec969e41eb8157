#include "core/script/script_identifier.h"

#include <algorithm>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/base/strings/integer_text.h"
#include "core/script/script_heap.h"
#include "core/script/script_string.h"

namespace {

// From the last character to the first, each folded in by a multiply
// (FNV's), starting from the length; the high half is folded into the low
// at the end, as bucket counts are small multiples of powers of two.
template <class Char>
uint32_t HashChars(const Char* chars, size_t length) noexcept {
  uint32_t hash = static_cast<uint32_t>(length) * 0x9e3779b1u;
  for (size_t i = length; i-- > 0;) {
    hash = (hash ^ static_cast<std::make_unsigned_t<Char>>(chars[i])) * 0x01000193u;
  }
  return hash ^ (hash >> 16);
}

// Equal texts have equal hashes, so the stored hash turns most entries of a
// crowded chain away before their characters are read.
template <class Char>
bool SameText(const ScriptIdentifier* entry, uint32_t hash, const Char* chars,
              size_t length) noexcept {
  if (entry->hash != hash || entry->length != length) return false;
  // Texts sharing a hash mostly differ in a character or two, found sooner
  // than a library call would be made.
  const char16_t* own = entry->Chars();
  for (size_t i = length; i-- > 0;) {
    if (own[i] != static_cast<std::make_unsigned_t<Char>>(chars[i])) return false;
  }
  return true;
}

}  // namespace

uint32_t HashIdentifierText(std::u16string_view text) noexcept {
  return HashChars(text.data(), text.size());
}
uint32_t HashIdentifierText(std::string_view text) noexcept {
  return HashChars(text.data(), text.size());
}

uint32_t ParseArrayIndex(const char16_t* first, const char16_t* last) noexcept {
  if (first == last) return NOT_ARRAY_INDEX;
  if (last - first > 1 && *first == u'0') return NOT_ARRAY_INDEX;
  uint64_t value = 0;
  for (const char16_t* at = first; at < last; ++at) {
    if (*at < u'0' || *at > u'9') return NOT_ARRAY_INDEX;
    value = value * 10 + (*at - u'0');
    if (value > NOT_ARRAY_INDEX) return NOT_ARRAY_INDEX;
  }
  return static_cast<uint32_t>(value);
}

IdentifierTable::~IdentifierTable() { CoreFree(buckets_); }

Status IdentifierTable::Init() {
  CoreFree(buckets_);
  buckets_ = static_cast<ScriptIdentifier**>(CoreAlloc(INITIAL_BUCKETS * sizeof(ScriptIdentifier*)));
  if (!buckets_) return STATUS_NO_MEMORY;
  std::fill_n(buckets_, INITIAL_BUCKETS, nullptr);
  bucket_count_ = INITIAL_BUCKETS;
  count_ = 0;
  generated_ = GENERATED_FIRST;
  std::fill_n(value_names_, VALUE_NAME_SLOTS, ValueNameSlot());
  last_string_ = StringSlot();
  return STATUS_OK;
}

ScriptIdentifier* IdentifierTable::Find(std::u16string_view text,
                                        uint32_t* hash_out) const noexcept {
  uint32_t hash = HashIdentifierText(text);
  if (hash_out) *hash_out = hash;
  for (ScriptIdentifier* entry = buckets_[hash % bucket_count_]; entry; entry = entry->next) {
    if (SameText(entry, hash, text.data(), text.size())) return entry;
  }
  return nullptr;
}

ScriptIdentifier* IdentifierTable::FindString(const StringCell* string) noexcept {
  // A string that grew in place or took another buffer is no longer the
  // one remembered.
  const StringSlot& last = last_string_;
  if (last.string == string && last.buffer == string->buffer && last.start == StringStart(string) &&
      last.length == string->length) {
    return last.name;
  }
  ScriptIdentifier* name = Find(StringText(string));
  if (name != nullptr) last_string_ = {string, string->buffer, StringStart(string), string->length, name};
  return name;
}

ScriptIdentifier* IdentifierTable::FindNarrow(std::string_view text) const noexcept {
  uint32_t hash = HashIdentifierText(text);
  for (ScriptIdentifier* entry = buckets_[hash % bucket_count_]; entry; entry = entry->next) {
    if (SameText(entry, hash, text.data(), text.size())) return entry;
  }
  return nullptr;
}

void IdentifierTable::Grow() {
  size_t new_count = bucket_count_ * 2;
  auto* fresh = static_cast<ScriptIdentifier**>(AllocateOrRaise(new_count * sizeof(ScriptIdentifier*)));
  std::fill_n(fresh, new_count, nullptr);
  for (size_t b = 0; b < bucket_count_; ++b) {
    for (ScriptIdentifier* entry = buckets_[b]; entry;) {
      ScriptIdentifier* next = entry->next;
      size_t to = entry->hash % new_count;
      entry->next = fresh[to];
      fresh[to] = entry;
      entry = next;
    }
  }
  CoreFree(buckets_);
  buckets_ = fresh;
  bucket_count_ = new_count;
}

ScriptIdentifier* IdentifierTable::Insert(size_t length, uint32_t hash) {
  if (length > (UINT32_MAX - sizeof(ScriptIdentifier)) / 2 - 1) ScriptHeap::RaiseAllocationFailure(SIZE_MAX);
  size_t bytes = sizeof(ScriptIdentifier) + (length + 1) * sizeof(char16_t);
  auto* identifier = static_cast<ScriptIdentifier*>(heap_.AllocateCell(bytes, KindBits(CELL_KIND_IDENTIFIER) | CELL_YOUNG));
  identifier->next = nullptr;
  identifier->hash = hash;
  identifier->length = static_cast<uint32_t>(length);
  identifier->Chars()[length] = 0;
  // The cell is young, so a raise from here leaves no dangling entry.
  if (count_ > bucket_count_ * 3 / 4) Grow();
  size_t bucket = hash % bucket_count_;
  identifier->next = buckets_[bucket];
  buckets_[bucket] = identifier;
  ++count_;
  return identifier;
}

ScriptIdentifier* IdentifierTable::Intern(std::u16string_view text, uint32_t hash) {
  ScriptIdentifier* identifier = Insert(text.size(), hash);
  std::copy(text.begin(), text.end(), identifier->Chars());
  return identifier;
}

ScriptIdentifier* IdentifierTable::Intern(std::u16string_view text) { return Intern(text, HashIdentifierText(text)); }

ScriptIdentifier* IdentifierTable::Intern(StringCell* string) { return Intern(StringText(string)); }

ScriptIdentifier* IdentifierTable::Intern(std::string_view text) {
  ScriptIdentifier* identifier = Insert(text.size(), HashIdentifierText(text));
  std::transform(text.begin(), text.end(), identifier->Chars(),
                 [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
  return identifier;
}

ScriptIdentifier* IdentifierTable::FindOrIntern(std::u16string_view text) {
  uint32_t hash;
  ScriptIdentifier* found = Find(text, &hash);
  return found ? found : Intern(text, hash);
}

ScriptIdentifier* IdentifierTable::FindOrIntern(std::string_view text) {
  ScriptIdentifier* found = FindNarrow(text);
  return found ? found : Intern(text);
}

ScriptIdentifier* IdentifierTable::NewGeneratedName() {
  if (generated_ >= GENERATED_END) generated_ = GENERATED_FIRST;
  char text[DECIMAL_TEXT_SIZE];
  int length = FormatDecimal(static_cast<int32_t>(generated_), text);
  ScriptIdentifier* name = FindOrIntern(std::string_view(text, static_cast<size_t>(length)));
  ++generated_;
  return name;
}

namespace {

// ".T" and eight letters "A" to "P", the lowest four bits first.
void ValueNameText(uint32_t value, char (&text)[10]) noexcept {
  text[0] = '.';
  text[1] = 'T';
  for (int k = 0; k < 8; ++k) text[2 + k] = static_cast<char>('A' + ((value >> (4 * k)) & 0xf));
}

}  // namespace

ScriptIdentifier* IdentifierTable::FindValueName(uint32_t value) noexcept {
  // Hidden variables are read by these names at every access: the last few
  // are kept, until a collection drops them.
  ValueNameSlot& slot = value_names_[value % VALUE_NAME_SLOTS];
  if (slot.name != nullptr && slot.value == value) return slot.name;
  char text[10];
  ValueNameText(value, text);
  ScriptIdentifier* name = FindNarrow(std::string_view(text, sizeof text));
  if (name != nullptr) slot = {value, name};
  return name;
}

ScriptIdentifier* IdentifierTable::ValueName(uint32_t value) {
  if (ScriptIdentifier* name = FindValueName(value)) return name;
  char text[10];
  ValueNameText(value, text);
  ScriptIdentifier* name = Intern(std::string_view(text, sizeof text));
  value_names_[value % VALUE_NAME_SLOTS] = {value, name};
  return name;
}

void IdentifierTable::Purge() noexcept {
  peak_ = std::max(peak_, count_);
  // The string may be freed, its place taken by another.
  last_string_ = StringSlot();
  for (ValueNameSlot& slot : value_names_) {
    if (slot.name != nullptr && !slot.name->IsMarked()) slot = ValueNameSlot();
  }
  // Each step waits on the memory of the next identifier: several chains
  // are walked a step at a time in turn, so their waits overlap.
  constexpr size_t WALKS = 8;
  ScriptIdentifier** links[WALKS];
  size_t walking = 0;
  size_t next_bucket = 0;
  for (;;) {
    while (walking < WALKS && next_bucket < bucket_count_) {
      ScriptIdentifier** head = &buckets_[next_bucket++];
      if (*head != nullptr) links[walking++] = head;
    }
    if (walking == 0) break;
    for (size_t k = 0; k < walking;) {
      ScriptIdentifier** link = links[k];
      if ((*link)->IsMarked()) {
        link = &(*link)->next;
      } else {
        *link = (*link)->next;
        --count_;
      }
      if (*link != nullptr) {
        links[k++] = link;
      } else {
        links[k] = links[--walking];
      }
    }
  }
}
