/*
 * Layers per-host values over the base group's global ones. ReadOverrides builds hosts_ from the
 * store's two files, one record per host with its integer and string overrides by row index, and
 * the getters search it before falling back to PrefGroup. Writes go the other way:
 * CheckedHostAndIndex validates, the held record is changed, the store writes the file entry, and
 * a failure there undoes the record. The store calls back into the group to reread, forget an
 * entry or detach, so records may be deleted during a store call.
 */
#include "core/prefs/host/host_pref_group.h"

#include <string_view>
#include <utility>

#include "core/base/memory/own.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/cstring8.h"
#include "core/base/strings/integer_text.h"
#include "core/base/status/raise.h"
#include "core/base/containers/string_vector.h"
#include "core/base/strings/uni_cstring.h"
#include "core/prefs/host/host_name.h"
#include "core/prefs/host/host_override_store.h"
#include "core/prefs/ini_file.h"

HostPrefGroup::HostPrefGroup(int32_t id, const PrefTable& table) noexcept : PrefGroup(id, table) {}

HostPrefGroup::~HostPrefGroup() {
  // Otherwise the store would go on calling a destroyed group. The pointer is null when the store
  // went first.
  if (store_) store_->RemoveGroup(this);
}

Status HostPrefGroup::SetOverrideStore(HostOverrideStore* store) {
  if (store_ == store) return store ? ReadOverrides() : STATUS_OK;
  if (store_) store_->RemoveGroup(this);
  // Set before AddGroup, which calls ReadOverrides at once; with store_ still null that would
  // return STATUS_OK having read nothing.
  store_ = store;
  hosts_.reset();
  if (!store_) return STATUS_OK;
  Status status = store_->AddGroup(this);
  // A store that failed to take the group would never detach it.
  if (status.IsError()) {
    store_->RemoveGroup(this);
    store_ = nullptr;
  }
  return status;
}

// Runs inside the store's destructor, in the loop over its groups, so it must not call
// RemoveGroup.
void HostPrefGroup::DetachStore() noexcept {
  store_ = nullptr;
  hosts_.reset();
}

// ---- Reading the files

bool HostPrefGroup::FindEntryRow(const char* entry, bool* is_int, int32_t* index) const noexcept {
  const char* split = entry;
  while (*split && *split != HostOverrideStore::SECTION_KEY_SEPARATOR) ++split;
  // The split is at the first separator: "Network|Max|Size" means section "Network" and key
  // "Max|Size". No separator or an empty section is no entry.
  if (!*split || split == entry) return false;
  char section[128];
  size_t length = static_cast<size_t>(split - entry);
  // One byte is kept for the terminator, so sections of up to 127 bytes can match.
  if (length >= sizeof(section)) return false;
  for (size_t i = 0; i < length; ++i) section[i] = entry[i];
  section[length] = 0;
  const char* key = split + 1;
  // Integer rows are tried first and win if both tables hold the name.
  int32_t found = PrefGroup::FindInt(section, key);
  if (found >= 0) {
    *is_int = true;
    *index = found;
    return true;
  }
  found = PrefGroup::FindString(section, key);
  if (found < 0) return false;
  *is_int = false;
  *index = found;
  return true;
}

Status HostPrefGroup::ReadEntry(HostRecord* record, const char* entry, const char* value) const {
  bool is_int = false;
  int32_t index = -1;
  // The files are shared by all groups of the store, so an entry unknown here is normal and not an
  // error.
  if (!FindEntryRow(entry, &is_int, &index)) return STATUS_OK;
  // As for writes: a key the fixed file holds is fixed for every host.
  const char* section = is_int ? Table().ints[index].section : Table().strings[index].section;
  const char* key = is_int ? Table().ints[index].key : Table().strings[index].key;
  if (File() && File()->IsFixed(section, key)) return STATUS_OK;
  if (is_int) {
    const PrefIntDef& row = Table().ints[index];
    int32_t number = 0;
    // The null test must come before the string_view, which may not be built from null. A refused
    // number leaves the value already in the record: with a range of 0 to 10, a user line of 11
    // keeps a downloaded 5.
    if (!value || !ParseDecimal(std::string_view(value), &number) || number < row.min_value || number > row.max_value) return STATUS_OK;
    return SetIntIn(record, index, number);
  }
  UniString text;
  if (text.SetFromUtf8(value).IsError()) return STATUS_NO_MEMORY;
  Status status = CheckOverrideString(index, &text);
  // Running out of memory must stop the whole read, or a half-read list would replace the old one;
  // a text that is merely refused loses just its own line.
  if (status == STATUS_NO_MEMORY) return status;
  if (status.IsError()) return STATUS_OK;
  return SetStringIn(record, index, text.CStr());
}

Status HostPrefGroup::ReadFile(const IniFile* file, HostList* hosts) const {
  if (!file->HasLayer(IniFile::LAYER_USER)) return STATUS_OK;
  StringVector names;
  Status status = file->GetSectionNames(&names);
  if (status.IsError()) return status;
  for (int32_t s = 0; s < names.Count(); ++s) {
    UniString host;
    // Names that normalise to the same key share one record, and for the same row the later
    // section's value wins.
    status = NormaliseHostKey(names.Get(s)->CStr(), &host);
    if (status == STATUS_NO_MEMORY) return status;
    if (status.IsError()) continue;  // not a host: the automatic list, a hand-made mistake
    ByteString name8;
    // The section is looked up under its name as written in the file, since the normalised key may
    // differ.
    if (name8.SetUtf8(names.Get(s)->CStr()).IsError()) return STATUS_NO_MEMORY;
    const IniSection* section = file->GetLayerSection(IniFile::LAYER_USER, name8.CStr());
    if (!section) continue;
    bool added = false;
    HostRecord* record = FindOrAddRecord(hosts, &host, &added);
    if (!record) return STATUS_NO_MEMORY;
    for (int32_t e = 0; e < section->EntryCount(); ++e) {
      const IniEntry* entry = section->Entry(e);
      if (entry->IsComment()) continue;
      RETURN_IF_ERROR(ReadEntry(record, entry->key.CStr(), entry->value.CStr()));
    }
    // A record found rather than added already held overrides, so just a new one can be empty
    // here.
    if (added) DropIfEmpty(hosts, record);
  }
  return STATUS_OK;
}

Status HostPrefGroup::ReadOverrides() {
  if (!store_) return STATUS_OK;
  // Built aside and swapped in at the end, so a failure leaves the old list. After the swap,
  // pointers to old records are dead.
  Own<HostList> fresh = MakeOwn<HostList>();
  if (!fresh) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(ReadFile(store_->DownloadedFile(), fresh.get()));
  // Read second, because SetIntIn and SetStringIn overwrite: a user value replaces the downloaded
  // one for the same row.
  RETURN_IF_ERROR(ReadFile(store_->UserFile(), fresh.get()));
  hosts_ = std::move(fresh);
  return STATUS_OK;
}

// ---- Looking up

HostPrefGroup::HostRecord* HostPrefGroup::FindHostIn(const HostList& list, const uni_char* host) noexcept {
  for (int32_t i = 0; i < list.GetCount(); ++i)
    if (HostKeyMatches(list.Get(i)->host.CStr(), host)) return list.Get(i);
  return nullptr;
}

const HostPrefGroup::HostRecord* HostPrefGroup::FindHost(const uni_char* host) const noexcept {
  if (!host || !*host || !hosts_) return nullptr;
  return FindHostIn(*hosts_, host);
}

const HostPrefGroup::IntOverride* HostPrefGroup::FindIntOverride(const HostRecord* record, int32_t index) const noexcept {
  // Null is accepted so that the result of FindHost can be passed straight in.
  if (!record) return nullptr;
  for (int32_t i = 0; i < record->ints.GetCount(); ++i)
    if (record->ints.Get(i)->index == index) return record->ints.Get(i);
  return nullptr;
}

const HostPrefGroup::StringOverride* HostPrefGroup::FindStringOverride(const HostRecord* record,
                                                                       int32_t index) const noexcept {
  if (!record) return nullptr;
  for (int32_t i = 0; i < record->strings.GetCount(); ++i)
    if (record->strings.Get(i)->index == index) return record->strings.Get(i);
  return nullptr;
}

int32_t HostPrefGroup::GetInt(int32_t index, const uni_char* host, bool* overridden) const {
  const IntOverride* own = FindIntOverride(FindHost(host), index);
  if (overridden) *overridden = own != nullptr;
  if (own) return own->value;
  return PrefGroup::GetInt(index, nullptr, nullptr);
}

Status HostPrefGroup::GetString(UniString* out, int32_t index, const uni_char* host, bool* overridden) const {
  const StringOverride* own = FindStringOverride(FindHost(host), index);
  if (overridden) *overridden = own != nullptr;
  if (!own) return PrefGroup::GetString(out, index, nullptr, nullptr);
  // An empty override is still an override: it clears the output and does not fall back to the
  // global value.
  if (own->value.IsEmpty()) {
    out->Set(nullptr).Ignore();
    return STATUS_OK;
  }
  return out->Set(own->value.CStr());
}

int32_t HostPrefGroup::OverrideState(const uni_char* host) const noexcept {
  const HostRecord* record = FindHost(host);
  if (!record || (record->ints.GetCount() == 0 && record->strings.GetCount() == 0)) return OVERRIDE_STATE_NONE;
  // A host with a file override gives 1 | 2 = 3; other overrides alone give 1.
  int32_t state = OVERRIDE_STATE_ACTIVE;
  for (int32_t i = 0; i < record->strings.GetCount(); ++i)
    if (IsFileRow(record->strings.Get(i)->index)) state |= OVERRIDE_STATE_FILES;
  return state;
}

// ---- File overrides

bool HostPrefGroup::IsFileRow(int32_t index) const noexcept {
  // The range is tested before the table is touched; a folder of 0 or more marks a file row.
  return index >= 0 && index < StringCount() && Table().strings[index].folder >= 0;
}

int32_t HostPrefGroup::FileOverrideFolder(const PrefStringDef& row) noexcept {
  // Rows of any other folder resolve in FOLDER_ID_STYLES: 6 stays 6, while 9 becomes 5.
  if (row.folder == FOLDER_ID_STYLES || row.folder == FOLDER_ID_USER_STYLES || row.folder == FOLDER_ID_MY_STYLES)
    return row.folder;
  return FOLDER_ID_STYLES;
}

bool HostPrefGroup::IsSafeRelativeFileName(const uni_char* name) noexcept {
  if (!name || !*name) return false;
  if (*name == u'/' || *name == u'\\') return false;
  const uni_char* part = name;
  // The terminator is handled as the end of the last part, so "dark/site.css" is checked as parts
  // of 4 and 8 characters, while "dark/" and "dark//site.css" fail on a part of length 0.
  for (const uni_char* p = name;; ++p) {
    uni_char c = *p;
    // A colon is refused at any position, as are control characters; zero is left for the test
    // below.
    if (c == u':' || (c > 0 && c < 0x20)) return false;
    if (c == u'/' || c == u'\\' || c == 0) {
      int32_t length = static_cast<int32_t>(p - part);
      if (length == 0) return false;
      if (length == 1 && part[0] == u'.') return false;
      if (length == 2 && part[0] == u'.' && part[1] == u'.') return false;
      if (c == 0) return true;
      part = p + 1;
    }
  }
}

Status HostPrefGroup::CheckOverrideString(int32_t index, UniString* value) const {
  // File rows are judged by name alone and do not go through CheckString.
  if (IsFileRow(index)) return IsSafeRelativeFileName(value->CStr()) ? STATUS_OK : STATUS_NOT_ALLOWED;
  return CheckString(index, value);
}

Status HostPrefGroup::GetFileOverride(int32_t index, const uni_char* host, UniString* name, int32_t* folder) const {
  if (!IsFileRow(index)) return STATUS_MISSING;
  const StringOverride* own = FindStringOverride(FindHost(host), index);
  if (!own) return STATUS_MISSING;
  *folder = FileOverrideFolder(Table().strings[index]);
  return name->Set(own->value.CStr());
}

// ---- Writing

Status HostPrefGroup::SetIntIn(HostRecord* record, int32_t index, int32_t value) {
  // Replacing in place adds no item, which OverrideInt counts on when it puts an old value back.
  // It also keeps one item per index.
  for (int32_t i = 0; i < record->ints.GetCount(); ++i)
    if (record->ints.Get(i)->index == index) {
      record->ints.Get(i)->value = value;
      return STATUS_OK;
    }
  Own<IntOverride> own = MakeOwn<IntOverride>(index, value);
  if (!own) return STATUS_NO_MEMORY;
  return record->ints.Add(std::move(own));
}

Status HostPrefGroup::SetStringIn(HostRecord* record, int32_t index, const uni_char* value) {
  for (int32_t i = 0; i < record->strings.GetCount(); ++i)
    if (record->strings.Get(i)->index == index) return record->strings.Get(i)->value.Set(value ? value : u"");
  Own<StringOverride> own = MakeOwn<StringOverride>();
  if (!own) return STATUS_NO_MEMORY;
  own->index = index;
  // The value is set before the item joins the record, so a failure adds nothing.
  RETURN_IF_ERROR(own->value.Set(value ? value : u""));
  return record->strings.Add(std::move(own));
}

Status HostPrefGroup::CheckedHostAndIndex(const uni_char* host, int32_t index, bool is_int, UniString* key,
                                          ByteString* entry) const {
  if (!store_) return STATUS_NOT_ALLOWED;
  Status status = NormaliseHostKey(host, key);
  if (status.IsError()) return status;
  if (index < 0 || index >= (is_int ? IntCount() : StringCount())) return STATUS_OUT_OF_RANGE;
  const char* section = is_int ? Table().ints[index].section : Table().strings[index].section;
  const char* name = is_int ? Table().ints[index].key : Table().strings[index].key;
  if (!section || !name) return STATUS_NOT_ALLOWED;
  // A key the fixed file holds is fixed for every host as well.
  if (File() && File()->IsFixed(section, name)) return STATUS_NOT_ALLOWED;
  return MakeOverrideEntryName(section, name, entry);
}

HostPrefGroup::HostRecord* HostPrefGroup::FindOrAddRecord(HostList* list, UniString* host, bool* added) {
  *added = false;
  // The key stays with the caller when the record exists, and is moved into the record when one is
  // made; code after a call must therefore use record->host.
  if (HostRecord* found = FindHostIn(*list, host->CStr())) return found;
  Own<HostRecord> record = MakeOwn<HostRecord>();
  if (!record) return nullptr;
  record->host = std::move(*host);
  HostRecord* held = record.get();
  if (list->Add(std::move(record)).IsError()) {
    *host = std::move(held->host);
    return nullptr;
  }
  *added = true;
  return held;
}

void HostPrefGroup::DropIfEmpty(HostList* list, const HostRecord* record) noexcept {
  // This may free the record, so callers must not use it afterwards.
  if (record->ints.GetCount() == 0 && record->strings.GetCount() == 0) list->Take(list->Find(record)).reset();
}

HostPrefGroup::HostRecord* HostPrefGroup::RecordForWrite(UniString* host, bool* added) {
  *added = false;
  if (!hosts_) hosts_ = MakeOwn<HostList>();
  return hosts_ ? FindOrAddRecord(hosts_.get(), host, added) : nullptr;
}

template <class Override>
void HostPrefGroup::RemoveIndex(OwningPtrVector<Override>* list, int32_t index) noexcept {
  // Relies on the setters keeping one item per index.
  for (int32_t i = 0; i < list->GetCount(); ++i)
    if (list->Get(i)->index == index) list->Take(i).reset();
}

Status HostPrefGroup::OverrideInt(const uni_char* host, int32_t index, int32_t value, bool automatic) {
  UniString key;
  ByteString entry;
  Status status = CheckedHostAndIndex(host, index, true, &key, &entry);
  if (status.IsError()) return status;
  const PrefIntDef& row = Table().ints[index];
  if (value < row.min_value || value > row.max_value) return STATUS_OUT_OF_RANGE;
  bool added_record = false;
  HostRecord* record = RecordForWrite(&key, &added_record);
  if (!record) return STATUS_NO_MEMORY;
  const IntOverride* before = FindIntOverride(record, index);
  bool had = before != nullptr;
  // Copied, since SetIntIn overwrites the very item that before points to.
  int32_t old_value = had ? before->value : 0;
  status = SetIntIn(record, index, value);
  if (status.IsOk()) {
    char text[DECIMAL_TEXT_SIZE];
    FormatDecimal(value, text);
    // May evict old automatic overrides and so call ForgetOverride on this group, which can free
    // records. Therefore record is not used again after a success.
    status = store_->WriteOverride(record->host.CStr(), entry.CStr(), text, automatic);
    // A failed write removed nothing, so the record is still held.
    if (status.IsError() && had) SetIntIn(record, index, old_value).Ignore();  // found, so nothing is allocated
    if (status.IsError() && !had) RemoveIndex(&record->ints, index);
  }
  // Undoes a record made just for this write; one that existed before is kept.
  if (status.IsError() && added_record) DropIfEmpty(hosts_.get(), record);
  return status;
}

void HostPrefGroup::OverrideIntOrRaise(const uni_char* host, int32_t index, int32_t value, bool automatic) {
  RaiseIfError(OverrideInt(host, index, value, automatic));
}

Status HostPrefGroup::OverrideString(const uni_char* host, int32_t index, const uni_char* value) {
  UniString key;
  ByteString entry;
  Status status = CheckedHostAndIndex(host, index, false, &key, &entry);
  if (status.IsError()) return status;
  UniString text;
  if (text.Set(value ? value : u"").IsError()) return STATUS_NO_MEMORY;
  status = CheckOverrideString(index, &text);
  if (status.IsError()) return status;
  // Converted after the check, which gets the text by pointer and may have altered it, so file and
  // memory hold the same.
  ByteString text8;
  if (text8.SetUtf8(text.CStr()).IsError()) return STATUS_NO_MEMORY;
  if (!IniFile::IsAcceptableValue(text8.CStr())) return STATUS_BAD_FORMAT;
  bool added_record = false;
  HostRecord* record = RecordForWrite(&key, &added_record);
  if (!record) return STATUS_NO_MEMORY;
  // Kept apart until the file took it, so a failure leaves the held value.
  StringOverride* held = const_cast<StringOverride*>(FindStringOverride(record, index));
  const bool fresh = !held;
  if (fresh) {
    Own<StringOverride> made = MakeOwn<StringOverride>();
    if (made) made->index = index;
    held = made.get();
    if (!made || record->strings.Add(std::move(made)).IsError()) {
      if (added_record) DropIfEmpty(hosts_.get(), record);
      return STATUS_NO_MEMORY;
    }
  }
  // Moved rather than copied, so the old text can be put back after a failed write without making
  // it anew.
  UniString previous = std::move(held->value);
  held->value = std::move(text);
  status = store_->WriteOverride(record->host.CStr(), entry.CStr(), text8.CStr(), false);
  if (status.IsError() && fresh) {
    RemoveIndex(&record->strings, index);
    if (added_record) DropIfEmpty(hosts_.get(), record);
  } else if (status.IsError()) {
    held->value = std::move(previous);
  }
  return status;
}

Status HostPrefGroup::RemoveOverride(const uni_char* host, int32_t index, bool is_int) {
  UniString key;
  ByteString entry;
  Status status = CheckedHostAndIndex(host, index, is_int, &key, &entry);
  if (status.IsError()) return status;
  // The file goes first: if this fails, the held value stays as well.
  status = store_->RemoveOverride(key.CStr(), entry.CStr());
  if (status.IsError()) return status;
  // Done before the reread, so the removed value is gone even if ReadOverrides runs out of memory
  // and keeps the old list.
  ForgetOverride(key.CStr(), entry.CStr());
  // The downloaded list may hold a value of its own under it.
  return ReadOverrides();
}

void HostPrefGroup::ForgetOverride(const uni_char* host, const char* entry) noexcept {
  bool is_int = false;
  int32_t index = -1;
  // The store calls this on each of its groups, so an entry of another group ends here.
  if (!hosts_ || !FindEntryRow(entry, &is_int, &index)) return;
  HostRecord* record = FindHostIn(*hosts_, host);
  if (!record) return;
  if (is_int) {
    RemoveIndex(&record->ints, index);
  } else {
    RemoveIndex(&record->strings, index);
  }
  DropIfEmpty(hosts_.get(), record);
}
