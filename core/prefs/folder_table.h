// FolderTable: the 26 profile folder paths by folder id. Every path that is
// set ends with a backslash; ids 0, 1 and 25 are empty unless moved.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"

enum FolderId : int32_t {
  FOLDER_TEMP = 2,
  FOLDER_PROFILE_ROOT = 3,
  FOLDER_PLUGIN_IGNORE = 4,
  FOLDER_STYLES = 5,
  FOLDER_USER_STYLES = 6,
  FOLDER_LOCAL_STYLES = 7,
  FOLDER_HOME = 8,
  FOLDER_USER_PREFS = 9,
  FOLDER_GLOBAL_PREFS = 11,
  FOLDER_CACHE = 12,
  FOLDER_LOCALE = 13,
  FOLDER_IMAGES = 14,
  FOLDER_SCRIPTS = 15,
  FOLDER_SKINS = 17,
  FOLDER_DEFAULT_SKIN = 18,
  FOLDER_OPEN = 19,
  FOLDER_SAVE = 20,
  FOLDER_FEEDS = 21,
  FOLDER_SCRIPT_PLUGINS = 22,
  FOLDER_TEMP_DOWNLOAD = 23,
  FOLDER_SECURE = 24,
  FOLDER_DOWNLOAD = 25,
  FOLDER_COUNT = 26,
};

class FolderTable {
 public:
  // The profile root of the build: "\Application Data\" and the product's
  // folder.
  static constexpr const uni_char* PROFILE_ROOT = u"\\Application Data\\Nimbo 1.0";

  // "" for an id outside the table or a folder not set.
  const uni_char* GetPath(int32_t id) const noexcept;
  // Stores the path with a trailing backslash (none added to an empty
  // path). STATUS_OUT_OF_RANGE for an unknown id; -2 keeps the old path.
  Status SetPath(int32_t id, const uni_char* path, bool flag = false);
  // Every folder from the profile root, in the layout of the build.
  Status SetDefaults(const uni_char* root = PROFILE_ROOT);
  // The paths of a start-up record (null ones left empty).
  Status SetFrom(const uni_char* const* paths, int32_t count);
  // The folder's path followed by a name. -2 when memory runs out.
  Status MakePath(int32_t id, const uni_char* name, UniString* out) const;

 private:
  UniString paths_[FOLDER_COUNT];
};
