#include "platforms/winmob/tavik/shipped_files.h"

#include <wince/file.h>

#include <cstdio>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_string.h"
#include "core/encodings/charsets/charset_table_store.h"
#include "core/file/core_file.h"
#include "core/prefs/input/input_router.h"
#include "core/xml/xml_entity_map.h"

namespace {

bool IsFolder(const uni_char* path) {
  wince::DWORD attributes = wince::GetFileAttributesW(path);
  return attributes != wince::INVALID_FILE_ATTRIBUTES &&
         (attributes & wince::FILE_ATTRIBUTE_DIRECTORY);
}

// Makes the folder and every one above it.
Status CreateFolderPath(const uni_char* path) {
  UniString prefix;
  for (int i = 0; path[i]; ++i) {
    bool separator = path[i] == u'\\' || path[i] == u'/';
    bool last = !path[i + 1];
    if (!separator && !last) continue;
    int length = separator ? i : i + 1;
    if (length == 0) continue;
    if (prefix.Set(path, length).IsError()) return STATUS_NO_MEMORY;
    if (!IsFolder(prefix.CStr()) && !wince::CreateDirectoryW(prefix.CStr(), nullptr) &&
        !IsFolder(prefix.CStr())) {
      return STATUS_ERROR;
    }
  }
  return STATUS_OK;
}

// The whole host file, or false when it cannot be read.
bool ReadHostFile(const char* path, uint8_t** bytes, long* length) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  bool read = std::fseek(file, 0, SEEK_END) == 0 && (*length = std::ftell(file)) >= 0 &&
              std::fseek(file, 0, SEEK_SET) == 0;
  *bytes = read ? static_cast<uint8_t*>(CoreAlloc(static_cast<size_t>(*length) + 1)) : nullptr;
  read = *bytes &&
         std::fread(*bytes, 1, static_cast<size_t>(*length), file) == static_cast<size_t>(*length);
  std::fclose(file);
  if (!read) {
    CoreFree(*bytes);
    *bytes = nullptr;
  }
  return read;
}

// Copies one file of the data folder into a device folder unless the device
// has one already; a data folder without it is no failure.
Status InstallFile(const FolderTable& folders, int32_t folder_id, const char* file_name,
                   const char* data_folder) {
  UniString name;
  UniString target;
  RETURN_IF_ERROR(name.SetFrom8(file_name));
  RETURN_IF_ERROR(folders.MakePath(folder_id, name.CStr(), &target));
  if (wince::GetFileAttributesW(target.CStr()) != wince::INVALID_FILE_ATTRIBUTES) return STATUS_OK;

  char source[1024];
  if (std::snprintf(source, sizeof source, "%s/%s", data_folder, file_name) >=
      static_cast<int>(sizeof source)) {
    return STATUS_OK;
  }
  uint8_t* bytes = nullptr;
  long length = 0;
  if (!ReadHostFile(source, &bytes, &length)) return STATUS_OK;
  CoreFile file;
  Status status = file.Construct(target.CStr(), FOLDER_ID_FULL_PATH);
  if (status.IsOk()) status = file.Open(FILE_MODE_WRITE);
  if (status.IsOk()) status = file.Write(bytes, length);
  Status closed = file.IsOpen() ? file.Close() : Status(STATUS_OK);
  if (status.IsOk()) status = closed;
  CoreFree(bytes);
  // A half-written copy would pass for the real file on the next start.
  if (status.IsError() && file.HasPortFile()) file.DeleteRecursive(false).Ignore();
  return status;
}

}  // namespace

Status CreateProfileFolders(const FolderTable& folders) {
  for (int32_t id = 0; id < FOLDER_COUNT; ++id) {
    const uni_char* path = folders.GetPath(id);
    if (!*path) continue;
    RETURN_IF_ERROR(CreateFolderPath(path));
  }
  return STATUS_OK;
}

Status InstallShippedFiles(const FolderTable& folders, const char* data_folder) {
  RETURN_IF_ERROR(InstallFile(folders, FOLDER_LOCALE, SHIPPED_LANGUAGE_FILE, data_folder));
  // The mail display's style sheet and attachment icon.
  RETURN_IF_ERROR(InstallFile(folders, FOLDER_STYLES, "mime.css", data_folder));
  // The browser's own sheets, under every page's.
  RETURN_IF_ERROR(InstallFile(folders, FOLDER_STYLES, "browser.css", data_folder));
  RETURN_IF_ERROR(InstallFile(folders, FOLDER_STYLES, "wml.css", data_folder));
  RETURN_IF_ERROR(InstallFile(folders, FOLDER_IMAGES, "file.gif", data_folder));
  // The shortcuts the user's own "input.ini" lies over.
  RETURN_IF_ERROR(InstallFile(folders, FOLDER_GLOBAL_PREFS, INPUT_INI_FILE_NAME, data_folder));
  // The XML entity map in the program's folder, and the files it names.
  RETURN_IF_ERROR(InstallFile(folders, XmlEntityMap::FOLDER_PROGRAM, XmlEntityMap::FILE_NAME_ASCII,
                              data_folder));
  for (const char* name : SHIPPED_XML_ENTITY_FILES) {
    RETURN_IF_ERROR(InstallFile(folders, XmlEntityMap::FOLDER_FILES, name, data_folder));
  }
  return InstallFile(folders, FOLDER_PROFILE_ROOT, CharsetTableStore::FILE_NAME, data_folder);
}
