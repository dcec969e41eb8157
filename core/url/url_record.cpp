/*
 * Shares one record among URLs with the same name and deletes it once nothing holds it. A record
 * has two counts, references and uses, and lives while either is above zero. The table keeps
 * shared records in a store searched by name and unique ones in a list that lookups never search.
 */
#include "core/url/url_record.h"

#include "core/base/memory/own.h"
#include "core/url/url_authority.h"

int32_t UrlRecord::DecRef(int32_t n) noexcept {
  // Clamps at 0 and never deletes; a caller that wants the record gone has to go through a
  // release.
  references_ = n >= references_ ? 0 : references_ - n;
  return references_;
}

void UrlRecord::Release() noexcept {
  if (references_ > 0) --references_;
  DeleteIfUnused();
}

void UrlRecord::ReleaseUse() noexcept {
  if (uses_ > 0) --uses_;
  DeleteIfUnused();
}

void UrlRecord::DeleteIfUnused() noexcept {
  if (references_ > 0 || uses_ > 0) return;
  // Must come before the delete, or the table would keep a dangling pointer.
  if (table_) table_->Forget(this);
  delete this;
}

UrlTable::~UrlTable() {
  while (UrlRecord* record = store_.First()) {
    Forget(record);
    // A record still held survives without a table and deletes itself on its last release.
    if (record->references_ == 0 && record->uses_ == 0) delete record;
  }
  while (ListItem* item = unique_.First()) Forget(static_cast<UrlRecord*>(item));
}

void UrlTable::Forget(UrlRecord* record) noexcept {
  if (record->table_ != this) return;
  if (record->unique_) {
    record->Unlink();
  } else {
    store_.Remove(record);
    --count_;
  }
  record->table_ = nullptr;
}

Status UrlTable::FindOrAdd(const UrlParts& parts, bool unique, UrlRecord** out) {
  return FindOrAdd(parts, nullptr, unique, out);
}

Status UrlTable::FindOrAddTaking(UrlParts* parts, bool unique, UrlRecord** out) {
  return FindOrAdd(*parts, parts, unique, out);
}

Status UrlTable::FindOrAdd(const UrlParts& parts, UrlParts* taken, bool unique, UrlRecord** out) {
  *out = nullptr;
  // Built without the fragment, so "/a#x" and "/a#y" share a record.
  RETURN_IF_ERROR(BuildUrlName(parts, 0, false, &lookup_name_));
  if (!unique) {
    if (UrlRecord* found = store_.Find(lookup_name_.CStr())) {
      *out = found;
      return STATUS_OK;
    }
  }
  Own<UrlRecord> record = MakeOwn<UrlRecord>();
  if (!record) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(record->name_.Set(lookup_name_.CStr(), lookup_name_.Length()));
  if (taken) {
    // Taking moves the texts instead of copying them, so later failures go through fail.
    record->parts_.TakeFrom(*taken);
  } else {
    RETURN_IF_ERROR(record->parts_.CopyFrom(parts));
  }
  record->parts_.DropFragment();
  // On failure the taken parts go back to the caller.
  auto fail = [&](Status status) {
    if (taken) taken->TakeFrom(record->parts_);
    return status;
  };
  if (record->parts_.has_authority && !UrlAuthority::FindOrAdd(&authorities_, &record->parts_, true))
    return fail(STATUS_NO_MEMORY);
  record->unique_ = unique;
  if (unique) {
    record->AppendTo(&unique_);
  } else {
    // The name is set by now, as the store finds records by it.
    const Status added = store_.Add(record.get());
    if (added != STATUS_OK) return fail(added);
    ++count_;
  }
  record->table_ = this;
  *out = record.release();
  return STATUS_OK;
}

void UrlTable::RemoveRecord(UrlRecord* record) noexcept {
  if (!record || record->table_ != this || record->unique_) return;
  store_.Remove(record);
  --count_;
  // Held pointers stay valid, but the next lookup of this name makes a new record. Setting unique_
  // makes Forget unlink it from the list instead of the store.
  record->unique_ = true;
  record->AppendTo(&unique_);
}
