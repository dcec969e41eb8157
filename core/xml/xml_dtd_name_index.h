// XmlDtdNameIndex: one table of a document type definition by name (its
// elements, attribute pairs, entities or notations). Open addressing over
// a power of two with each name's hash kept beside its item, so a lookup
// in a large DTD mostly reads one slot and compares names only when the
// hashes agree. The items are owned elsewhere; the first added wins.
// Core thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/status/status.h"

class XmlDtdNameIndex {
 public:
  XmlDtdNameIndex() noexcept = default;
  XmlDtdNameIndex(const XmlDtdNameIndex&) = delete;
  XmlDtdNameIndex& operator=(const XmlDtdNameIndex&) = delete;
  ~XmlDtdNameIndex();

  int32_t Count() const noexcept { return count_; }

  // The first item of the hash for which same(item) holds; null when none.
  template <class T, class Same>
  T* Find(uint32_t hash, Same&& same) const noexcept {
    if (count_ == 0) return nullptr;
    for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (!slot.item) return nullptr;
      if (slot.hash == hash && same(*static_cast<const T*>(slot.item))) return static_cast<T*>(slot.item);
    }
  }

  // Enters an item the index does not hold yet; STATUS_NO_MEMORY leaves
  // the index as it was.
  [[nodiscard]] Status Add(uint32_t hash, void* item) noexcept;

 private:
  struct Slot {
    uint32_t hash;
    void* item;
  };
  [[nodiscard]] Status Grow() noexcept;
  void Place(uint32_t hash, void* item) noexcept;

  Slot* slots_ = nullptr;
  size_t mask_ = 0;
  int32_t count_ = 0;
};
