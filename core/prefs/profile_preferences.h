// The profile's preference file: "nimbo.ini" of the user folder over
// "nimborc" and under "nimborc.fixed" of the global folder.
#pragma once

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class FolderTable;
class IniFile;

inline constexpr const uni_char* USER_PREFERENCES_FILE = u"nimbo.ini";
inline constexpr const uni_char* GLOBAL_PREFERENCES_FILE = u"nimborc";
inline constexpr const uni_char* FIXED_PREFERENCES_FILE = u"nimborc.fixed";

// Sets the three layers of ini from the folders and reads them. A missing
// file is an empty layer, no failure; STATUS_NO_MEMORY when memory runs out.
Status LoadProfilePreferences(const FolderTable& folders, IniFile* ini);
