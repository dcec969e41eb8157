// The choice of the translation file for the device's UI language, the
// locale folder, and the scan of the plug-in folder for NPAPI libraries.
#pragma once

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"
#include "platforms/winmob/port/port_environment.h"

// The base folder, "locale" and "\".
Status SetLocaleFolder(UniString* locale_folder, const uni_char* base_folder);
// The table's base name and ".lng" for the UI language, else "english.lng".
Status GetLanguageFileName(UniString* name);
Status GetDefaultLanguageFileName(UniString* name);
// The locale folder joined with the name, or with "english.lng" when that
// file does not exist or the name would leave the folder.
Status ChooseLanguageFile(const uni_char* locale_folder, const uni_char* name, UniString* path);

// Registers every library in the plug-in folder whose version strings name
// its MIME types. STATUS_OK, or STATUS_NO_MEMORY when the folder cannot be
// listed or memory runs out.
Status ScanPluginLibraries(PluginEntrySink* list, bool without_folder);
