#include "core/prefs/ini_file.h"

#include <cstring>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/strings/cstring8.h"
#include "core/base/status/raise.h"
#include "core/base/containers/string_vector.h"
#include "core/base/strings/integer_text.h"
#include "core/base/strings/utf_convert.h"
#include "core/prefs/core_file_ini_source.h"

namespace {

// Names longer than this cannot be looked up through the 16-bit forms.
constexpr int NAME_BUFFER_SIZE = 256;

// One line of the file without its line end, blanks at both ends removed.
std::string_view Trim(std::string_view text) noexcept {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool Contains(std::string_view text, char c) noexcept { return text.find(c) != std::string_view::npos; }

Status SetText(ByteString* out, std::string_view text) {
  return out->Set(text.data(), static_cast<int>(text.size()));
}

// A name converted to UTF-8 in a caller's buffer; false when it does not fit.
bool NarrowName(const uni_char* name, char (&buffer)[NAME_BUFFER_SIZE]) noexcept {
  if (!name) return false;
  int n = 0;
  while (name[n]) ++n;
  if (Utf8LengthOfUtf16(name, n) >= NAME_BUFFER_SIZE) return false;
  int written = EncodeUtf8(name, n, buffer);
  buffer[written] = '\0';
  return true;
}

Status AppendLine(ByteString* out, const char* a, const char* b = nullptr, const char* c = nullptr) {
  RETURN_IF_ERROR(out->Append(a));
  if (b) RETURN_IF_ERROR(out->Append(b));
  if (c) RETURN_IF_ERROR(out->Append(c));
  return out->Append("\r\n");
}

}  // namespace

IniFileSource::~IniFileSource() = default;

Status MemoryIniSource::Init(const char* bytes, int32_t length) {
  Status status = bytes_.Set(bytes ? bytes : "", length);
  if (status.IsOk()) absent_ = false;
  return status;
}

void MemoryIniSource::SetAbsent() noexcept {
  bytes_.Free();
  absent_ = true;
}

Status MemoryIniSource::ReadAll(ByteString* out) {
  if (fail_reads_.IsError()) return fail_reads_;
  if (absent_) return STATUS_FILE_NOT_FOUND;
  return out->Set(bytes_);
}

Status MemoryIniSource::WriteAll(const char* bytes, int32_t length) {
  if (fail_writes_.IsError()) return fail_writes_;
  ByteString copy;
  Status status = copy.Set(bytes ? bytes : "", length);
  if (status.IsError()) return status;
  bytes_.StealFrom(copy);
  absent_ = false;
  ++write_count_;
  return STATUS_OK;
}

IniEntry* IniSection::FindEntry(const char* key) const noexcept {
  for (int32_t i = 0; i < entries_.GetCount(); ++i) {
    IniEntry* entry = entries_.Get(i);
    if (!entry->IsComment() && StrCompareNoCase(entry->key.CStr(), key) == 0) return entry;
  }
  return nullptr;
}

const char* IniSection::Find(const char* key) const noexcept {
  const IniEntry* entry = key ? FindEntry(key) : nullptr;
  return entry ? entry->value.CStr() : nullptr;
}

IniFile::IniFile(int32_t format) noexcept : format_(format) {}

IniFile::~IniFile() = default;

void IniFile::CreateParts() {
  // Only the plain format exists.
  if (format_ != FORMAT_PLAIN) RaiseFailure(STATUS_NOT_SUPPORTED);
  parts_created_ = true;
}

void IniFile::SetSource(Layer layer, Own<IniFileSource> source) {
  if (!parts_created_ || !source) RaiseFailure(STATUS_ERROR);
  layers_[layer].source = std::move(source);
}

void IniFile::SetFile(IniFileSource* source) { SetSource(LAYER_USER, Own<IniFileSource>(source)); }

namespace {

Own<IniFileSource> MakeFileSource(const CoreFile& file) {
  Own<CoreFileIniSource> source = MakeOwn<CoreFileIniSource>();
  if (!source) RaiseNoMemory();
  RaiseIfError(source->Construct(file));
  return source;
}

}  // namespace

void IniFile::SetFile(const CoreFile& file) { SetSource(LAYER_USER, MakeFileSource(file)); }
void IniFile::SetGlobalFile(const CoreFile& file) { SetSource(LAYER_GLOBAL, MakeFileSource(file)); }
void IniFile::SetFixedFile(const CoreFile& file) { SetSource(LAYER_FIXED, MakeFileSource(file)); }
void IniFile::SetGlobalFile(IniFileSource* source) { SetSource(LAYER_GLOBAL, Own<IniFileSource>(source)); }
void IniFile::SetFixedFile(IniFileSource* source) { SetSource(LAYER_FIXED, Own<IniFileSource>(source)); }

// Parses the file text into sections. Lines that are neither a section
// head, an entry, a comment nor blank are dropped, as are entries before
// the first section (the header line among them).
class IniParser {
 public:
  explicit IniParser(OwningPtrVector<IniSection>* sections) noexcept : sections_(sections) {}

  Status Parse(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    while (!bytes.empty()) {
      size_t end = bytes.find_first_of("\r\n");
      if (end == std::string_view::npos) end = bytes.size();
      RETURN_IF_ERROR(ParseLine(Trim(bytes.substr(0, end))));
      if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
      bytes.remove_prefix(end < bytes.size() ? end + 1 : end);
    }
    return STATUS_OK;
  }

 private:
  Status ParseLine(std::string_view line) {
    if (line.empty() || Contains(line, '\0')) return STATUS_OK;
    if (line.front() == '[') return ParseSectionHead(line);
    if (line.front() == ';') return AddComment(line);
    return ParseEntry(line);
  }

  Status ParseSectionHead(std::string_view line) {
    current_ = nullptr;
    if (line.back() != ']') return STATUS_OK;
    std::string_view name = Trim(line.substr(1, line.size() - 2));
    if (name.empty() || Contains(name, '[') || Contains(name, ']')) return STATUS_OK;
    ByteString copy;
    RETURN_IF_ERROR(SetText(&copy, name));
    // A repeated section continues the first one.
    for (IniSection* section : *sections_) {
      if (StrCompareNoCase(section->Name(), copy.CStr()) == 0) {
        current_ = section;
        return STATUS_OK;
      }
    }
    Own<IniSection> section = MakeOwn<IniSection>();
    if (!section) return STATUS_NO_MEMORY;
    section->name_.StealFrom(copy);
    IniSection* added = section.get();
    RETURN_IF_ERROR(sections_->Add(std::move(section)));
    current_ = added;
    return STATUS_OK;
  }

  Status AddComment(std::string_view line) {
    if (!current_) return STATUS_OK;
    Own<IniEntry> entry = MakeOwn<IniEntry>();
    if (!entry) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(SetText(&entry->value, line));
    return current_->entries_.Add(std::move(entry));
  }

  Status ParseEntry(std::string_view line) {
    size_t equals = line.find('=');
    if (!current_ || equals == std::string_view::npos) return STATUS_OK;
    std::string_view key = Trim(line.substr(0, equals));
    std::string_view value = Trim(line.substr(equals + 1));
    if (key.empty() || Contains(key, '[') || Contains(key, ']')) return STATUS_OK;
    ByteString key_copy;
    ByteString value_copy;
    RETURN_IF_ERROR(SetText(&key_copy, key));
    RETURN_IF_ERROR(SetText(&value_copy, value));
    // A repeated key: the later line wins, in the place of the first.
    if (IniEntry* existing = current_->FindEntry(key_copy.CStr())) {
      existing->value.StealFrom(value_copy);
      return STATUS_OK;
    }
    Own<IniEntry> entry = MakeOwn<IniEntry>();
    if (!entry) return STATUS_NO_MEMORY;
    entry->key.StealFrom(key_copy);
    entry->value.StealFrom(value_copy);
    return current_->entries_.Add(std::move(entry));
  }

  OwningPtrVector<IniSection>* sections_;
  IniSection* current_ = nullptr;
};

Status IniFile::Parse(std::string_view bytes, Own<SectionList>* out) {
  Own<SectionList> list = MakeOwn<SectionList>();
  if (!list) return STATUS_NO_MEMORY;
  IniParser parser(list.get());
  RETURN_IF_ERROR(parser.Parse(bytes));
  *out = std::move(list);
  return STATUS_OK;
}

Status IniFile::LoadLayer(Layer layer, const char* bytes, int32_t length) {
  Own<SectionList> list;
  RETURN_IF_ERROR(Parse(bytes ? std::string_view(bytes, static_cast<size_t>(length)) : std::string_view(), &list));
  layers_[layer].sections = std::move(list);
  layers_[layer].read_status = STATUS_OK;
  return STATUS_OK;
}

Status IniFile::Load() {
  Own<SectionList> parsed[LAYER_COUNT];
  Status read_status[LAYER_COUNT] = {};
  for (int layer = 0; layer < LAYER_COUNT; ++layer) {
    if (!layers_[layer].source) continue;
    ByteString bytes;
    Status status = layers_[layer].source->ReadAll(&bytes);
    if (status == STATUS_NO_MEMORY) return status;
    // A file that is not there, or cannot be read, is an empty layer.
    if (status.IsError() && status != STATUS_FILE_NOT_FOUND) read_status[layer] = status;
    RETURN_IF_ERROR(Parse(std::string_view(bytes.CStr(), static_cast<size_t>(bytes.Length())), &parsed[layer]));
  }
  for (int layer = 0; layer < LAYER_COUNT; ++layer) {
    if (!layers_[layer].source) continue;
    layers_[layer].sections = std::move(parsed[layer]);
    layers_[layer].read_status = read_status[layer];
  }
  return STATUS_OK;
}

IniSection* IniFile::FindSection(Layer layer, const char* name) const noexcept {
  const SectionList* list = layers_[layer].sections.get();
  if (!list || !name) return nullptr;
  for (IniSection* section : *list) {
    if (StrCompareNoCase(section->Name(), name) == 0) return section;
  }
  return nullptr;
}

const IniSection* IniFile::GetLayerSection(Layer layer, const char* section) const noexcept {
  return FindSection(layer, section);
}

const char* IniFile::GetValue(const char* section, const char* key) const noexcept {
  if (!key) return nullptr;
  static constexpr Layer ORDER[] = {LAYER_FIXED, LAYER_USER, LAYER_GLOBAL};
  for (Layer layer : ORDER) {
    const IniSection* found = FindSection(layer, section);
    const char* value = found ? found->Find(key) : nullptr;
    if (value) return value;
  }
  return nullptr;
}

bool IniFile::HasSection(const char* section) const noexcept {
  for (int layer = 0; layer < LAYER_COUNT; ++layer) {
    if (FindSection(static_cast<Layer>(layer), section)) return true;
  }
  return false;
}

bool IniFile::HasKey(const char* section, const char* key) const noexcept {
  return GetValue(section, key) != nullptr;
}

bool IniFile::IsFixed(const char* section, const char* key) const noexcept {
  const IniSection* found = FindSection(LAYER_FIXED, section);
  return found && key && found->Find(key);
}

int32_t IniFile::ReadInt(const char* section, const char* key, int32_t default_value) const noexcept {
  // Held values carry no blanks at their ends, so the shared reading's
  // blanks around a number never come into play here.
  const char* value = GetValue(section, key);
  int32_t parsed = 0;
  return value && ParseDecimal(std::string_view(value), &parsed) ? parsed : default_value;
}

Status IniFile::ReadString(const char* section, const char* key, UniString* out, const char* default_value) const {
  const char* value = GetValue(section, key);
  if (!value) value = default_value;
  if (!value) {
    out->Set(nullptr).Ignore();
    return STATUS_OK;
  }
  return out->SetFromUtf8(value);
}

int32_t IniFile::ReadInt(const uni_char* section, const uni_char* key, int32_t default_value) const noexcept {
  char section8[NAME_BUFFER_SIZE];
  char key8[NAME_BUFFER_SIZE];
  if (!NarrowName(section, section8) || !NarrowName(key, key8)) return default_value;
  return ReadInt(section8, key8, default_value);
}

Status IniFile::ReadString(const uni_char* section, const uni_char* key, UniString* out,
                           const uni_char* default_value) const {
  char section8[NAME_BUFFER_SIZE];
  char key8[NAME_BUFFER_SIZE];
  const char* value = nullptr;
  if (NarrowName(section, section8) && NarrowName(key, key8)) value = GetValue(section8, key8);
  if (value) return out->SetFromUtf8(value);
  return out->Set(default_value);
}

Status IniFile::GetSectionNames(StringVector* out) const {
  StringVector names;
  static constexpr Layer ORDER[] = {LAYER_GLOBAL, LAYER_USER, LAYER_FIXED};
  for (int pass = 0; pass < LAYER_COUNT; ++pass) {
    const SectionList* list = layers_[ORDER[pass]].sections.get();
    if (!list) continue;
    for (const IniSection* section : *list) {
      const char* name = section->Name();
      bool seen = false;
      for (int earlier = 0; earlier < pass && !seen; ++earlier) seen = FindSection(ORDER[earlier], name) != nullptr;
      if (seen) continue;
      int count = names.Count();
      RETURN_IF_ERROR(names.Resize(count + 1));
      RETURN_IF_ERROR(names.Get(count)->SetFromUtf8(name));
    }
  }
  out->Free();
  // A copy of a vector that is dropped right after; moving has no API.
  return out->CopyFrom(names);
}

namespace {

Status AddEntryCopy(IniSection* section, const char* key, const char* value) {
  Own<IniEntry> entry = MakeOwn<IniEntry>();
  if (!entry) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(entry->key.Set(key));
  RETURN_IF_ERROR(entry->value.Set(value));
  return IniFile::AddEntry(section, std::move(entry));
}

}  // namespace

Status IniFile::ReadSection(const char* section, IniSection* out) const {
  static constexpr Layer ORDER[] = {LAYER_GLOBAL, LAYER_USER, LAYER_FIXED};
  out->entries_.Destroy();
  out->name_.Clear();
  out->changed_ = false;
  bool found = false;
  // On failure out keeps what was merged so far, and the status says so.
  for (Layer layer : ORDER) {
    const IniSection* part = FindSection(layer, section);
    if (!part) continue;
    if (!found) RETURN_IF_ERROR(out->name_.Set(part->name_));
    found = true;
    for (const IniEntry* entry : part->entries_) {
      if (entry->IsComment()) continue;
      IniEntry* existing = out->FindEntry(entry->key.CStr());
      RETURN_IF_ERROR(existing ? existing->value.Set(entry->value)
                               : AddEntryCopy(out, entry->key.CStr(), entry->value.CStr()));
    }
  }
  return found ? STATUS_OK : STATUS_MISSING;
}

Status IniFile::AddEntry(IniSection* section, Own<IniEntry>&& entry) { return section->entries_.Add(std::move(entry)); }

Status IniFile::AppendToUserSection(const char* section, Own<IniEntry>&& entry) {
  IniSection* target = FindSection(LAYER_USER, section);
  if (!target) return STATUS_MISSING;
  RETURN_IF_ERROR(AddEntry(target, std::move(entry)));
  target->changed_ = true;
  return STATUS_OK;
}

bool IniFile::IsAcceptableName(const char* name) noexcept {
  if (!name || !*name || IsBlank(name[0]) || name[0] == ';') return false;
  size_t length = std::strlen(name);
  if (IsBlank(name[length - 1])) return false;
  return std::strpbrk(name, "\r\n[]=") == nullptr;
}

bool IniFile::IsAcceptableValue(const char* value) noexcept {
  return !value || std::strpbrk(value, "\r\n") == nullptr;
}

Status IniFile::UserSectionForWrite(const char* section, IniSection** out) {
  *out = FindSection(LAYER_USER, section);
  if (*out) return STATUS_OK;
  Own<SectionList>& list = layers_[LAYER_USER].sections;
  if (!list) {
    list = MakeOwn<SectionList>();
    if (!list) return STATUS_NO_MEMORY;
  }
  Own<IniSection> created = MakeOwn<IniSection>();
  if (!created) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(created->name_.Set(section));
  IniSection* added = created.get();
  RETURN_IF_ERROR(list->Add(std::move(created)));
  *out = added;
  return STATUS_OK;
}

Status IniFile::WriteString(const char* section, const char* key, const char* value) {
  if (!IsAcceptableName(section) || !IsAcceptableName(key) || !IsAcceptableValue(value)) return STATUS_BAD_FORMAT;
  if (IsFixed(section, key)) return STATUS_NOT_ALLOWED;
  // The file keeps no blanks at the ends of a value, so neither does the
  // held one: the next start reads what was written.
  ByteString text;
  RETURN_IF_ERROR(SetText(&text, Trim(value ? value : "")));
  IniSection* target = nullptr;
  RETURN_IF_ERROR(UserSectionForWrite(section, &target));
  if (IniEntry* existing = target->FindEntry(key)) {
    if (existing->value.Compare(text.CStr()) == 0) return STATUS_OK;
    existing->value.StealFrom(text);
  } else {
    RETURN_IF_ERROR(AddEntryCopy(target, key, text.CStr()));
  }
  target->changed_ = true;
  return STATUS_OK;
}

Status IniFile::WriteString(const uni_char* section, const uni_char* key, const uni_char* value) {
  ByteString section8;
  ByteString key8;
  ByteString value8;
  RETURN_IF_ERROR(section8.SetUtf8(section));
  RETURN_IF_ERROR(key8.SetUtf8(key));
  RETURN_IF_ERROR(value8.SetUtf8(value));
  return WriteString(section8.CStr(), key8.CStr(), value8.CStr());
}

Status IniFile::WriteInt(const char* section, const char* key, int32_t value) {
  char text[DECIMAL_TEXT_SIZE];
  FormatDecimal(value, text);
  return WriteString(section, key, text);
}

Status IniFile::DeleteKey(const char* section, const char* key) {
  if (IsFixed(section, key)) return STATUS_NOT_ALLOWED;
  IniSection* target = FindSection(LAYER_USER, section);
  IniEntry* entry = target && key ? target->FindEntry(key) : nullptr;
  if (!entry) return STATUS_OK;
  Own<IniEntry> removed = target->entries_.Take(target->entries_.Find(entry));
  target->changed_ = true;
  return STATUS_OK;
}

Status IniFile::ClearSection(const char* section) {
  IniSection* target = FindSection(LAYER_USER, section);
  if (!target) return STATUS_OK;
  target->entries_.Destroy();
  target->changed_ = true;
  return STATUS_OK;
}

bool IniFile::HasChanges() const noexcept {
  const SectionList* list = layers_[LAYER_USER].sections.get();
  if (!list) return false;
  for (const IniSection* section : *list) {
    if (section->changed_) return true;
  }
  return false;
}

Status IniFile::Serialise(ByteString* out) const {
  ByteString text;
  RETURN_IF_ERROR(AppendLine(&text, HEADER_LINE));
  if (const SectionList* list = layers_[LAYER_USER].sections.get()) {
    for (const IniSection* section : *list) {
      RETURN_IF_ERROR(AppendLine(&text, "\r\n[", section->Name(), "]"));
      for (const IniEntry* entry : section->entries_) {
        RETURN_IF_ERROR(entry->IsComment() ? AppendLine(&text, entry->value.CStr())
                                           : AppendLine(&text, entry->key.CStr(), "=", entry->value.CStr()));
      }
    }
  }
  out->StealFrom(text);
  return STATUS_OK;
}

Status IniFile::Commit() {
  if (!HasChanges()) return STATUS_OK;
  if (!layers_[LAYER_USER].source) return STATUS_MISSING;
  // Writing now would replace a file we never saw with our few changes.
  if (layers_[LAYER_USER].read_status.IsError()) return layers_[LAYER_USER].read_status;
  ByteString text;
  RETURN_IF_ERROR(Serialise(&text));
  RETURN_IF_ERROR(layers_[LAYER_USER].source->WriteAll(text.CStr(), text.Length()));
  for (IniSection* section : *layers_[LAYER_USER].sections) section->changed_ = false;
  return STATUS_OK;
}

namespace {

bool IsListBlank(uni_char c) noexcept { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The field at the cursor: its start and length without the blanks around
// it; the cursor moves past the comma that ends it.
void TakeField(const uni_char** cursor, const uni_char** start, int* length) noexcept {
  const uni_char* p = *cursor;
  while (*p && IsListBlank(*p)) ++p;
  *start = p;
  bool quoted = false;
  while (*p && (quoted || *p != u',')) {
    if (*p == u'"') quoted = !quoted;
    ++p;
  }
  const uni_char* end = p;
  while (end > *start && IsListBlank(end[-1])) --end;
  *length = static_cast<int>(end - *start);
  *cursor = *p == u',' ? p + 1 : p;
}

}  // namespace

Status ListValue::ReadText(const uni_char** cursor, UniString* out) {
  const uni_char* start = nullptr;
  int length = 0;
  TakeField(cursor, &start, &length);
  return length ? out->Set(start, length) : out->Set(u"");
}

void ListValue::ReadNumber(const uni_char** cursor, int32_t* value) noexcept {
  const uni_char* start = nullptr;
  int length = 0;
  TakeField(cursor, &start, &length);
  if (length == 0) return;
  if (start[0] == u'#') {
    int32_t colour = 0;
    for (int i = 0; i < 3 && length >= 7; ++i) {
      int byte = HexPairValue(start[1 + 2 * i], start[2 + 2 * i]);
      if (byte < 0) {
        colour = 0;
        break;
      }
      colour |= byte << (8 * i);
    }
    *value = colour;
    return;
  }
  bool negative = start[0] == u'-';
  int i = negative || start[0] == u'+' ? 1 : 0;
  int64_t number = 0;
  for (; i < length && start[i] >= u'0' && start[i] <= u'9'; ++i) {
    if (number < INT32_MAX) number = number * 10 + (start[i] - u'0');
  }
  if (number > INT32_MAX) number = INT32_MAX;
  *value = static_cast<int32_t>(negative ? -number : number);
}
