#include "core/prefs/ini_file.h"

#include <climits>
#include <cstring>

#include "core/base/strings/cstring8.h"
#include "core/base/status/raise.h"
#include "core/base/containers/string_vector.h"
#include "core/base/strings/utf_convert.h"
#include "core/prefs/core_file_ini_source.h"

namespace {

// Names longer than this cannot be looked up through the 16-bit forms.
constexpr int NAME_BUFFER_SIZE = 256;

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

// One line of the file without its line end, blanks at both ends removed.
struct LineView {
  const char* text;
  int32_t length;
};

LineView Trim(const char* text, int32_t length) noexcept {
  while (length > 0 && IsBlank(*text)) {
    ++text;
    --length;
  }
  while (length > 0 && IsBlank(text[length - 1])) --length;
  return {text, length};
}

bool Contains(const char* text, int32_t length, char c) noexcept {
  return std::memchr(text, c, static_cast<size_t>(length)) != nullptr;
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

bool ParseInt(const char* text, int32_t* out) noexcept {
  bool negative = false;
  if (*text == '-' || *text == '+') negative = *text++ == '-';
  if (*text < '0' || *text > '9') return false;
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > static_cast<int64_t>(INT32_MAX) + 1) return false;
  }
  while (IsBlank(*text)) ++text;
  if (*text) return false;
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

Status AppendLine(ByteString* out, const char* a, const char* b = nullptr, const char* c = nullptr) {
  Status status = out->Append(a);
  if (status.IsOk() && b) status = out->Append(b);
  if (status.IsOk() && c) status = out->Append(c);
  if (status.IsOk()) status = out->Append("\r\n");
  return status;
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

IniFile::~IniFile() {
  for (LayerData& layer : layers_) {
    delete layer.sections;
    delete layer.source;
  }
}

void IniFile::CreateParts() {
  // Only the plain format exists.
  if (format_ != FORMAT_PLAIN) RaiseFailure(STATUS_NOT_SUPPORTED);
  parts_created_ = true;
}

void IniFile::SetSource(Layer layer, IniFileSource* source) {
  if (!parts_created_ || !source) {
    delete source;
    RaiseFailure(STATUS_ERROR);
  }
  delete layers_[layer].source;
  layers_[layer].source = source;
}

void IniFile::SetFile(IniFileSource* source) { SetSource(LAYER_USER, source); }

namespace {

IniFileSource* MakeFileSource(const CoreFile& file) {
  CoreFileIniSource* source = new CoreFileIniSource();
  Status status = source->Construct(file);
  if (status.IsError()) {
    delete source;
    RaiseFailure(status);
  }
  return source;
}

}  // namespace

void IniFile::SetFile(const CoreFile& file) { SetSource(LAYER_USER, MakeFileSource(file)); }
void IniFile::SetGlobalFile(const CoreFile& file) { SetSource(LAYER_GLOBAL, MakeFileSource(file)); }
void IniFile::SetFixedFile(const CoreFile& file) { SetSource(LAYER_FIXED, MakeFileSource(file)); }
void IniFile::SetGlobalFile(IniFileSource* source) { SetSource(LAYER_GLOBAL, source); }
void IniFile::SetFixedFile(IniFileSource* source) { SetSource(LAYER_FIXED, source); }

// Parses the file text into sections. Lines that are neither a section
// head, an entry, a comment nor blank are dropped, as are entries before
// the first section (the header line among them).
class IniParser {
 public:
  explicit IniParser(OwningPtrVector<IniSection>* sections) noexcept : sections_(sections) {}

  Status Parse(const char* bytes, int32_t length) {
    if (length >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
      bytes += 3;
      length -= 3;
    }
    int32_t start = 0;
    while (start < length) {
      int32_t end = start;
      while (end < length && bytes[end] != '\r' && bytes[end] != '\n') ++end;
      Status status = ParseLine(Trim(bytes + start, end - start));
      if (status.IsError()) return status;
      if (end < length && bytes[end] == '\r' && end + 1 < length && bytes[end + 1] == '\n') ++end;
      start = end + 1;
    }
    return STATUS_OK;
  }

 private:
  Status ParseLine(LineView line) {
    if (line.length == 0 || Contains(line.text, line.length, '\0')) return STATUS_OK;
    if (line.text[0] == '[') return ParseSectionHead(line);
    if (line.text[0] == ';') return AddComment(line);
    return ParseEntry(line);
  }

  Status ParseSectionHead(LineView line) {
    current_ = nullptr;
    if (line.text[line.length - 1] != ']') return STATUS_OK;
    LineView name = Trim(line.text + 1, line.length - 2);
    if (name.length == 0 || Contains(name.text, name.length, '[') || Contains(name.text, name.length, ']')) {
      return STATUS_OK;
    }
    ByteString copy;
    Status status = copy.Set(name.text, name.length);
    if (status.IsError()) return status;
    // A repeated section continues the first one.
    for (int32_t i = 0; i < sections_->GetCount(); ++i) {
      if (StrCompareNoCase(sections_->Get(i)->Name(), copy.CStr()) == 0) {
        current_ = sections_->Get(i);
        return STATUS_OK;
      }
    }
    IniSection* section = new (std::nothrow) IniSection();
    if (!section) return STATUS_NO_MEMORY;
    section->name_.StealFrom(copy);
    status = sections_->Add(section);
    if (status.IsError()) {
      delete section;
      return status;
    }
    current_ = section;
    return STATUS_OK;
  }

  Status AddComment(LineView line) {
    if (!current_) return STATUS_OK;
    IniEntry* entry = new (std::nothrow) IniEntry();
    if (!entry) return STATUS_NO_MEMORY;
    Status status = entry->value.Set(line.text, line.length);
    if (status.IsOk()) status = current_->entries_.Add(entry);
    if (status.IsError()) delete entry;
    return status;
  }

  Status ParseEntry(LineView line) {
    const char* equals = static_cast<const char*>(std::memchr(line.text, '=', static_cast<size_t>(line.length)));
    if (!current_ || !equals) return STATUS_OK;
    LineView key = Trim(line.text, static_cast<int32_t>(equals - line.text));
    LineView value = Trim(equals + 1, static_cast<int32_t>(line.text + line.length - equals - 1));
    if (key.length == 0 || Contains(key.text, key.length, '[') || Contains(key.text, key.length, ']')) {
      return STATUS_OK;
    }
    ByteString key_copy;
    ByteString value_copy;
    Status status = key_copy.Set(key.text, key.length);
    if (status.IsOk()) status = value_copy.Set(value.text, value.length);
    if (status.IsError()) return status;
    // A repeated key: the later line wins, in the place of the first.
    if (IniEntry* existing = current_->FindEntry(key_copy.CStr())) {
      existing->value.StealFrom(value_copy);
      return STATUS_OK;
    }
    IniEntry* entry = new (std::nothrow) IniEntry();
    if (!entry) return STATUS_NO_MEMORY;
    entry->key.StealFrom(key_copy);
    entry->value.StealFrom(value_copy);
    status = current_->entries_.Add(entry);
    if (status.IsError()) delete entry;
    return status;
  }

  OwningPtrVector<IniSection>* sections_;
  IniSection* current_ = nullptr;
};

Status IniFile::Parse(const char* bytes, int32_t length, SectionList** out) {
  *out = nullptr;
  SectionList* list = new (std::nothrow) SectionList();
  if (!list) return STATUS_NO_MEMORY;
  IniParser parser(list);
  Status status = parser.Parse(bytes, length);
  if (status.IsError()) {
    delete list;
    return status;
  }
  *out = list;
  return STATUS_OK;
}

Status IniFile::LoadLayer(Layer layer, const char* bytes, int32_t length) {
  SectionList* list = nullptr;
  Status status = Parse(bytes ? bytes : "", bytes ? length : 0, &list);
  if (status.IsError()) return status;
  delete layers_[layer].sections;
  layers_[layer].sections = list;
  layers_[layer].read_status = STATUS_OK;
  return STATUS_OK;
}

Status IniFile::Load() {
  SectionList* parsed[LAYER_COUNT] = {};
  Status read_status[LAYER_COUNT] = {};
  Status status = STATUS_OK;
  for (int layer = 0; layer < LAYER_COUNT && status.IsOk(); ++layer) {
    if (!layers_[layer].source) continue;
    ByteString bytes;
    status = layers_[layer].source->ReadAll(&bytes);
    // A file that is not there, or cannot be read, is an empty layer.
    if (status.IsError() && status != STATUS_NO_MEMORY) {
      if (status != STATUS_FILE_NOT_FOUND) read_status[layer] = status;
      status = STATUS_OK;
    }
    if (status.IsOk()) status = Parse(bytes.CStr(), bytes.Length(), &parsed[layer]);
  }
  if (status.IsError()) {
    for (SectionList* list : parsed) delete list;
    return status;
  }
  for (int layer = 0; layer < LAYER_COUNT; ++layer) {
    if (!layers_[layer].source) continue;
    delete layers_[layer].sections;
    layers_[layer].sections = parsed[layer];
    layers_[layer].read_status = read_status[layer];
  }
  return STATUS_OK;
}

IniSection* IniFile::FindSection(Layer layer, const char* name) const noexcept {
  const SectionList* list = layers_[layer].sections;
  if (!list || !name) return nullptr;
  for (int32_t i = 0; i < list->GetCount(); ++i) {
    if (StrCompareNoCase(list->Get(i)->Name(), name) == 0) return list->Get(i);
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
  const char* value = GetValue(section, key);
  int32_t parsed = 0;
  return value && ParseInt(value, &parsed) ? parsed : default_value;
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
    const SectionList* list = layers_[ORDER[pass]].sections;
    for (int32_t i = 0; list && i < list->GetCount(); ++i) {
      const char* name = list->Get(i)->Name();
      bool seen = false;
      for (int earlier = 0; earlier < pass && !seen; ++earlier) seen = FindSection(ORDER[earlier], name) != nullptr;
      if (seen) continue;
      int count = names.Count();
      Status status = names.Resize(count + 1);
      if (status.IsOk()) status = names.Get(count)->SetFromUtf8(name);
      if (status.IsError()) return status;
    }
  }
  out->Free();
  // A copy of a vector that is dropped right after; moving has no API.
  return out->CopyFrom(names);
}

namespace {

Status AddEntryCopy(IniSection* section, IniEntry** slot, const char* key, const char* value);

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
    if (!found) {
      Status status = out->name_.Set(part->name_);
      if (status.IsError()) return status;
    }
    found = true;
    for (int32_t i = 0; i < part->EntryCount(); ++i) {
      const IniEntry* entry = part->Entry(i);
      if (entry->IsComment()) continue;
      IniEntry* existing = out->FindEntry(entry->key.CStr());
      Status status = existing ? existing->value.Set(entry->value)
                               : AddEntryCopy(out, nullptr, entry->key.CStr(), entry->value.CStr());
      if (status.IsError()) return status;
    }
  }
  return found ? STATUS_OK : STATUS_MISSING;
}

namespace {

Status AddEntryCopy(IniSection* section, IniEntry** slot, const char* key, const char* value) {
  IniEntry* entry = new (std::nothrow) IniEntry();
  if (!entry) return STATUS_NO_MEMORY;
  Status status = entry->key.Set(key);
  if (status.IsOk()) status = entry->value.Set(value);
  if (status.IsOk()) status = IniFile::AddEntry(section, entry);
  if (status.IsError()) {
    delete entry;
    return status;
  }
  if (slot) *slot = entry;
  return STATUS_OK;
}

}  // namespace

Status IniFile::AddEntry(IniSection* section, IniEntry* entry) { return section->entries_.Add(entry); }

Status IniFile::AppendToUserSection(const char* section, IniEntry* entry) {
  IniSection* target = FindSection(LAYER_USER, section);
  if (!target) return STATUS_MISSING;
  Status status = AddEntry(target, entry);
  if (status.IsOk()) target->changed_ = true;
  return status;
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
  SectionList*& list = layers_[LAYER_USER].sections;
  if (!list) {
    list = new (std::nothrow) SectionList();
    if (!list) return STATUS_NO_MEMORY;
  }
  IniSection* created = new (std::nothrow) IniSection();
  if (!created) return STATUS_NO_MEMORY;
  Status status = created->name_.Set(section);
  if (status.IsOk()) status = list->Add(created);
  if (status.IsError()) {
    delete created;
    return status;
  }
  *out = created;
  return STATUS_OK;
}

Status IniFile::WriteString(const char* section, const char* key, const char* value) {
  if (!IsAcceptableName(section) || !IsAcceptableName(key) || !IsAcceptableValue(value)) return STATUS_BAD_FORMAT;
  if (IsFixed(section, key)) return STATUS_NOT_ALLOWED;
  // The file keeps no blanks at the ends of a value, so neither does the
  // held one: the next start reads what was written.
  LineView trimmed = Trim(value ? value : "", value ? static_cast<int32_t>(std::strlen(value)) : 0);
  ByteString text;
  Status status = text.Set(trimmed.text, trimmed.length);
  if (status.IsError()) return status;
  IniSection* target = nullptr;
  status = UserSectionForWrite(section, &target);
  if (status.IsError()) return status;
  if (IniEntry* existing = target->FindEntry(key)) {
    if (existing->value.Compare(text.CStr()) == 0) return STATUS_OK;
    existing->value.StealFrom(text);
  } else {
    status = AddEntryCopy(target, nullptr, key, text.CStr());
  }
  if (status.IsOk()) target->changed_ = true;
  return status;
}

Status IniFile::WriteString(const uni_char* section, const uni_char* key, const uni_char* value) {
  ByteString section8;
  ByteString key8;
  ByteString value8;
  Status status = section8.SetUtf8(section);
  if (status.IsOk()) status = key8.SetUtf8(key);
  if (status.IsOk()) status = value8.SetUtf8(value);
  if (status.IsError()) return status;
  return WriteString(section8.CStr(), key8.CStr(), value8.CStr());
}

Status IniFile::WriteInt(const char* section, const char* key, int32_t value) {
  char text[16];
  char* end = text + sizeof(text);
  char* p = end;
  *--p = '\0';
  int64_t v = value;
  bool negative = v < 0;
  if (negative) v = -v;
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  if (negative) *--p = '-';
  return WriteString(section, key, p);
}

Status IniFile::DeleteKey(const char* section, const char* key) {
  if (IsFixed(section, key)) return STATUS_NOT_ALLOWED;
  IniSection* target = FindSection(LAYER_USER, section);
  IniEntry* entry = target && key ? target->FindEntry(key) : nullptr;
  if (!entry) return STATUS_OK;
  target->entries_.RemoveByItem(entry).Ignore();
  delete entry;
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
  const SectionList* list = layers_[LAYER_USER].sections;
  for (int32_t i = 0; list && i < list->GetCount(); ++i) {
    if (list->Get(i)->changed_) return true;
  }
  return false;
}

Status IniFile::Serialise(ByteString* out) const {
  ByteString text;
  Status status = AppendLine(&text, HEADER_LINE);
  const SectionList* list = layers_[LAYER_USER].sections;
  for (int32_t i = 0; status.IsOk() && list && i < list->GetCount(); ++i) {
    const IniSection* section = list->Get(i);
    status = AppendLine(&text, "\r\n[", section->Name(), "]");
    for (int32_t j = 0; status.IsOk() && j < section->EntryCount(); ++j) {
      const IniEntry* entry = section->Entry(j);
      status = entry->IsComment() ? AppendLine(&text, entry->value.CStr())
                                  : AppendLine(&text, entry->key.CStr(), "=", entry->value.CStr());
    }
  }
  if (status.IsOk()) out->StealFrom(text);
  return status;
}

Status IniFile::Commit() {
  if (!HasChanges()) return STATUS_OK;
  if (!layers_[LAYER_USER].source) return STATUS_MISSING;
  // Writing now would replace a file we never saw with our few changes.
  if (layers_[LAYER_USER].read_status.IsError()) return layers_[LAYER_USER].read_status;
  ByteString text;
  Status status = Serialise(&text);
  if (status.IsOk()) status = layers_[LAYER_USER].source->WriteAll(text.CStr(), text.Length());
  if (status.IsError()) return status;
  SectionList* list = layers_[LAYER_USER].sections;
  for (int32_t i = 0; list && i < list->GetCount(); ++i) list->Get(i)->changed_ = false;
  return STATUS_OK;
}

namespace {

bool IsListBlank(uni_char c) noexcept { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

int HexDigit(uni_char c) noexcept {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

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
      int high = HexDigit(start[1 + 2 * i]);
      int low = HexDigit(start[2 + 2 * i]);
      if (high < 0 || low < 0) {
        colour = 0;
        break;
      }
      colour |= (high * 16 + low) << (8 * i);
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
