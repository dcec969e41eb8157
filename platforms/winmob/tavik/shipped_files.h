// The first run on a fresh device: the profile folders are made and the
// files the program ships (the English language file and the charset
// tables) are put in place from the program's data folder on the host.
// Files already on the device are left as they are, so the user's own
// copies win.
#pragma once

#include "core/base/status/status.h"
#include "core/prefs/folder_table.h"

// The folder the build found the shipped files in (the source tree's data/).
inline constexpr const char* SHIPPED_DATA_FOLDER = NIMBO_DATA_DIR;
inline constexpr const char* SHIPPED_LANGUAGE_FILE = "english.lng";
// The local copies "xmlentities.ini" maps external XML entities to.
inline constexpr const char* SHIPPED_XML_ENTITY_FILES[] = {
    "xhtml1-strict.dtd", "xhtml1-transitional.dtd", "xhtml1-frameset.dtd",
    "xhtml-lat1.ent",    "xhtml-symbol.ent",        "xhtml-extra-chars.ent",
};

// Every folder of the table that is missing is made; STATUS_ERROR when one cannot be.
Status CreateProfileFolders(const FolderTable& folders);
// Copies the data folder's "english.lng" into the locale folder, its
// charset table file into the profile root, where the charset module opens
// it, and the XML entity map with the files it names where the map looks,
// each only when the device has none. A data folder without one is no
// failure: the program then runs without texts or without the table
// charsets. A failed copy answers its status and leaves no file.
Status InstallShippedFiles(const FolderTable& folders, const char* data_folder);
