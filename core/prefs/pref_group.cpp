#include "core/prefs/pref_group.h"

#include <string_view>
#include <utility>

#include "core/base/strings/byte_string.h"
#include "core/base/strings/cstring8.h"
#include "core/base/status/raise.h"
#include "core/base/strings/integer_text.h"
#include "core/base/strings/uni_cstring.h"
#include "core/prefs/ini_file.h"

PrefListener::~PrefListener() = default;
void PrefListener::PrefStringChanged(int32_t, int32_t, const uni_char*) {}
void PrefListener::PrefIntChanged(int32_t, int32_t, int32_t) {}

PrefGroup::PrefGroup(int32_t id, const PrefTable& table) noexcept : id_(id), table_(table) {}

PrefGroup::~PrefGroup() { CoreFree(int_values_); }

Status PrefGroup::AllocateValues() {
  if (!int_values_ && table_.int_count > 0) {
    int_values_ = static_cast<int32_t*>(CoreAlloc(sizeof(int32_t) * static_cast<size_t>(table_.int_count)));
    if (!int_values_) return STATUS_NO_MEMORY;
    for (int32_t i = 0; i < table_.int_count; ++i) int_values_[i] = table_.ints[i].default_value;
  }
  if (!string_values_ && table_.string_count > 0) {
    string_values_ = MakeOwnArray<UniString>(table_.string_count);
    if (!string_values_) return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

int32_t PrefGroup::ReadIntFromFile(const PrefIntDef& row) const noexcept {
  int32_t value = file_->ReadInt(row.section, row.key, row.default_value);
  if (value >= row.min_value && value <= row.max_value) return value;
  if (row.range_rule == PREF_OUT_OF_RANGE_CLAMP) return value < row.min_value ? row.min_value : row.max_value;
  return row.default_value;
}

Status PrefGroup::Load(IniFile* file) {
  RETURN_IF_ERROR(AllocateValues());
  // Strings are made aside first, so a failure keeps the old values.
  Own<UniString[]> strings;
  if (table_.string_count > 0) {
    strings = MakeOwnArray<UniString>(table_.string_count);
    if (!strings) return STATUS_NO_MEMORY;
  }
  Status status = STATUS_OK;
  IniFile* previous = file_;
  file_ = file;
  for (int32_t i = 0; i < table_.string_count && status.IsOk(); ++i) {
    const PrefStringDef& row = table_.strings[i];
    const char* text = row.key && file ? file->GetValue(row.section, row.key) : nullptr;
    if (text) {
      status = strings[i].SetFromUtf8(text);
      if (status.IsOk()) {
        Status checked = CheckString(i, &strings[i]);
        if (checked == STATUS_NO_MEMORY) status = checked;
        if (checked.IsError() && checked != STATUS_NO_MEMORY) text = nullptr;
      }
    }
    if (status.IsOk() && !text) status = strings[i].SetFromUtf8(row.default_value);
  }
  if (status.IsError()) {
    file_ = previous;
    return status;
  }
  string_values_ = std::move(strings);
  for (int32_t i = 0; i < table_.int_count; ++i) {
    const PrefIntDef& row = table_.ints[i];
    int_values_[i] = row.key && file ? ReadIntFromFile(row) : row.default_value;
  }
  return STATUS_OK;
}

int32_t PrefGroup::IntValue(int32_t index) const noexcept {
  if (index < 0 || index >= table_.int_count) return 0;
  if (AnswersRuntimeInt(index)) return runtime_ints_[index].value;
  return int_values_ ? int_values_[index] : table_.ints[index].default_value;
}

bool PrefGroup::AnswersRuntimeInt(int32_t index) const noexcept {
  if (!runtime_ints_ || !runtime_ints_[index].set) return false;
  const PrefIntDef& row = table_.ints[index];
  return !file_ || !file_->GetValue(row.section, row.key);
}

void PrefGroup::ChangeRuntimeInt(int32_t index, bool set, int32_t value) {
  int32_t before = IntValue(index);
  runtime_ints_[index] = {value, set};
  int32_t now = IntValue(index);
  if (now != before) NotifyInt(index, now);
}

Status PrefGroup::SetRuntimeInt(int32_t index, int32_t value) {
  if (index < 0 || index >= table_.int_count) return STATUS_OUT_OF_RANGE;
  const PrefIntDef& row = table_.ints[index];
  if (!row.key) return STATUS_NOT_ALLOWED;
  if (value < row.min_value || value > row.max_value) return STATUS_OUT_OF_RANGE;
  if (!runtime_ints_) {
    runtime_ints_ = MakeOwnArray<RuntimeInt>(table_.int_count);
    if (!runtime_ints_) return STATUS_NO_MEMORY;
  }
  ChangeRuntimeInt(index, true, value);
  return STATUS_OK;
}

void PrefGroup::ClearRuntimeInt(int32_t index) {
  if (index < 0 || index >= table_.int_count || !runtime_ints_) return;
  ChangeRuntimeInt(index, false, 0);
}

int32_t PrefGroup::DefaultInt(int32_t index) const noexcept {
  return index >= 0 && index < table_.int_count ? table_.ints[index].default_value : 0;
}

const char* PrefGroup::DefaultString(int32_t index) const noexcept {
  if (index < 0 || index >= table_.string_count || !table_.strings[index].default_value) return "";
  return table_.strings[index].default_value;
}

const uni_char* PrefGroup::StringValue(int32_t index) const noexcept {
  if (index < 0 || index >= table_.string_count || !string_values_) return u"";
  const uni_char* stored = string_values_[index].CStr();
  return *stored ? stored : RuntimeDefault(index);
}

const uni_char* PrefGroup::RuntimeDefault(int32_t index) const noexcept {
  if (index < 0 || index >= table_.string_count || !runtime_defaults_) return u"";
  return runtime_defaults_[index].CStr();
}

Status PrefGroup::SetRuntimeDefault(int32_t index, const uni_char* value) {
  if (index < 0 || index >= table_.string_count) return STATUS_OUT_OF_RANGE;
  RETURN_IF_ERROR(AllocateValues());
  if (!runtime_defaults_) {
    runtime_defaults_ = MakeOwnArray<UniString>(table_.string_count);
    if (!runtime_defaults_) return STATUS_NO_MEMORY;
  }
  UniString text;
  RETURN_IF_ERROR(text.Set(value && *value ? value : u""));
  // Removing is no text to check, even where the group refuses empty ones.
  if (!text.IsEmpty()) RETURN_IF_ERROR(CheckString(index, &text));
  bool shown = string_values_[index].IsEmpty();
  bool changed = UniStrCompare(runtime_defaults_[index].CStr(), text.CStr()) != 0;
  runtime_defaults_[index] = std::move(text);
  if (shown && changed) NotifyString(index, StringValue(index));
  return STATUS_OK;
}

Status PrefGroup::StringValue(int32_t index, UniString* out) const {
  if (index >= 0 && index < table_.string_count && !string_values_) return out->SetFromUtf8(DefaultString(index));
  const uni_char* text = StringValue(index);
  return out->Set(*text ? text : nullptr);
}

int32_t PrefGroup::GetInt(int32_t index, const uni_char*, bool* overridden) const {
  if (overridden) *overridden = false;
  return IntValue(index);
}

Status PrefGroup::GetString(UniString* out, int32_t index, const uni_char*, bool* overridden) const {
  if (overridden) *overridden = false;
  return StringValue(index, out);
}

Status PrefGroup::CheckString(int32_t, UniString*) const { return STATUS_OK; }
void PrefGroup::OnIntChanged(int32_t, int32_t) {}
void PrefGroup::OnStringChanged(int32_t, const uni_char*) {}

Status PrefGroup::WriteInt(const PrefIntDef& entry, int32_t index, int32_t value) {
  if (index < 0 || index >= table_.int_count || &table_.ints[index] != &entry) return STATUS_OUT_OF_RANGE;
  return WriteInt(index, value);
}

Status PrefGroup::WriteInt(int32_t index, int32_t value) {
  if (index < 0 || index >= table_.int_count) return STATUS_OUT_OF_RANGE;
  const PrefIntDef& row = table_.ints[index];
  if (!row.key) return STATUS_NOT_ALLOWED;
  if (value < row.min_value || value > row.max_value) return STATUS_OUT_OF_RANGE;
  RETURN_IF_ERROR(AllocateValues());
  if (file_) {
    if (file_->IsFixed(row.section, row.key)) return STATUS_NOT_ALLOWED;
    RETURN_IF_ERROR(file_->WriteInt(row.section, row.key, value));
  }
  int_values_[index] = value;
  if (runtime_ints_) runtime_ints_[index].set = false;
  OnIntChanged(index, value);
  NotifyInt(index, value);
  return STATUS_OK;
}

Status PrefGroup::WriteString(const PrefStringDef& entry, int32_t index, const uni_char* value) {
  if (index < 0 || index >= table_.string_count || &table_.strings[index] != &entry) return STATUS_OUT_OF_RANGE;
  return WriteString(index, value);
}

Status PrefGroup::WriteString(int32_t index, const uni_char* value) {
  if (index < 0 || index >= table_.string_count) return STATUS_OUT_OF_RANGE;
  const PrefStringDef& row = table_.strings[index];
  if (!row.key) return STATUS_NOT_ALLOWED;
  RETURN_IF_ERROR(AllocateValues());
  if (file_ && file_->IsFixed(row.section, row.key)) return STATUS_NOT_ALLOWED;
  UniString text;
  RETURN_IF_ERROR(text.Set(value ? value : u""));
  RETURN_IF_ERROR(CheckString(index, &text));
  if (file_) {
    ByteString utf8;
    RETURN_IF_ERROR(utf8.SetUtf8(text.CStr()));
    RETURN_IF_ERROR(file_->WriteString(row.section, row.key, utf8.CStr()));
  }
  // Taking over the checked copy cannot fail.
  string_values_[index] = std::move(text);
  OnStringChanged(index, StringValue(index));
  NotifyString(index, StringValue(index));
  return STATUS_OK;
}

Status PrefGroup::AddListener(PrefListener* listener) { return listeners_.Add(listener); }

void PrefGroup::RemoveListener(PrefListener* listener) noexcept { listeners_.Remove(listener); }

void PrefGroup::NotifyInt(int32_t index, int32_t value) {
  listeners_.ForEach([&](PrefListener* listener) { listener->PrefIntChanged(id_, index, value); });
}

void PrefGroup::NotifyString(int32_t index, const uni_char* value) {
  listeners_.ForEach([&](PrefListener* listener) { listener->PrefStringChanged(id_, index, value); });
}

int32_t PrefGroup::FindInt(const char* section, const char* key) const noexcept {
  if (!section || !key) return -1;
  for (int32_t i = 0; i < table_.int_count; ++i) {
    const PrefIntDef& row = table_.ints[i];
    if (row.key && StrCompareNoCase(row.key, key) == 0 && StrCompareNoCase(row.section, section) == 0) return i;
  }
  return -1;
}

int32_t PrefGroup::FindString(const char* section, const char* key) const noexcept {
  if (!section || !key) return -1;
  for (int32_t i = 0; i < table_.string_count; ++i) {
    const PrefStringDef& row = table_.strings[i];
    if (row.key && StrCompareNoCase(row.key, key) == 0 && StrCompareNoCase(row.section, section) == 0) return i;
  }
  return -1;
}

bool PrefGroup::GetPrefByKey(const char* section, const char* key, UniString* out, bool use_default) {
  int32_t index = FindInt(section, key);
  if (index >= 0) {
    char text[DECIMAL_TEXT_SIZE];
    FormatDecimal(use_default ? DefaultInt(index) : IntValue(index), text);
    out->SetFrom8OrRaise(text);
    return true;
  }
  index = FindString(section, key);
  if (index < 0) return false;
  if (use_default && *RuntimeDefault(index)) {
    out->SetOrRaise(RuntimeDefault(index));
  } else if (use_default) {
    out->SetFromUtf8OrRaise(DefaultString(index));
  } else {
    RaiseIfError(StringValue(index, out));
    if (!out->Data()) out->SetOrRaise(u"");
  }
  return true;
}

bool PrefGroup::WritePrefByKey(const char* section, const char* key, const uni_char* value) {
  int32_t index = FindInt(section, key);
  Status status = STATUS_ERROR;
  if (index >= 0) {
    int32_t number = 0;
    if (!value || !ParseDecimal(std::u16string_view(value), &number)) return false;
    status = WriteInt(index, number);
  } else {
    index = FindString(section, key);
    if (index < 0) return false;
    status = WriteString(index, value);
  }
  if (status == STATUS_NO_MEMORY) RaiseNoMemory();
  return status.IsOk();
}

void PrefGroup::FreeStringArray(UniString* strings, int32_t count) noexcept {
  if (!strings) return;
  for (int32_t i = 0; i < count; ++i) strings[i].~UniString();
  CoreFree(strings);
}
