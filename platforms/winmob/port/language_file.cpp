#include "platforms/winmob/port/language_file.h"

#include <wince/file.h>
#include <wince/locale.h>
#include <wince/version.h>

#include "core/base/memory/core_alloc.h"
#include "core/base/strings/uni_cstring.h"
#include "core/port/port_file.h"

namespace {

struct LanguageFile {
  uint16_t id;
  const uni_char* base;
};

const LanguageFile LANGUAGE_FILES[] = {
    {1030, u"da"},    {1031, u"de"},    {1032, u"el"},    {1034, u"es-ES"},   {3082, u"es-ES"},
    {1035, u"fi"},    {1036, u"fr"},    {1040, u"it"},    {1041, u"ja"},      {1043, u"nl"},
    {1045, u"pl"},    {2070, u"pt"},    {1028, u"zh-tw"}, {2052, u"zh-cn"},   {1042, u"ko"},
    {1029, u"cs"},    {1038, u"hu"},    {1048, u"ro"},    {1053, u"sv"},      {2057, u"en-GB"},
    {1033, u"english"}, {1049, u"ru"},  {1044, u"nb"},    {1046, u"pt-BR"},   {1055, u"tr"},
    {1037, u"he"},    {1025, u"ar"},    {5121, u"ar"},    {15361, u"ar"},     {3073, u"ar"},
    {2049, u"ar"},    {11265, u"ar"},   {13313, u"ar"},   {12289, u"ar"},     {4097, u"ar"},
    {6145, u"ar"},    {8193, u"ar"},    {16385, u"ar"},   {10241, u"ar"},     {7169, u"ar"},
    {14337, u"ar"},   {9217, u"ar"},
};

constexpr const uni_char* DEFAULT_LANGUAGE_FILE = u"english.lng";
constexpr const uni_char* VERSION_KEY = u"\\StringFileInfo\\040904E4\\";

// A bare file name: nothing that could name a place outside the folder.
bool IsBareName(const uni_char* name) {
  return name && *name && !UniStrPBrk(name, u"\\/:") && !UniStrEquals(name, u".") && !UniStrEquals(name, u"..");
}

// The value of the version key, or null.
const uni_char* VersionValue(const void* block, const uni_char* key) {
  uni_char sub_block[64];
  UniStrCopy(sub_block, VERSION_KEY);
  UniStrCat(sub_block, key);
  void* value = nullptr;
  wince::UINT length = 0;
  if (!wince::VerQueryValueW(block, sub_block, &value, &length)) return nullptr;
  return static_cast<const uni_char*>(value);
}

// STATUS_NO_MEMORY when the last call failed for want of memory, else the answer.
Status OutOfMemoryOr(Status answer) {
  return wince::GetLastError() == wince::ERROR_NOT_ENOUGH_MEMORY ? STATUS_NO_MEMORY : answer;
}

// Registers one library; STATUS_NO_MEMORY when memory runs out, else STATUS_OK.
Status ScanLibrary(PluginEntrySink* list, const uni_char* path) {
  wince::DWORD handle = 0;
  wince::DWORD size = wince::GetFileVersionInfoSizeW(path, &handle);
  // A library whose strings could not be read for want of memory is not
  // taken for one without them.
  if (size == 0) return OutOfMemoryOr(STATUS_OK);
  void* block = CoreAlloc(size);
  if (!block) return STATUS_NO_MEMORY;
  Status status = STATUS_OK;
  const uni_char* mime_types = nullptr;
  if (wince::GetFileVersionInfoW(path, handle, size, block)) {
    mime_types = VersionValue(block, u"MIMEType");
  } else {
    status = OutOfMemoryOr(STATUS_OK);
  }
  if (mime_types) {
    UniString name;
    if (const uni_char* product = VersionValue(block, u"ProductName")) {
      status = name.Set(product);
      if (status.IsOk()) {
        for (int comma; (comma = name.FindChar(u',')) >= 0;) name.Delete(comma, 1);
      }
    }
    if (status.IsOk()) {
      status = list->AddPlugin(name.IsEmpty() ? nullptr : name.CStr(), mime_types, VersionValue(block, u"FileExtents"),
                               VersionValue(block, u"FileOpenName"), VersionValue(block, u"FileDescription"), path,
                               1, 0);
      if (status != STATUS_NO_MEMORY) status = STATUS_OK;
    }
  }
  CoreFree(block);
  return status;
}

}  // namespace

Status SetLocaleFolder(UniString* locale_folder, const uni_char* base_folder) {
  const uni_char* base = base_folder ? base_folder : u"";
  size_t length = UniStrLen(base);
  bool needs_separator = length > 0 && base[length - 1] != u'\\';
  return locale_folder->SetConcat(base, needs_separator ? u"\\locale\\" : u"locale\\");
}

Status GetLanguageFileName(UniString* name) {
  wince::LANGID language = wince::GetUserDefaultUILanguage();
  for (const LanguageFile& entry : LANGUAGE_FILES) {
    if (entry.id == language) return name->SetConcat(entry.base, u".lng");
  }
  return name->Set(DEFAULT_LANGUAGE_FILE);
}

Status GetDefaultLanguageFileName(UniString* name) { return name->Set(DEFAULT_LANGUAGE_FILE); }

Status ChooseLanguageFile(const uni_char* locale_folder, const uni_char* name, UniString* path) {
  if (!IsBareName(name)) name = DEFAULT_LANGUAGE_FILE;
  RETURN_IF_ERROR(path->SetConcat(locale_folder ? locale_folder : u"", name));
  if (wince::GetFileAttributesW(path->CStr()) != wince::INVALID_FILE_ATTRIBUTES) return STATUS_OK;
  return path->SetConcat(locale_folder ? locale_folder : u"", DEFAULT_LANGUAGE_FILE);
}

Status ScanPluginLibraries(PluginEntrySink* list, bool without_folder) {
  const uni_char* folder = without_folder ? u"" : GetPortEnvironment()->PluginPathPreference();
  Own<PortFolderLister> lister;
  if (PortFolderLister::Create(&lister).IsError()) return STATUS_NO_MEMORY;
  if (lister->Construct(folder ? folder : u"", u"*.dll").IsError()) return STATUS_NO_MEMORY;
  Status status = STATUS_OK;
  bool listed = false;
  while (status.IsOk() && (listed = lister->Next())) {
    if (!lister->IsFolder()) status = ScanLibrary(list, lister->GetPath());
  }
  // The listing also ends when the search cannot be made.
  if (status.IsOk() && !listed) status = OutOfMemoryOr(STATUS_OK);
  return status;
}
