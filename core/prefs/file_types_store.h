// FileTypesStore: the handlers by MIME type as the preference file keeps
// them. "File Types" holds per MIME type
// "action,application,handler file,handler name,extensions,|description"
// and "File Types Extension" "extension-section text,flags". Every field
// is checked so that the entry reads back as it was written: a field that
// would end early or move the fields after it is refused.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"
#include "core/prefs/ini_file.h"

class FileTypesStore {
 public:
  static constexpr const char* FILE_TYPES = "File Types";
  static constexpr const char* FILE_TYPES_EXTENSION = "File Types Extension";

  // Not owned.
  explicit FileTypesStore(IniFile* file) noexcept : file_(file) {}

  // The next entry of "File Types" as the layers make it, in file order;
  // first restarts from a fresh copy of the section. false at the end.
  // Raises -2.
  bool ReadFileType(bool first, UniString* key, UniString* value);
  // The "File Types Extension" value of a MIME type; false when it has
  // none. Raises -2.
  bool ReadFileTypeExtension(const uni_char* key, UniString* value) const;

  // Null texts are written empty. STATUS_BAD_FORMAT when application,
  // handler file or handler name hold "," or a double quote, or the
  // description holds "|"; otherwise as IniFile::WriteString.
  Status WriteFileType(const uni_char* key, int32_t action, const uni_char* application,
                       const uni_char* handler_file, const uni_char* handler_name, const uni_char* extensions,
                       const uni_char* description);
  // STATUS_BAD_FORMAT when the text holds "," or a double quote.
  Status WriteFileTypeExtension(const uni_char* key, const uni_char* section_text, int32_t flags);
  // Empties "File Types" of the user file.
  Status ClearFileTypes();

 private:
  IniFile* file_;
  IniSection entries_;
  int32_t next_ = 0;
};
