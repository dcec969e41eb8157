// UserStyleSheetList: the user style sheets the folder preferences keep, as
// "userstyle.ini" in the profile root lists them: for each, in the file's
// order, a file inside the user style folder and an on/off flag. The list
// is read on the first question; a missing file is an empty list.
#pragma once

#include <cstdint>

#include "core/base/strings/byte_string.h"
#include "core/file/core_file.h"
#include "core/base/containers/ptr_vector.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/prefs/ini_file.h"

class UserStyleSheetList {
 public:
  static constexpr const uni_char* FILE_NAME = u"userstyle.ini";
  // Its one section: a key is a file name inside the user style folder, the
  // value 1 (on) or 0 (off).
  static constexpr const char* SECTION = "User Style Sheets";

  UserStyleSheetList() noexcept = default;
  UserStyleSheetList(const UserStyleSheetList&) = delete;
  UserStyleSheetList& operator=(const UserStyleSheetList&) = delete;

  // Takes over the source of the list in place of "userstyle.ini" in its
  // folder; the list is read again on the next question. Null refuses with
  // STATUS_ERROR.
  Status SetSource(IniFileSource* source);

  // These read the list first when it was not read yet, and raise -2 when
  // memory runs out (the list is then read again on the next question).
  int32_t Count();
  // Closed, held by the list; null for an index outside the list.
  const CoreFile* File(int32_t index);
  // 0 for an index outside the list.
  int32_t Flag(int32_t index);

  // Sets the flag in the list and in the user file, and commits the file.
  // STATUS_OUT_OF_RANGE for an index outside the list or a flag other than
  // 0 and 1; *changed (may be null) tells whether the flag now differs from
  // before. A failed commit keeps the new flag, and the file is written
  // with the next change.
  Status SetFlag(int32_t index, int32_t flag, bool* changed = nullptr);

  // A name that stays inside the user style folder: not empty, not from
  // the root, no drive and no ".." component.
  static bool IsAcceptableName(const uni_char* name) noexcept;

 private:
  struct Sheet {
    ByteString key;  // as the file spells it, for writing back
    CoreFile file;
    int32_t flag = 0;
  };

  // -2 leaves the list empty and unread.
  Status Read();
  Status ReadIfNeeded() { return read_ ? Status(STATUS_OK) : Read(); }
  void ReadOrRaise();
  // -2, or STATUS_OK with the entry added or skipped.
  Status AddSheet(const IniEntry& entry);

  IniFile file_;
  OwningPtrVector<Sheet> sheets_;
  bool has_source_ = false;
  bool read_ = false;
};
