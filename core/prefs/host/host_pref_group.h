// HostPrefGroup: a preference group whose values a host can override. The
// overrides come from the HostOverrideStore ("override.ini" over the
// downloaded site list); every read that names a host answers the host's own
// value when it has one, and says so through the overridden flag. Host names
// are matched in their normalised, lower-cased form.
#pragma once

#include <cstdint>

#include "core/base/strings/byte_string.h"
#include "core/base/containers/ptr_vector.h"
#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/pref_group.h"

class HostOverrideStore;

// What OverrideState answers: bit 0 the host has overrides in this group,
// bit 1 some of them name files (so 0, 1 or 3).
inline constexpr int32_t OVERRIDE_STATE_NONE = 0;
inline constexpr int32_t OVERRIDE_STATE_ACTIVE = 1;
inline constexpr int32_t OVERRIDE_STATE_FILES = 2;

// The folders inside which a host's file override may name a file: the
// style sheet folders.
inline constexpr int32_t FOLDER_ID_STYLES = 5;
inline constexpr int32_t FOLDER_ID_USER_STYLES = 6;
inline constexpr int32_t FOLDER_ID_MY_STYLES = 7;

class HostPrefGroup : public PrefGroup {
 public:
  HostPrefGroup(int32_t id, const PrefTable& table) noexcept;
  ~HostPrefGroup() override;

  // Not owned; the group registers with the store and reads its overrides.
  // Null detaches.
  Status SetOverrideStore(HostOverrideStore* store);
  HostOverrideStore* OverrideStore() const noexcept { return store_; }
  // The store is going away: its overrides are dropped with it.
  void DetachStore() noexcept;
  // Reads the overrides of this group's keys from the store's files. The
  // downloaded list first, the user's file over it; entries the group does
  // not know, keys the fixed file holds, values out of range, texts the
  // group refuses and unsafe file names are skipped. -2 keeps the overrides held before.
  Status ReadOverrides();

  int32_t GetInt(int32_t index, const uni_char* host = nullptr, bool* overridden = nullptr) const override;
  Status GetString(UniString* out, int32_t index, const uni_char* host = nullptr,
                   bool* overridden = nullptr) const override;

  // Stores the host's own value of an integer preference in "override.ini"
  // and lists the host key among the overridden hosts. automatic marks a
  // value the program set by itself (these are capped). STATUS_BAD_FORMAT
  // for a host that is no host key, STATUS_OUT_OF_RANGE for an index or a
  // value the table does not allow, STATUS_NOT_ALLOWED for a reserved row or
  // a key held by the fixed file; -2 when memory runs out. Nothing changes on
  // failure.
  Status OverrideInt(const uni_char* host, int32_t index, int32_t value, bool automatic = false);
  void OverrideIntOrRaise(const uni_char* host, int32_t index, int32_t value, bool automatic = false);
  // The same for a string; a file preference's text must name a file inside
  // the style folders (no absolute path, drive, "." or ".." part).
  Status OverrideString(const uni_char* host, int32_t index, const uni_char* value);
  // Drops the host's own value; the global one answers again.
  Status RemoveIntOverride(const uni_char* host, int32_t index) { return RemoveOverride(host, index, true); }
  Status RemoveStringOverride(const uni_char* host, int32_t index) { return RemoveOverride(host, index, false); }

  // 0 when the host has no override in this group, else the OVERRIDE_STATE_
  // bits (1, or 3 when it has file overrides).
  int32_t OverrideState(const uni_char* host) const noexcept;
  bool HasStringOverride(int32_t index, const uni_char* host) const noexcept {
    return FindStringOverride(FindHost(host), index) != nullptr;
  }
  int32_t OverriddenHostCount() const noexcept { return hosts_ ? hosts_->GetCount() : 0; }
  // Drops the held value of one "Section|Key" entry of the host, when this
  // group has it (the store removed it from the file). Never allocates.
  void ForgetOverride(const uni_char* host, const char* entry) noexcept;

  // The file a host's override names for a file preference: the name inside
  // its folder, and the folder (one of the style folders). STATUS_MISSING
  // when the host has none.
  Status GetFileOverride(int32_t index, const uni_char* host, UniString* name, int32_t* folder) const;

  // Whether a file override's text is a safe name inside a folder.
  static bool IsSafeRelativeFileName(const uni_char* name) noexcept;
  // The folder a host's file override of the row resolves in.
  static int32_t FileOverrideFolder(const PrefStringDef& row) noexcept;

 private:
  struct IntOverride {
    int32_t index;
    int32_t value;
  };
  struct StringOverride {
    int32_t index;
    UniString value;
  };
  struct HostRecord {
    UniString host;
    OwningPtrVector<IntOverride> ints;
    OwningPtrVector<StringOverride> strings;
  };
  using HostList = OwningPtrVector<HostRecord>;

  Status RemoveOverride(const uni_char* host, int32_t index, bool is_int);
  const HostRecord* FindHost(const uni_char* host) const noexcept;
  static HostRecord* FindHostIn(const HostList& list, const uni_char* host) noexcept;
  // The held record of a host (the key is taken when one is made); null when out of memory.
  HostRecord* RecordForWrite(UniString* host, bool* added);
  // The same in a given list; on failure the key stays with the caller.
  static HostRecord* FindOrAddRecord(HostList* list, UniString* host, bool* added);
  // A record left without overrides leaves the list.
  static void DropIfEmpty(HostList* list, const HostRecord* record) noexcept;
  template <class Override>
  static void RemoveIndex(OwningPtrVector<Override>* list, int32_t index) noexcept;
  const IntOverride* FindIntOverride(const HostRecord* record, int32_t index) const noexcept;
  const StringOverride* FindStringOverride(const HostRecord* record, int32_t index) const noexcept;
  bool IsFileRow(int32_t index) const noexcept;
  Status CheckOverrideString(int32_t index, UniString* value) const;
  Status ReadFile(const IniFile* file, HostList* hosts) const;
  Status ReadEntry(HostRecord* record, const char* entry, const char* value) const;
  // Finds the row of "Section|Key": true with is_int and the index.
  bool FindEntryRow(const char* entry, bool* is_int, int32_t* index) const noexcept;
  static Status SetIntIn(HostRecord* record, int32_t index, int32_t value);
  static Status SetStringIn(HostRecord* record, int32_t index, const uni_char* value);
  Status CheckedHostAndIndex(const uni_char* host, int32_t index, bool is_int, UniString* key,
                             ByteString* entry) const;

  HostOverrideStore* store_ = nullptr;
  Own<HostList> hosts_;  // replaced whole on every read
};
