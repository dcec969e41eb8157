// FolderTableResolver: answers the core file object's folder look-ups from
// a FolderTable, so files named by folder id land in the profile folders.
#pragma once

#include "core/file/core_file.h"
#include "core/prefs/folder_table.h"

class FolderTableResolver : public CoreFolderResolver {
 public:
  explicit FolderTableResolver(const FolderTable* folders) noexcept : folders_(folders) {}
  // -7 for an id outside the table or a folder that is not set.
  Status GetFolderPath(int32_t folder_id, UniString* path) override;

 private:
  const FolderTable* folders_;
};
