// The list of ignored plug-ins of the install group.
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/cstring8.h"
#include "core/base/status/raise.h"
#include "core/prefs/core_file_ini_source.h"
#include "core/prefs/folder_table.h"
#include "core/prefs/pref_groups.h"
#include "core/prefs/pref_number_text.h"

namespace {

bool IsPathSeparator(char c) noexcept { return c == '\\' || c == '/'; }

const char* FileNameOf(const char* path) noexcept {
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (IsPathSeparator(*p)) name = p + 1;
  }
  return name;
}

bool HasPathSeparator(const char* text) noexcept {
  for (; *text; ++text) {
    if (IsPathSeparator(*text)) return true;
  }
  return false;
}

// An entry names the plug-in by its full path, or by a bare file name that
// matches the path's file name in any folder.
bool EntryNames(const IniEntry& entry, const char* path, const char* file_name) noexcept {
  const char* key = entry.key.CStr();
  return StrCompareNoCase(key, HasPathSeparator(key) ? path : file_name) == 0;
}

// Text other than a number counts as listed.
bool IsOn(const char* value) noexcept {
  int32_t number = 0;
  return !ParseUnsignedDecimal(std::string_view(value), &number) || number != 0;
}

}  // namespace

Status InstallPrefGroup::SetPluginIgnoreSource(IniFileSource* source) {
  if (!source) return STATUS_ERROR;
  // Neither raises for a plain ini file and a source.
  ignore_list_.CreateParts();
  ignore_list_.SetFile(source);
  has_ignore_source_ = true;
  ignore_list_read_ = false;
  return STATUS_OK;
}

bool InstallPrefGroup::LoadPluginIgnoreList() {
  if (!has_ignore_source_) {
    Own<CoreFileIniSource> source = MakeOwn<CoreFileIniSource>();
    if (!source) RaiseNoMemory();
    Status status = source->Construct(PLUGIN_IGNORE_FILE, FOLDER_PLUGIN_IGNORE);
    if (status.IsError()) {
      if (status == STATUS_NO_MEMORY) RaiseNoMemory();
      // No folder for the file: nothing is ignored, and it is not asked again.
      ignore_list_read_ = true;
      return false;
    }
    RaiseIfError(SetPluginIgnoreSource(source.release()));
  }
  Status status = ignore_list_.Load();
  if (status == STATUS_NO_MEMORY) RaiseNoMemory();
  ignore_list_read_ = true;
  return true;
}

bool InstallPrefGroup::IsPluginIgnored(const uni_char* path) {
  if (!path || !*path) return false;
  if (!ignore_list_read_ && !LoadPluginIgnoreList()) return false;
  const IniSection* section = ignore_list_.GetLayerSection(IniFile::LAYER_USER, PLUGIN_IGNORE_SECTION);
  if (!section) return false;
  ByteString path8;
  path8.SetUtf8OrRaise(path);
  const char* file_name = FileNameOf(path8.CStr());
  for (int32_t i = 0; i < section->EntryCount(); ++i) {
    const IniEntry* entry = section->Entry(i);
    if (!entry->IsComment() && EntryNames(*entry, path8.CStr(), file_name)) return IsOn(entry->value.CStr());
  }
  return false;
}
