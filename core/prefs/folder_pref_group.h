// FolderPrefGroup: the folder group (7). Its rows are file preferences (a
// file name resolved in the row's folder, or a path of its own) and folder
// preferences, whose value moves a folder of the FolderTable.
#pragma once

#include "core/prefs/host/host_pref_group.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_tables.h"

class CoreFile;
class FolderTable;
class FolderPrefGroup;

// Told when a file preference changes (the first slot after the
// destructor).
class FilePrefListener {
 public:
  virtual ~FilePrefListener();
  virtual void FilePrefChanged(int32_t index, FolderPrefGroup* group) = 0;
};

class FolderPrefGroup : public HostPrefGroup {
 public:
  explicit FolderPrefGroup(FolderTable* folders) noexcept;
  ~FolderPrefGroup() override;

  // Reads the rows, then moves every folder a folder preference names.
  Status Load(IniFile* file) override;

  bool IsFilePref(int32_t index) const noexcept;
  bool IsFolderPref(int32_t index) const noexcept;
  // The folder a row belongs to (for a folder preference, the one it
  // moves), or -1.
  int32_t FolderOf(int32_t index) const noexcept;

  // The full path of a file preference: its value, or its default name,
  // in its folder when it is not a path of its own. STATUS_OUT_OF_RANGE
  // for a row that is no file preference (FILE_PREF_NONE among them).
  virtual Status GetFilePath(int32_t index, UniString* out, const uni_char* host = nullptr) const;
  // Names the caller's file object after the file preference (closed);
  // raises on failure.
  virtual void GetFileCopy(int32_t index, CoreFile* out, const uni_char* host = nullptr) const;
  // The file object of a file preference, named after it (closed) and
  // held by the group until the preference or a folder changes; the file a
  // host's override names is held until the next question about a host.
  // out (may be null) gets a copy. Raises on failure: STATUS_OUT_OF_RANGE
  // for a row that is no file preference, -2 when memory runs out.
  const CoreFile* GetFile(int32_t index, const uni_char* host = nullptr, CoreFile* out = nullptr);
  Status WriteFile(int32_t index, const uni_char* path) { return WriteString(index, path); }
  // The file's full path becomes the value.
  Status WriteFile(int32_t index, const CoreFile& file);

  // No duplicates; -2 when it cannot be kept.
  Status AddFileListener(FilePrefListener* listener);
  void RemoveFileListener(FilePrefListener* listener) noexcept;

  FolderTable* Folders() const noexcept { return folders_; }

 protected:
  void OnStringChanged(int32_t index, const uni_char* value) override;

 private:
  Status ApplyFolder(int32_t index, const uni_char* value);
  void DropFiles() noexcept;

  FolderTable* folders_;
  CoreFile* files_[FILE_PREF_NONE] = {};
  CoreFile* host_file_ = nullptr;
  PtrVector<FilePrefListener> file_listeners_;
};
