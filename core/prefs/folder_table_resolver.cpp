/*
 * Answers folder look-ups from the table, treating a null table like an unset folder.
 */
#include "core/prefs/folder_table_resolver.h"

Status FolderTableResolver::GetFolderPath(int32_t folder_id, UniString* path) {
  const uni_char* folder = folders_ ? folders_->GetPath(folder_id) : u"";
  if (!*folder) return STATUS_FILE_NOT_FOUND;
  return path->Set(folder);
}
