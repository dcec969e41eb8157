/*
 * Replaces the downloaded host overrides with the entries of a site list and later commits them.
 * Apply parses the list into an IniFile of its own, empties the sections of the store's downloaded
 * file, then copies over each entry whose host, key and value pass the checks, telling the log of
 * each one refused. It sets pending_ and has the groups refreshed; CommitStep writes the store
 * only while that flag is set.
 */
#include "core/prefs/host/site_override_loader.h"

#include <cstdlib>
#include <cstring>

#include "core/base/strings/byte_string.h"
#include "core/base/module/core.h"
#include "core/base/strings/cstring8.h"
#include "core/base/status/raise.h"
#include "core/base/containers/string_vector.h"
#include "core/prefs/host/host_name.h"
#include "core/prefs/host/host_override_store.h"
#include "core/prefs/ini_file.h"

SiteOverrideLog::~SiteOverrideLog() = default;

namespace {

// What a site list may change: how the browser names itself and the
// compatibility switches. Never files, security, proxies, ports, cookies
// or scripting.
constexpr const char* ALLOWED_ENTRIES[] = {
    "User Agent|Spoof UserAgent ID",
    "User Prefs|CompatMode Override",
    "Performance|Non-Compliant Server 100 Continue",
    "Network|Non-Compliant Server 100 Continue",
};

bool IsSmallInteger(const char* value) noexcept {
  if (!value || !*value) return false;
  int digits = 0;
  // The digits test runs before the count goes up, so six digits pass and a seventh is refused:
  // "999999" is taken, "1000000" is not. Signs and blanks are refused too.
  for (const char* p = value; *p; ++p, ++digits)
    if (*p < '0' || *p > '9' || digits >= 6) return false;
  return true;
}

}  // namespace

bool SiteOverrideLoader::IsAllowedEntry(const char* entry) noexcept {
  // The whole "Section|Key" text has to match, without regard to case; a section alone opens
  // nothing.
  for (const char* allowed : ALLOWED_ENTRIES)
    if (StrCompareNoCase(allowed, entry) == 0) return true;
  return false;
}

Status SiteOverrideLoader::Apply(const char* bytes, int32_t length) {
  // LoadLayer needs a real length when bytes is set. Null bytes load as an empty list, so applying
  // them clears the old overrides and accepts nothing.
  if (bytes && length < 0) length = static_cast<int32_t>(std::strlen(bytes));
  IniFile list;
  Status status = list.LoadLayer(IniFile::LAYER_USER, bytes, length);
  if (status.IsError()) return status;
  StringVector hosts;
  if (list.GetSectionNames(&hosts).IsError()) return STATUS_NO_MEMORY;

  // The new layer is made aside, then takes the place of the old one.
  IniFile* target = store_->DownloadedFile();
  StringVector old_hosts;
  if (target->GetSectionNames(&old_hosts).IsError()) return STATUS_NO_MEMORY;
  for (int i = 0; i < old_hosts.Count(); ++i) {
    ByteString name;
    if (name.SetUtf8(old_hosts.Get(i)->CStr()).IsError()) return STATUS_NO_MEMORY;
    // Only the entries go; the section itself stays in the file with nothing under it.
    status = target->ClearSection(name.CStr());
    if (status == STATUS_NO_MEMORY) return status;
  }
  int32_t accepted = 0;
  for (int h = 0; h < hosts.Count(); ++h) {
    ByteString name;
    if (name.SetUtf8(hosts.Get(h)->CStr()).IsError()) return STATUS_NO_MEMORY;
    const IniSection* section = list.GetLayerSection(IniFile::LAYER_USER, name.CStr());
    if (!section) continue;
    UniString host;
    // A bad host name does not end the loading: host_status is kept so that each entry under that
    // host is refused and logged by name below.
    Status host_status = NormaliseHostKey(hosts.Get(h)->CStr(), &host);
    if (host_status == STATUS_NO_MEMORY) return host_status;
    ByteString host8;
    if (host_status.IsOk() && host8.SetUtf8(host.CStr()).IsError()) return STATUS_NO_MEMORY;
    for (int32_t e = 0; e < section->EntryCount(); ++e) {
      const IniEntry* entry = section->Entry(e);
      if (entry->IsComment()) continue;
      const char* reason = nullptr;
      if (host_status.IsError())
        reason = "not a host name";
      else if (!IsAllowedEntry(entry->key.CStr()))
        reason = "not a preference a site list may set";
      else if (!IsSmallInteger(entry->value.CStr()))
        reason = "not a number";
      if (reason) {
        if (log_) log_->Refused(name.CStr(), entry->key.CStr(), reason);
        continue;
      }
      status = target->WriteString(host8.CStr(), entry->key.CStr(), entry->value.CStr());
      if (status == STATUS_NO_MEMORY) return status;
      if (status.IsError()) {
        if (log_) log_->Refused(name.CStr(), entry->key.CStr(), "refused by the override file");
        continue;
      }
      ++accepted;
    }
  }
  // Set before the refresh, so the new list is still committed when RefreshGroups fails.
  pending_ = true;
  status = store_->RefreshGroups();
  if (status.IsError()) return status;
  // The status carries the count: 3 accepted entries answer Status(3).
  return Status(accepted);
}

Status SiteOverrideLoader::CommitStep() {
  if (!pending_) return STATUS_OK;
  // The recovery frame turns a raise inside the commit into a status, so the test below sees both
  // kinds of failure.
  Status status = RecoveryFrame::Run([this] { return store_->Commit(); });
  // Only a shortage of memory or disk space is worth another try.
  if (status == STATUS_NO_MEMORY || status == STATUS_DISK_FULL || status == STATUS_LOW_MEMORY) {
    RecordErrorCondition(status).Ignore();
    return status;
  }
  pending_ = false;
  return status;
}
