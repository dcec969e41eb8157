/*
 * Reads and writes the two preference file sections that describe handlers by MIME type.
 * ReadFileType walks a copy of its section held in entries_, with next_ as the cursor, so a pass
 * starts with first set and does not see entries written during it. The writers check the fields,
 * join them into one value and hand that to the IniFile, while the readers return the value
 * unsplit. Reads raise their failures; writes return them.
 */
#include "core/prefs/file_types_store.h"

#include "core/base/strings/byte_string.h"
#include "core/base/status/raise.h"

namespace {

const uni_char* OrEmpty(const uni_char* text) noexcept { return text ? text : u""; }

// A null text holds nothing and so passes the field checks, in line with OrEmpty, which writes it
// as empty.
bool HoldsAny(const uni_char* text, const uni_char* set) noexcept {
  for (; text && *text; ++text) {
    for (const uni_char* s = set; *s; ++s) {
      if (*text == *s) return true;
    }
  }
  return false;
}

// Fields that the reader splits at commas: a comma or a quote in one would
// shift the handler file or the name into another field.
bool IsPlainField(const uni_char* text) noexcept { return !HoldsAny(text, u",\""); }

}  // namespace

bool FileTypesStore::ReadFileType(bool first, UniString* key, UniString* value) {
  if (first) {
    next_ = 0;
    // Having no file is treated like a missing section: the pass ends at once instead of raising.
    Status status = file_ ? file_->ReadSection(FILE_TYPES, &entries_) : STATUS_MISSING;
    // A missing section leaves the copy empty.
    if (status == STATUS_MISSING) return false;
    RaiseIfError(status);
  }
  if (next_ >= entries_.EntryCount()) return false;
  const IniEntry* entry = entries_.Entry(next_);
  key->SetFromUtf8OrRaise(entry->key.CStr());
  value->SetFromUtf8OrRaise(entry->value.CStr());
  // Moves on after both conversions, so a raise in either leaves the cursor on the same entry.
  ++next_;
  return true;
}

bool FileTypesStore::ReadFileTypeExtension(const uni_char* key, UniString* value) const {
  if (!file_ || !key) return false;
  ByteString key8;
  // The file's keys are UTF-8, so the key is converted before the lookup.
  key8.SetUtf8OrRaise(key);
  const char* text = file_->GetValue(FILE_TYPES_EXTENSION, key8.CStr());
  if (!text) return false;
  value->SetFromUtf8OrRaise(text);
  return true;
}

Status FileTypesStore::WriteFileType(const uni_char* key, int32_t action, const uni_char* application,
                                     const uni_char* handler_file, const uni_char* handler_name,
                                     const uni_char* extensions, const uni_char* description) {
  if (!file_) return STATUS_ERROR;
  if (!key) return STATUS_BAD_FORMAT;
  // The description stands last, behind the "|", so commas and quotes are allowed in it and just a
  // further "|" is refused.
  if (!IsPlainField(application) || !IsPlainField(handler_file) || !IsPlainField(handler_name) ||
      HoldsAny(description, u"|")) {
    return STATUS_BAD_FORMAT;
  }
  UniString value;
  // Action 1, handler file "h", name "n", extensions "a" and null for the rest give "1,,h,n,a,|":
  // empty fields keep their commas, so the later ones stay in position.
  Status status = value.AppendFormat(u"%i,%s,%s,%s,%s,|%s", action, OrEmpty(application), OrEmpty(handler_file),
                               OrEmpty(handler_name), OrEmpty(extensions), OrEmpty(description));
  if (status.IsError()) return status;
  return file_->WriteString(u"File Types", key, value.CStr());
}

Status FileTypesStore::WriteFileTypeExtension(const uni_char* key, const uni_char* section_text, int32_t flags) {
  if (!file_) return STATUS_ERROR;
  // The flags follow the text after a comma, so a comma inside the text would be taken for that
  // separator.
  if (!key || !IsPlainField(section_text)) return STATUS_BAD_FORMAT;
  UniString value;
  Status status = value.AppendFormat(u"%s,%i", OrEmpty(section_text), flags);
  if (status.IsError()) return status;
  return file_->WriteString(u"File Types Extension", key, value.CStr());
}

// Entries in "File Types Extension" are left alone.
Status FileTypesStore::ClearFileTypes() { return file_ ? file_->ClearSection(FILE_TYPES) : STATUS_ERROR; }
