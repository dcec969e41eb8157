/*
 * Fills the open-addressing table that the header's Find probes. Add makes room through Grow when
 * needed, then Place puts the finished slot into the first free one from its hash onward. Grow
 * places the old entries again under the new mask before it frees their table.
 */
#include "core/xml/xml_dtd_name_index.h"

#include <cstring>

#include "core/base/memory/core_alloc.h"

namespace {
constexpr size_t FIRST_SLOTS = 16;
}  // namespace

XmlDtdNameIndex::~XmlDtdNameIndex() { CoreFree(slots_); }

// Ends only because Add keeps free slots: with 16 slots the ninth entry grows the table first.
void XmlDtdNameIndex::Place(const Slot& entry) noexcept {
  size_t at = entry.hash & mask_;
  while (slots_[at].item) at = (at + 1) & mask_;
  slots_[at] = entry;
}

Status XmlDtdNameIndex::Grow() noexcept {
  const size_t old_size = slots_ ? mask_ + 1 : 0;
  const size_t size = old_size ? old_size * 2 : FIRST_SLOTS;
  if (size > SIZE_MAX / sizeof(Slot)) return STATUS_NO_MEMORY;
  auto* slots = static_cast<Slot*>(CoreAlloc(size * sizeof(Slot)));
  if (!slots) return STATUS_NO_MEMORY;
  std::memset(slots, 0, size * sizeof(Slot));
  Slot* old = slots_;
  slots_ = slots;
  mask_ = size - 1;
  for (size_t i = 0; i < old_size; ++i) {
    if (old[i].item) Place(old[i]);
  }
  CoreFree(old);
  return STATUS_OK;
}

Status XmlDtdNameIndex::Add(uint32_t hash, const uni_char* name, int32_t length, void* item) noexcept {
  // At most half full, so that probes stay short.
  if (!slots_ || static_cast<size_t>(count_ + 1) * 2 > mask_ + 1) RETURN_IF_ERROR(Grow());
  Slot entry{hash, length, {}, name, item};
  FillHead(&entry.head, name, length);
  Place(entry);
  ++count_;
  return STATUS_OK;
}
