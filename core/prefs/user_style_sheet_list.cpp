/*
 * Keeps the sheets named in one ini section, in file order, and writes a changed flag back to it.
 * The list is read on the first question through an ini source, which is made on demand unless
 * SetSource has given one. Read passes each entry to AddSheet and sets read_ only once all went
 * well, so a failed read can be tried again. Count, File and Flag raise on failure, while SetFlag
 * answers a status.
 */
#include "core/prefs/user_style_sheet_list.h"

#include <utility>

#include "core/base/memory/own.h"
#include "core/base/status/raise.h"
#include "core/prefs/core_file_ini_source.h"
#include "core/prefs/folder_table.h"

namespace {

bool IsSeparator(uni_char c) noexcept { return c == u'\\' || c == u'/'; }

// "0" or "1" and nothing else; -1 otherwise.
int32_t ParseFlag(const char* value) noexcept {
  if ((value[0] == '0' || value[0] == '1') && value[1] == '\0') return value[0] - '0';
  return -1;
}

}  // namespace

bool UserStyleSheetList::IsAcceptableName(const uni_char* name) noexcept {
  if (!name || !*name || IsSeparator(name[0])) return false;
  const uni_char* component = name;
  for (const uni_char* p = name;; ++p) {
    if (*p == u':') return false;
    if (*p == u'\0' || IsSeparator(*p)) {
      // Compares whole components, so ".." is refused at the start, in the middle and at the end,
      // and "a..b.css" passes.
      if (p - component == 2 && component[0] == u'.' && component[1] == u'.') return false;
      if (*p == u'\0') return true;
      component = p + 1;
    }
  }
}

Status UserStyleSheetList::SetSource(IniFileSource* source) {
  if (!source) return STATUS_ERROR;
  // Neither raises for a plain ini file and a source.
  file_.CreateParts();
  file_.SetFile(source);
  has_source_ = true;
  // Sheets read so far came from the former source, so they are dropped and the next question
  // reads again.
  read_ = false;
  sheets_.Destroy();
  return STATUS_OK;
}

Status UserStyleSheetList::AddSheet(const IniEntry& entry) {
  // Comments and values other than "0" or "1" are skipped without an error, so one bad line does
  // not cost the rest of the list.
  int32_t flag = entry.IsComment() ? -1 : ParseFlag(entry.value.CStr());
  if (flag < 0) return STATUS_OK;
  UniString name;
  RETURN_IF_ERROR(name.SetFromUtf8(entry.key.CStr()));
  if (!IsAcceptableName(name.CStr())) return STATUS_OK;
  Own<Sheet> sheet = MakeOwn<Sheet>();
  if (!sheet) return STATUS_NO_MEMORY;
  sheet->flag = flag;
  RETURN_IF_ERROR(sheet->key.Set(entry.key));
  Status status = sheet->file.Construct(name.CStr(), FOLDER_USER_STYLES);
  // A name the folder cannot take loses only its own line.
  if (status == STATUS_NO_MEMORY) return status;
  if (status.IsError()) return STATUS_OK;
  return sheets_.Add(std::move(sheet));
}

Status UserStyleSheetList::Read() {
  sheets_.Destroy();
  if (!has_source_) {
    Own<CoreFileIniSource> source = MakeOwn<CoreFileIniSource>();
    if (!source) return STATUS_NO_MEMORY;
    Status status = source->Construct(FILE_NAME, FOLDER_HOME);
    if (status == STATUS_NO_MEMORY) return status;
    if (status.IsError()) {
      // No profile folder: no list, and it is not asked again.
      read_ = true;
      return STATUS_OK;
    }
    // The source is handed over and has_source_ set, so a retry after a failed load does not make
    // a second one.
    RETURN_IF_ERROR(SetSource(source.release()));
  }
  RETURN_IF_ERROR(file_.Load());
  const IniSection* section = file_.GetLayerSection(IniFile::LAYER_USER, SECTION);
  for (int32_t i = 0; section && i < section->EntryCount(); ++i) {
    Status status = AddSheet(*section->Entry(i));
    if (status.IsError()) {
      // A partly filled list must not stay, or indexes would refer to an incomplete set.
      sheets_.Destroy();
      return status;
    }
  }
  read_ = true;
  return STATUS_OK;
}

void UserStyleSheetList::ReadOrRaise() {
  RaiseIfError(ReadIfNeeded());
}

int32_t UserStyleSheetList::Count() {
  ReadOrRaise();
  return sheets_.GetCount();
}

const CoreFile* UserStyleSheetList::File(int32_t index) {
  ReadOrRaise();
  Sheet* sheet = sheets_.Get(index);
  return sheet ? &sheet->file : nullptr;
}

int32_t UserStyleSheetList::Flag(int32_t index) {
  ReadOrRaise();
  Sheet* sheet = sheets_.Get(index);
  return sheet ? sheet->flag : 0;
}

Status UserStyleSheetList::SetFlag(int32_t index, int32_t flag, bool* changed) {
  if (changed) *changed = false;
  Status status = ReadIfNeeded();
  if (status.IsError()) return status;
  Sheet* sheet = sheets_.Get(index);
  if (!sheet || (flag != 0 && flag != 1)) return STATUS_OUT_OF_RANGE;
  if (sheet->flag == flag) return STATUS_OK;
  // The ini data is changed before the sheet, so a failed write leaves the old flag. After that
  // the change stands even if the commit fails, and changed tells the caller so.
  status = file_.WriteString(SECTION, sheet->key.CStr(), flag ? "1" : "0");
  if (status.IsError()) return status;
  sheet->flag = flag;
  if (changed) *changed = true;
  return file_.Commit();
}
