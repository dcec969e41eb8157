// FolderPrefGroup: the folder group (7). Its rows are file preferences (a
// file name resolved in the row's folder, or a path of its own) and folder
// preferences, whose value moves a folder of the FolderTable.
#pragma once

#include "core/prefs/host/host_pref_group.h"
#include "core/prefs/pref_group.h"
#include "core/prefs/pref_tables.h"
#include "core/prefs/user_style_sheet_list.h"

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

  // The index file listeners are told when a user style sheet's flag
  // changes.
  static constexpr int32_t USER_STYLE_SHEET_FLAGS = -1;
  // The user style sheets of "userstyle.ini" (see UserStyleSheetList). The
  // readers raise -2 when memory runs out.
  Status SetUserStyleSheetSource(IniFileSource* source) { return user_style_sheets_.SetSource(source); }
  int32_t UserStyleSheetCount() { return user_style_sheets_.Count(); }
  const CoreFile* GetUserStyleSheetFile(int32_t index) { return user_style_sheets_.File(index); }
  int32_t GetUserStyleSheetFlag(int32_t index) { return user_style_sheets_.Flag(index); }
  // Writes the flag back to the file; a change is told to the file
  // listeners as USER_STYLE_SHEET_FLAGS, also when the commit failed.
  Status SetUserStyleSheetFlag(int32_t index, int32_t flag);

 protected:
  void OnStringChanged(int32_t index, const uni_char* value) override;

 private:
  Status ApplyFolder(int32_t index, const uni_char* value);
  void DropFiles() noexcept;
  void NotifyFileChanged(int32_t index);

  FolderTable* folders_;
  Own<CoreFile> files_[FILE_PREF_NONE];
  Own<CoreFile> host_file_;
  ListenerList<FilePrefListener> file_listeners_;
  UserStyleSheetList user_style_sheets_;
};
