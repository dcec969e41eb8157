#include "core/prefs/host/host_pref_group.h"

#include <cstdio>
#include <cstdlib>

#include "core/base/strings/byte_string.h"
#include "core/base/strings/cstring8.h"
#include "core/base/status/raise.h"
#include "core/base/containers/string_vector.h"
#include "core/base/strings/uni_cstring.h"
#include "core/prefs/host/host_name.h"
#include "core/prefs/host/host_override_store.h"
#include "core/prefs/ini_file.h"

HostPrefGroup::HostPrefGroup(int32_t id, const PrefTable& table) noexcept : PrefGroup(id, table) {}

HostPrefGroup::~HostPrefGroup() {
  if (store_) store_->RemoveGroup(this);
  delete hosts_;
}

Status HostPrefGroup::SetOverrideStore(HostOverrideStore* store) {
  if (store_ == store) return store ? ReadOverrides() : STATUS_OK;
  if (store_) store_->RemoveGroup(this);
  store_ = store;
  delete hosts_;
  hosts_ = nullptr;
  if (!store_) return STATUS_OK;
  Status status = store_->AddGroup(this);
  // A store that failed to take the group would never detach it.
  if (status.IsError()) {
    store_->RemoveGroup(this);
    store_ = nullptr;
  }
  return status;
}

void HostPrefGroup::DetachStore() noexcept {
  store_ = nullptr;
  delete hosts_;
  hosts_ = nullptr;
}

// ---- Reading the files

bool HostPrefGroup::FindEntryRow(const char* entry, bool* is_int, int32_t* index) const noexcept {
  const char* split = entry;
  while (*split && *split != HostOverrideStore::SECTION_KEY_SEPARATOR) ++split;
  if (!*split || split == entry) return false;
  char section[128];
  size_t length = static_cast<size_t>(split - entry);
  if (length >= sizeof(section)) return false;
  for (size_t i = 0; i < length; ++i) section[i] = entry[i];
  section[length] = 0;
  const char* key = split + 1;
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

namespace {

bool ParseDecimal(const char* text, int32_t* value) noexcept {
  if (!text) return false;
  while (*text == ' ' || *text == '\t') ++text;
  char* end = nullptr;
  long long parsed = std::strtoll(text, &end, 10);
  if (end == text) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

}  // namespace

Status HostPrefGroup::ReadEntry(HostRecord* record, const char* entry, const char* value) const {
  bool is_int = false;
  int32_t index = -1;
  if (!FindEntryRow(entry, &is_int, &index)) return STATUS_OK;
  // As for writes: a key the fixed file holds is fixed for every host.
  const char* section = is_int ? Table().ints[index].section : Table().strings[index].section;
  const char* key = is_int ? Table().ints[index].key : Table().strings[index].key;
  if (File() && File()->IsFixed(section, key)) return STATUS_OK;
  if (is_int) {
    const PrefIntDef& row = Table().ints[index];
    int32_t number = 0;
    if (!ParseDecimal(value, &number) || number < row.min_value || number > row.max_value) return STATUS_OK;
    return SetIntIn(record, index, number);
  }
  UniString text;
  if (text.SetFromUtf8(value).IsError()) return STATUS_NO_MEMORY;
  Status status = CheckOverrideString(index, &text);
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
    status = NormaliseHostKey(names.Get(s)->CStr(), &host);
    if (status == STATUS_NO_MEMORY) return status;
    if (status.IsError()) continue;  // not a host: the automatic list, a hand-made mistake
    ByteString name8;
    if (name8.SetUtf8(names.Get(s)->CStr()).IsError()) return STATUS_NO_MEMORY;
    const IniSection* section = file->GetLayerSection(IniFile::LAYER_USER, name8.CStr());
    if (!section) continue;
    HostRecord* record = FindHostIn(*hosts, host.CStr());
    bool added = false;
    if (!record) {
      record = new (std::nothrow) HostRecord;
      if (!record) return STATUS_NO_MEMORY;
      record->host = static_cast<UniString&&>(host);
      if (hosts->Add(record).IsError()) {
        delete record;
        return STATUS_NO_MEMORY;
      }
      added = true;
    }
    for (int32_t e = 0; e < section->EntryCount(); ++e) {
      const IniEntry* entry = section->Entry(e);
      if (entry->IsComment()) continue;
      status = ReadEntry(record, entry->key.CStr(), entry->value.CStr());
      if (status.IsError()) return status;
    }
    if (added && record->ints.GetCount() == 0 && record->strings.GetCount() == 0)
      delete hosts->Remove(hosts->GetCount() - 1);
  }
  return STATUS_OK;
}

Status HostPrefGroup::ReadOverrides() {
  if (!store_) return STATUS_OK;
  HostList* fresh = new (std::nothrow) HostList;
  if (!fresh) return STATUS_NO_MEMORY;
  Status status = ReadFile(store_->DownloadedFile(), fresh);
  if (status.IsOk()) status = ReadFile(store_->UserFile(), fresh);
  if (status.IsError()) {
    delete fresh;
    return status;
  }
  delete hosts_;
  hosts_ = fresh;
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
  if (own->value.IsEmpty()) {
    out->Set(nullptr).Ignore();
    return STATUS_OK;
  }
  return out->Set(own->value.CStr());
}

int32_t HostPrefGroup::OverrideState(const uni_char* host) const noexcept {
  const HostRecord* record = FindHost(host);
  if (!record || (record->ints.GetCount() == 0 && record->strings.GetCount() == 0)) return OVERRIDE_STATE_NONE;
  int32_t state = OVERRIDE_STATE_ACTIVE;
  for (int32_t i = 0; i < record->strings.GetCount(); ++i)
    if (IsFileRow(record->strings.Get(i)->index)) state |= OVERRIDE_STATE_FILES;
  return state;
}

// ---- File overrides

bool HostPrefGroup::IsFileRow(int32_t index) const noexcept {
  return index >= 0 && index < StringCount() && Table().strings[index].folder >= 0;
}

int32_t HostPrefGroup::FileOverrideFolder(const PrefStringDef& row) noexcept {
  if (row.folder == FOLDER_ID_STYLES || row.folder == FOLDER_ID_USER_STYLES || row.folder == FOLDER_ID_MY_STYLES)
    return row.folder;
  return FOLDER_ID_STYLES;
}

bool HostPrefGroup::IsSafeRelativeFileName(const uni_char* name) noexcept {
  if (!name || !*name) return false;
  if (*name == u'/' || *name == u'\\') return false;
  const uni_char* part = name;
  for (const uni_char* p = name;; ++p) {
    uni_char c = *p;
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
  for (int32_t i = 0; i < record->ints.GetCount(); ++i)
    if (record->ints.Get(i)->index == index) {
      record->ints.Get(i)->value = value;
      return STATUS_OK;
    }
  IntOverride* own = new (std::nothrow) IntOverride{index, value};
  if (!own) return STATUS_NO_MEMORY;
  if (record->ints.Add(own).IsError()) {
    delete own;
    return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

Status HostPrefGroup::SetStringIn(HostRecord* record, int32_t index, const uni_char* value) {
  for (int32_t i = 0; i < record->strings.GetCount(); ++i)
    if (record->strings.Get(i)->index == index) return record->strings.Get(i)->value.Set(value ? value : u"");
  StringOverride* own = new (std::nothrow) StringOverride;
  if (!own) return STATUS_NO_MEMORY;
  own->index = index;
  if (own->value.Set(value ? value : u"").IsError() || record->strings.Add(own).IsError()) {
    delete own;
    return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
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

namespace {

// Held records of a host, found or made; an empty one made here is removed
// again when the write fails.
template <class Record, class List>
Record* FindOrAddRecord(List* list, UniString* host, bool* added) {
  *added = false;
  for (int32_t i = 0; i < list->GetCount(); ++i)
    if (list->Get(i)->host.Compare(host->CStr()) == 0) return list->Get(i);
  Record* record = new (std::nothrow) Record;
  if (!record) return nullptr;
  record->host = static_cast<UniString&&>(*host);
  if (list->Add(record).IsError()) {
    *host = static_cast<UniString&&>(record->host);
    delete record;
    return nullptr;
  }
  *added = true;
  return record;
}

}  // namespace

HostPrefGroup::HostRecord* HostPrefGroup::RecordForWrite(UniString* host, bool* added) {
  *added = false;
  if (!hosts_) hosts_ = new (std::nothrow) HostList;
  return hosts_ ? FindOrAddRecord<HostRecord>(hosts_, host, added) : nullptr;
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
  int32_t old_value = had ? before->value : 0;
  status = SetIntIn(record, index, value);
  if (status.IsOk()) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
    status = store_->WriteOverride(record->host.CStr(), entry.CStr(), text, automatic);
    // A failed write removed nothing, so the record is still held.
    if (status.IsError()) {
      if (had) {
        SetIntIn(record, index, old_value).Ignore();  // found, so nothing is allocated
      } else {
        for (int32_t i = 0; i < record->ints.GetCount(); ++i)
          if (record->ints.Get(i)->index == index) delete record->ints.Remove(i);
      }
    }
  }
  if (status.IsError() && added_record && record->ints.GetCount() == 0 && record->strings.GetCount() == 0)
    delete hosts_->Remove(hosts_->Find(record));
  return status;
}

void HostPrefGroup::OverrideIntOrRaise(const uni_char* host, int32_t index, int32_t value, bool automatic) {
  RaiseIfFailed(OverrideInt(host, index, value, automatic)).Ignore();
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
  ByteString text8;
  if (text8.SetUtf8(text.CStr()).IsError()) return STATUS_NO_MEMORY;
  if (!IniFile::IsAcceptableValue(text8.CStr())) return STATUS_BAD_FORMAT;
  bool added_record = false;
  HostRecord* record = RecordForWrite(&key, &added_record);
  if (!record) return STATUS_NO_MEMORY;
  // Kept apart until the file took it, so a failure leaves the held value.
  StringOverride* fresh = nullptr;
  StringOverride* held = const_cast<StringOverride*>(FindStringOverride(record, index));
  if (!held) {
    fresh = new (std::nothrow) StringOverride;
    if (!fresh || record->strings.Add(fresh).IsError()) {
      delete fresh;
      if (added_record) delete hosts_->Remove(hosts_->Find(record));
      return STATUS_NO_MEMORY;
    }
    fresh->index = index;
    held = fresh;
  }
  UniString previous;
  previous = static_cast<UniString&&>(held->value);
  held->value = static_cast<UniString&&>(text);
  status = store_->WriteOverride(record->host.CStr(), entry.CStr(), text8.CStr(), false);
  if (status.IsError()) {
    if (fresh) {
      delete record->strings.Remove(record->strings.Find(fresh));
      if (added_record && record->ints.GetCount() == 0 && record->strings.GetCount() == 0)
        delete hosts_->Remove(hosts_->Find(record));
    } else {
      held->value = static_cast<UniString&&>(previous);
    }
  }
  return status;
}

Status HostPrefGroup::RemoveOverride(const uni_char* host, int32_t index, bool is_int) {
  UniString key;
  ByteString entry;
  Status status = CheckedHostAndIndex(host, index, is_int, &key, &entry);
  if (status.IsError()) return status;
  status = store_->RemoveOverride(key.CStr(), entry.CStr());
  if (status.IsError()) return status;
  ForgetOverride(key.CStr(), entry.CStr());
  // The downloaded list may hold a value of its own under it.
  return ReadOverrides();
}

void HostPrefGroup::ForgetOverride(const uni_char* host, const char* entry) noexcept {
  bool is_int = false;
  int32_t index = -1;
  if (!hosts_ || !FindEntryRow(entry, &is_int, &index)) return;
  HostRecord* record = FindHostIn(*hosts_, host);
  if (!record) return;
  if (is_int) {
    for (int32_t i = 0; i < record->ints.GetCount(); ++i)
      if (record->ints.Get(i)->index == index) delete record->ints.Remove(i);
  } else {
    for (int32_t i = 0; i < record->strings.GetCount(); ++i)
      if (record->strings.Get(i)->index == index) delete record->strings.Remove(i);
  }
  if (record->ints.GetCount() == 0 && record->strings.GetCount() == 0)
    delete hosts_->Remove(hosts_->Find(record));
}
