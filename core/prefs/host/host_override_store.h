// HostOverrideStore: the files of per-host preference values. "override.ini"
// holds the user's and the program's own overrides; "override_downloaded.ini"
// the downloaded site list, which the user's file wins over. Both are ini
// files with one section per host key, holding "Section|Key=Value" lines.
// The store keeps the host groups that read it and tells them to read again
// when the files change.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/prefs/ini_file.h"

class HostPrefGroup;

class HostOverrideStore {
 public:
  // The user file's section listing overrides the program made by itself
  // ("host|Section|Key" keys, oldest first). Its name can never be a host.
  static constexpr const char* AUTOMATIC_SECTION = "Automatic Overrides";
  // Servers can make the program write overrides; beyond this many the
  // oldest automatic one is dropped, so the file cannot grow without bound.
  static constexpr int32_t MAX_AUTOMATIC_OVERRIDES = 64;
  // Separates the preference's section from its key in an entry name.
  static constexpr char SECTION_KEY_SEPARATOR = '|';

  HostOverrideStore() noexcept = default;
  // Groups still reading the store are detached.
  ~HostOverrideStore();
  HostOverrideStore(const HostOverrideStore&) = delete;
  HostOverrideStore& operator=(const HostOverrideStore&) = delete;

  // The store takes over the sources. Both raise on failure.
  void SetFile(IniFileSource* source);
  void SetDownloadedFile(IniFileSource* source);

  // Reads both files and has every group read its overrides again. Bad lines
  // are lost, the rest kept; -2 keeps what was held.
  Status Load();

  // Not owned; the group reads its overrides at once.
  Status AddGroup(HostPrefGroup* group);
  void RemoveGroup(HostPrefGroup* group) noexcept;
  // Has every group read its overrides again (after a file changed).
  Status RefreshGroups();

  // Writes one override of the user file. host is a normalised host key,
  // entry "Section|Key". An automatic override is listed as such (as the
  // newest, also when rewritten); beyond the cap the oldest listed one is
  // removed (a removal short of memory waits for the next write). A user
  // override of the same entry takes it off the list. Nothing changes on
  // failure, so no group has dropped a value then.
  Status WriteOverride(const uni_char* host, const char* entry, const char* value, bool automatic);
  // Removes an override from the user file (and from the automatic list).
  Status RemoveOverride(const uni_char* host, const char* entry);

  // Writes whichever of the two files changed; a failure keeps the changes
  // pending and the file as it was.
  Status Commit();
  bool HasChanges() const noexcept;

  IniFile* UserFile() noexcept { return &user_file_; }
  const IniFile* UserFile() const noexcept { return &user_file_; }
  IniFile* DownloadedFile() noexcept { return &downloaded_file_; }
  const IniFile* DownloadedFile() const noexcept { return &downloaded_file_; }
  int32_t AutomaticCount() const noexcept;

 private:
  Status EvictOldestAutomatic();

  IniFile user_file_;
  IniFile downloaded_file_;
  PtrVector<HostPrefGroup> groups_;
};

// "Section|Key" for a preference; -2 when the text cannot be made.
Status MakeOverrideEntryName(const char* section, const char* key, ByteString* out);
