// PrefStore: every preference group, by id, over the preference IniFile and
// an optional second file. It answers the by-key access of the embedding
// interface and of the configuration page, and commits the files.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/prefs/pref_group.h"

class FolderTable;
class IniFile;
class UniString;

class PrefStore {
 public:
  PrefStore() noexcept = default;
  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // The store takes over the file (null: a file without layers, so
  // values live in memory only).
  void SetFile(IniFile* file) noexcept;
  IniFile* File() const noexcept { return file_.get(); }
  void SetSecondFile(IniFile* file) noexcept;
  IniFile* SecondFile() const noexcept { return second_file_.get(); }

  // The store takes over the group; one set before CreateGroups (a group
  // with host overrides, say) is kept. STATUS_OUT_OF_RANGE for a bad id.
  Status SetGroup(int32_t id, PrefGroup* group) noexcept;
  // Makes every group not set yet; -2 keeps those made so far.
  Status CreateGroups(FolderTable* folders);
  // Reads every group from the file.
  Status LoadGroups();
  // Null for id 5 or an id outside 0 to 9.
  PrefGroup* Group(int32_t id) const noexcept;

  // Asks the groups in turn; true when one knows the key (its current text,
  // or its default when use_default). Raises -2.
  bool GetPrefByKey(const char* section, const char* key, UniString* out, bool use_default = false,
                    int32_t flags = 0);
  // true when a group has the key and accepted the value; raises -2.
  bool WritePrefByKey(const char* section, const char* key, const uni_char* value);
  // Writes the changed sections of both files; raises a failure, after
  // trying both.
  void CommitFiles();

 private:
  // The groups are declared last, so they go before the files they read.
  Own<IniFile> file_;
  Own<IniFile> second_file_;
  Own<PrefGroup> groups_[PREF_GROUP_SLOTS];
};
