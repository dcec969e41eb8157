// XmlDtdNameIndex: one table of a document type definition by name (its
// elements, attribute pairs, entities or notations). Open addressing over
// a power of two with each name's hash, length and first units kept beside
// its item, so a lookup in a large DTD reads one slot, not the item nor
// (for a short name) the name. Items and names are owned elsewhere and
// outlive their entries. Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class XmlDtdNameIndex {
 public:
  XmlDtdNameIndex() noexcept = default;
  XmlDtdNameIndex(const XmlDtdNameIndex&) = delete;
  XmlDtdNameIndex& operator=(const XmlDtdNameIndex&) = delete;
  ~XmlDtdNameIndex();

  int32_t Count() const noexcept { return count_; }

  // The first item entered with the hash and name for which rest(item)
  // also holds (the other half of a pair key); null when none.
  template <class T, class Rest>
  T* Find(uint32_t hash, const uni_char* name, int32_t length, Rest&& rest) const noexcept {
    if (count_ == 0) return nullptr;
    Head head;
    FillHead(&head, name, length);
    for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (!slot.item) return nullptr;
      if (slot.hash == hash && slot.length == length && slot.head.words[0] == head.words[0] &&
          slot.head.words[1] == head.words[1] &&
          (length <= HEAD_UNITS || SameUnits(slot.name + HEAD_UNITS, name + HEAD_UNITS, length - HEAD_UNITS)) &&
          rest(*static_cast<const T*>(slot.item))) {
        return static_cast<T*>(slot.item);
      }
    }
  }
  template <class T>
  T* Find(uint32_t hash, const uni_char* name, int32_t length) const noexcept {
    return Find<T>(hash, name, length, [](const T&) { return true; });
  }

  // Starts fetching the slot a look-up of the hash reads first.
  void Prefetch(uint32_t hash) const noexcept {
    if (slots_) __builtin_prefetch(&slots_[hash & mask_]);
  }

  // Enters an item under its name; STATUS_NO_MEMORY leaves the index as
  // it was.
  [[nodiscard]] Status Add(uint32_t hash, const uni_char* name, int32_t length, void* item) noexcept;

 private:
  static constexpr int32_t HEAD_UNITS = 8;
  // A name's first units, the rest zero.
  struct Head {
    uint64_t words[2];
  };
  struct Slot {
    uint32_t hash;
    int32_t length;
    Head head;
    const uni_char* name;
    void* item;
  };
  static void FillHead(Head* head, const uni_char* name, int32_t length) noexcept {
    head->words[0] = head->words[1] = 0;
    const int32_t units = length < HEAD_UNITS ? length : HEAD_UNITS;
    if (units > 0) std::memcpy(head->words, name, static_cast<size_t>(units) * sizeof(uni_char));
  }
  // Declared names are short: comparing in place beats calling out.
  static bool SameUnits(const uni_char* a, const uni_char* b, int32_t length) noexcept {
    for (int32_t i = 0; i < length; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  [[nodiscard]] Status Grow() noexcept;
  void Place(const Slot& entry) noexcept;

  Slot* slots_ = nullptr;
  size_t mask_ = 0;
  int32_t count_ = 0;
};
