/*
 * Keeps two ini files of per-host values in step with the groups that read them. Load reads the
 * files and then has the groups rebuild their lists; a single write, removal or eviction edits the
 * user file's entries, and Commit later writes out what changed. WriteOverride also maintains the
 * listing of automatic overrides, whose order decides what EvictOldestAutomatic drops. An eviction
 * is passed to the groups through ForgetOverride, so a write made for one group can change what
 * another holds.
 */
#include "core/prefs/host/host_override_store.h"

#include <utility>

#include "core/base/strings/byte_string.h"
#include "core/base/memory/own.h"
#include "core/base/strings/cstring8.h"
#include "core/prefs/host/host_pref_group.h"

Status MakeOverrideEntryName(const char* section, const char* key, ByteString* out) {
  const char separator[2] = {HostOverrideStore::SECTION_KEY_SEPARATOR, 0};
  return out->SetConcat(section, separator, key);
}

HostOverrideStore::~HostOverrideStore() {
  // DetachStore clears the group's pointer without calling RemoveGroup, so groups_ keeps its
  // length while this loop walks it.
  for (int32_t i = 0; i < groups_.GetCount(); ++i) groups_.Get(i)->DetachStore();
}

void HostOverrideStore::SetFile(IniFileSource* source) {
  user_file_.CreateParts();
  user_file_.SetFile(source);
}

void HostOverrideStore::SetDownloadedFile(IniFileSource* source) {
  downloaded_file_.CreateParts();
  downloaded_file_.SetFile(source);
}

Status HostOverrideStore::Load() {
  if (user_file_.HasLayer(IniFile::LAYER_USER)) {
    Status status = user_file_.Load();
    // Returning here skips RefreshGroups, so the groups keep the lists they built before.
    if (status.IsError()) return status;
  }
  if (downloaded_file_.HasLayer(IniFile::LAYER_USER)) {
    Status status = downloaded_file_.Load();
    if (status.IsError()) return status;
  }
  return RefreshGroups();
}

Status HostOverrideStore::AddGroup(HostPrefGroup* group) {
  // A group already held is not added twice; it just reads again. If that read fails the group
  // stays in the list, and SetOverrideStore takes it out.
  if (groups_.Find(group) < 0) {
    Status status = groups_.Add(group);
    if (status.IsError()) return status;
  }
  return group->ReadOverrides();
}

// The result is ignored because SetOverrideStore also calls this after a failed AddGroup, when the
// group may not be in the list.
void HostOverrideStore::RemoveGroup(HostPrefGroup* group) noexcept { groups_.RemoveByItem(group).Ignore(); }

Status HostOverrideStore::RefreshGroups() {
  // One group's failure does not stop the others from reading; the first error is the one
  // returned.
  Status result = STATUS_OK;
  for (int32_t i = 0; i < groups_.GetCount(); ++i) {
    Status status = groups_.Get(i)->ReadOverrides();
    if (status.IsError() && result.IsOk()) result = status;
  }
  return result;
}

int32_t HostOverrideStore::AutomaticCount() const noexcept {
  const IniSection* list = user_file_.GetLayerSection(IniFile::LAYER_USER, AUTOMATIC_SECTION);
  if (!list) return 0;
  int32_t count = 0;
  // Comment lines are entries too and would otherwise use up the cap.
  for (int32_t i = 0; i < list->EntryCount(); ++i)
    if (!list->Entry(i)->IsComment()) ++count;
  return count;
}

namespace {

Status MakeAutomaticKey(const ByteString& host, const char* entry, ByteString* out) {
  const char separator[2] = {HostOverrideStore::SECTION_KEY_SEPARATOR, 0};
  return out->SetConcat(host.CStr(), separator, entry);
}

bool UserHas(const IniFile& file, const char* section, const char* key) noexcept {
  const IniSection* found = file.GetLayerSection(IniFile::LAYER_USER, section);
  return found && found->Find(key);
}

}  // namespace

Status HostOverrideStore::WriteOverride(const uni_char* host, const char* entry, const char* value,
                                        bool automatic) {
  ByteString host8;
  ByteString listed;
  if (host8.SetUtf8(host).IsError() || MakeAutomaticKey(host8, entry, &listed).IsError())
    return STATUS_NO_MEMORY;
  // Taken before any change, because it decides the undo below: a listing that was there before
  // must survive a failed write, a new one must not.
  bool was_listed = UserHas(user_file_, AUTOMATIC_SECTION, listed.CStr());
  // A rewritten automatic override becomes the newest. Its listing is made
  // now, so moving it to the end cannot fail once the value is written.
  Own<IniEntry> relisting;
  if (automatic && was_listed) {
    relisting = MakeOwn<IniEntry>();
    if (!relisting || relisting->key.Set(listed.CStr()).IsError() || relisting->value.Set("1").IsError())
      return STATUS_NO_MEMORY;
  }
  if (automatic && !was_listed) {
    // Listing first: an override that cannot be listed is not written.
    Status status = user_file_.WriteString(AUTOMATIC_SECTION, listed.CStr(), "1");
    if (status.IsError()) return status;
  }
  Status status = user_file_.WriteString(host8.CStr(), entry, value);
  if (status.IsError()) {
    if (automatic && !was_listed) user_file_.DeleteKey(AUTOMATIC_SECTION, listed.CStr()).Ignore();
    return status;
  }
  // For a user's write this takes the entry off the list, so it no longer counts towards the cap;
  // for an automatic one it is the first half of the move to the end.
  if (was_listed) user_file_.DeleteKey(AUTOMATIC_SECTION, listed.CStr()).Ignore();
  if (relisting) {
    // The removal left room, so this takes no memory.
    user_file_.AppendToUserSection(AUTOMATIC_SECTION, std::move(relisting)).Ignore();
  }
  // The value is written, so the write succeeded: a removal that runs out
  // of memory is left for the next write, and callers that undo their own
  // state on failure never do so after groups dropped what they held.
  while (AutomaticCount() > MAX_AUTOMATIC_OVERRIDES)
    if (EvictOldestAutomatic().IsError()) break;
  // With 64 listed, a new automatic override makes 65 and one eviction brings the count back to
  // 64.
  return STATUS_OK;
}

Status HostOverrideStore::RemoveOverride(const uni_char* host, const char* entry) {
  ByteString host8;
  ByteString listed;
  if (host8.SetUtf8(host).IsError() || MakeAutomaticKey(host8, entry, &listed).IsError())
    return STATUS_NO_MEMORY;
  if (UserHas(user_file_, AUTOMATIC_SECTION, listed.CStr()))
    user_file_.DeleteKey(AUTOMATIC_SECTION, listed.CStr()).Ignore();
  if (!UserHas(user_file_, host8.CStr(), entry)) return STATUS_OK;
  return user_file_.DeleteKey(host8.CStr(), entry);
}

Status HostOverrideStore::EvictOldestAutomatic() {
  const IniSection* list = user_file_.GetLayerSection(IniFile::LAYER_USER, AUTOMATIC_SECTION);
  if (!list) return STATUS_OK;
  const IniEntry* oldest = nullptr;
  for (int32_t i = 0; i < list->EntryCount() && !oldest; ++i)
    if (!list->Entry(i)->IsComment()) oldest = list->Entry(i);
  if (!oldest) return STATUS_OK;
  // "host|Section|Key": the host ends at the first separator. Everything is
  // made before anything is removed, so a failure leaves the file and the
  // groups alike.
  ByteString listed;
  // The pointer leads into the list, so the key is copied before its entry is deleted.
  if (listed.Set(oldest->key).IsError()) return STATUS_NO_MEMORY;
  // For "example.com|Network|Timeout" split is 11: the host is the 11 characters before it and the
  // entry starts at 12.
  int split = listed.FindChar(SECTION_KEY_SEPARATOR);
  UniString host;
  if (split > 0) {
    listed.Data()[split] = 0;
    Status made = host.SetFromUtf8(listed.CStr());
    listed.Data()[split] = SECTION_KEY_SEPARATOR;
    if (made.IsError()) return STATUS_NO_MEMORY;
  }
  Status status = user_file_.DeleteKey(AUTOMATIC_SECTION, listed.CStr());
  if (status.IsError()) return status;
  // Without a host part there is no value to delete, but dropping the listing still lowers the
  // count, so the loop in WriteOverride moves on.
  if (split <= 0) return STATUS_OK;
  listed.Data()[split] = 0;
  const char* host8 = listed.CStr();
  const char* entry = host8 + split + 1;
  // The value may be gone already, for instance after an edit by hand; the groups are told all the
  // same.
  if (UserHas(user_file_, host8, entry)) {
    status = user_file_.DeleteKey(host8, entry);
    if (status.IsError()) return status;
  }
  for (int32_t i = 0; i < groups_.GetCount(); ++i) groups_.Get(i)->ForgetOverride(host.CStr(), entry);
  return STATUS_OK;
}

Status HostOverrideStore::Commit() {
  Status result = STATUS_OK;
  if (user_file_.HasLayer(IniFile::LAYER_USER) && user_file_.HasChanges()) result = user_file_.Commit();
  if (downloaded_file_.HasLayer(IniFile::LAYER_USER) && downloaded_file_.HasChanges()) {
    Status status = downloaded_file_.Commit();
    // Both files are tried even when the first fails; the user file's error takes precedence.
    if (status.IsError() && result.IsOk()) result = status;
  }
  return result;
}

bool HostOverrideStore::HasChanges() const noexcept {
  return user_file_.HasChanges() || downloaded_file_.HasChanges();
}
