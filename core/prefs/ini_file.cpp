/*
 * Holds preference text in three layers, each a list of sections whose entries keep their order
 * and are also found by name through a hash index. Load reads each source and runs IniParser over
 * its bytes; lookups then ask the layers in order of rank. Key writes change the user layer only
 * and mark the section, and Commit writes that layer out whole when some section is marked.
 * CreateParts has to run before a source is set. Load replaces the sections of each layer with a
 * source, so section and value pointers taken earlier no longer hold.
 */
#include "core/prefs/ini_file.h"

#include <cstring>
#include <string_view>

#include "core/base/console/bad_file_report.h"
#include "core/base/containers/ptr_hash_table.h"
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
  // Equal to the buffer size is already too long, since the terminator needs a byte: 255 bytes of
  // UTF-8 fit, 256 do not.
  if (Utf8LengthOfUtf16(name, n) >= NAME_BUFFER_SIZE) return false;
  int written = EncodeUtf8(name, n, buffer);
  buffer[written] = '\0';
  return true;
}

}  // namespace

IniFileSource::~IniFileSource() = default;

// A source that does not override this cannot save a damaged file, and Commit then refuses to
// write over it.
Status IniFileSource::KeepAside(UniString*) { return STATUS_NOT_SUPPORTED; }

const uni_char* IniFileSource::Path() const noexcept { return nullptr; }

namespace {

// Bytes that may hold NULs, into a string's buffer.
Status SetBytes(ByteString* out, const char* bytes, int32_t length) {
  // The length is carried beside the string by the callers, because a NUL among the bytes would
  // end a terminated reading early.
  char* buffer = out->ReserveBuffer(length);
  if (!buffer) return STATUS_NO_MEMORY;
  if (length > 0) std::memcpy(buffer, bytes, static_cast<size_t>(length));
  buffer[length] = '\0';
  return STATUS_OK;
}

}  // namespace

Status MemoryIniSource::Init(const char* bytes, int32_t length) {
  if (!bytes) bytes = "";
  if (length < 0) length = static_cast<int32_t>(std::strlen(bytes));
  // The copy is made before the held bytes are touched, so a lack of memory leaves the old content
  // and length as they were.
  ByteString copy;
  RETURN_IF_ERROR(SetBytes(&copy, bytes, length));
  bytes_.StealFrom(copy);
  length_ = length;
  absent_ = false;
  return STATUS_OK;
}

void MemoryIniSource::SetAbsent() noexcept {
  bytes_.Free();
  length_ = 0;
  absent_ = true;
}

Status MemoryIniSource::ReadAll(ByteString* out, int32_t* length) {
  // A set failure comes before the absent state, so an absent source can still answer some other
  // read error.
  if (fail_reads_.IsError()) return fail_reads_;
  if (absent_) return STATUS_FILE_NOT_FOUND;
  RETURN_IF_ERROR(SetBytes(out, bytes_.CStr(), length_));
  *length = length_;
  return STATUS_OK;
}

Status MemoryIniSource::WriteAll(const char* bytes, int32_t length) {
  if (fail_writes_.IsError()) return fail_writes_;
  if (!bytes) length = 0;
  ByteString copy;
  RETURN_IF_ERROR(SetBytes(&copy, bytes, length));
  bytes_.StealFrom(copy);
  length_ = length;
  // A write brings an absent file into being, and the next ReadAll answers these bytes.
  absent_ = false;
  ++write_count_;
  return STATUS_OK;
}

Status MemoryIniSource::KeepAside(UniString* kept_as) {
  if (fail_keep_aside_.IsError()) return fail_keep_aside_;
  // Copies the bytes and leaves the source's own content in place; the write that follows in
  // Commit replaces it.
  RETURN_IF_ERROR(SetBytes(&kept_, bytes_.CStr(), length_));
  kept_length_ = length_;
  ++keep_aside_count_;
  return kept_as->Set(u"memory copy");
}

// Fibonacci hashing spreads djb2's low bits, which similar keys share.
template <class T>
uint32_t IniNameIndex<T>::SlotOf(const char* name) const noexcept {
  // mask_ is the table size less one and the size is a power of two, so the mask keeps the slot in
  // range: with 16 slots it is 15. Names that differ only in case have to hash alike, since Find
  // compares them without case.
  return (HashStringDjb2(name, false) * 2654435769u) & mask_;
}

namespace {

const char* IndexName(const IniEntry* entry) noexcept { return entry->key.CStr(); }
const char* IndexName(const IniSection* section) noexcept { return section->Name(); }

}  // namespace

template <class T>
T* IniNameIndex<T>::Find(const char* name) const noexcept {
  if (!slots_ || !name) return nullptr;
  // Linear probing: the walk starts at the home slot and wraps at the end. It ends because Reserve
  // keeps at least half of the slots empty, and an empty slot means the name is not held.
  for (uint32_t slot = SlotOf(name);; slot = (slot + 1) & mask_) {
    T* item = slots_[slot];
    if (!item) return nullptr;
    if (StrCompareNoCase(IndexName(item), name) == 0) return item;
  }
}

template <class T>
Status IniNameIndex<T>::Reserve(int32_t count) {
  // Twice as many slots as names: 16 slots serve 8 names, and the ninth asks for 18 and doubles
  // the table to 32.
  uint32_t needed = static_cast<uint32_t>(count) * 2;
  if (slots_ && needed <= mask_ + 1) return STATUS_OK;
  uint32_t size = slots_ ? (mask_ + 1) * 2 : 16;
  while (size < needed) size *= 2;
  // The new table is made before the old one is given up, so a failure leaves the index working.
  Own<T*[]> grown = MakeOwnArray<T*>(size);
  if (!grown) return STATUS_NO_MEMORY;
  Own<T*[]> old = std::move(slots_);
  // The old size has to be read before mask_ changes, and mask_ has to change before the names are
  // put back, because Insert works out each slot from it.
  uint32_t old_size = old ? mask_ + 1 : 0;
  slots_ = std::move(grown);
  mask_ = size - 1;
  count_ = 0;
  for (uint32_t i = 0; i < old_size; ++i) {
    if (old[i]) Insert(old[i]);
  }
  return STATUS_OK;
}

// Cannot fail and does not grow the table, so Reserve has to have made room first. An item without
// a name is left out, and of two equal names the first stays the one found.
template <class T>
void IniNameIndex<T>::Insert(T* item) noexcept {
  const char* name = IndexName(item);
  if (!slots_ || !*name) return;
  uint32_t slot = SlotOf(name);
  for (; slots_[slot]; slot = (slot + 1) & mask_) {
    if (StrCompareNoCase(IndexName(slots_[slot]), name) == 0) return;
  }
  slots_[slot] = item;
  ++count_;
}

// The item has to be alive with its name unchanged, because the name leads to its slot. The match
// is by pointer, so an equal name held by another item is not taken out in its place.
template <class T>
void IniNameIndex<T>::Remove(const T* item) noexcept {
  if (!slots_ || !*IndexName(item)) return;
  uint32_t slot = SlotOf(IndexName(item));
  while (slots_[slot] && slots_[slot] != item) slot = (slot + 1) & mask_;
  if (!slots_[slot]) return;
  slots_[slot] = nullptr;
  --count_;
  // Moves back each later item of the run whose home is not between the
  // hole and itself, so that no look-up stops short at the hole.
  for (uint32_t next = (slot + 1) & mask_; slots_[next]; next = (next + 1) & mask_) {
    uint32_t home = SlotOf(IndexName(slots_[next]));
    // The second form serves a run that wraps past the end. With 16 slots, a hole at 14 and an
    // item at 1, homes 15, 0 and 1 stay reachable, while an item whose home is 14 has to move into
    // the hole. Without a wrap, a hole at 3 and an item at 5 leave homes 4 and 5 in place.
    bool reachable = slot <= next ? (home > slot && home <= next) : (home > slot || home <= next);
    if (reachable) continue;
    slots_[slot] = slots_[next];
    slots_[next] = nullptr;
    // The moved item leaves a hole of its own, so the search goes on from there until the run ends
    // at an empty slot.
    slot = next;
  }
}

template <class T>
void IniNameIndex<T>::Clear() noexcept {
  slots_.reset();
  mask_ = 0;
  count_ = 0;
}

// The member templates are defined in this source file, so these two instantiations are what other
// files link against; an index of another type needs its own line here.
template class IniNameIndex<IniEntry>;
template class IniNameIndex<IniSection>;

IniEntry* IniSection::FindEntry(const char* key) const noexcept { return index_.Find(key); }

const char* IniSection::Find(const char* key) const noexcept {
  const IniEntry* entry = key ? FindEntry(key) : nullptr;
  return entry ? entry->value.CStr() : nullptr;
}

Status IniSection::Add(Own<IniEntry>&& entry) {
  // Room in the index is made first, so once the list has taken the entry nothing can fail and the
  // two cannot disagree. The count includes comments, which are not indexed, so the room is at
  // least enough.
  RETURN_IF_ERROR(index_.Reserve(entries_.GetCount() + 1));
  // The plain pointer is taken before the move, which leaves entry empty.
  IniEntry* added = entry.get();
  RETURN_IF_ERROR(entries_.Add(std::move(entry)));
  if (!added->IsComment()) index_.Insert(added);
  return STATUS_OK;
}

void IniSection::Clear() noexcept {
  // The index holds plain pointers to the entries, so it is emptied before they are destroyed.
  index_.Clear();
  entries_.Destroy();
}

Status IniSectionList::Add(Own<IniSection>&& section) {
  // Same order as IniSection::Add: index room, then the list, then the insert that cannot fail.
  // The section needs its name by now, since Insert reads it.
  RETURN_IF_ERROR(index.Reserve(sections.GetCount() + 1));
  IniSection* added = section.get();
  RETURN_IF_ERROR(sections.Add(std::move(section)));
  index.Insert(added);
  return STATUS_OK;
}

IniFile::IniFile(int32_t format) noexcept : format_(format) {}

IniFile::~IniFile() = default;

void IniFile::CreateParts() {
  // Only the plain format exists.
  if (format_ != FORMAT_PLAIN) RaiseFailure(STATUS_NOT_SUPPORTED);
  parts_created_ = true;
}

// The layer takes the source over and drops its previous one. Nothing is read here; the layer's
// sections stay as they are until Load.
void IniFile::SetSource(Layer layer, Own<IniFileSource> source) {
  if (!parts_created_ || !source) RaiseFailure(STATUS_ERROR);
  layers_[layer].source = std::move(source);
}

// Takes ownership of the plain pointer, so the caller must not delete it.
void IniFile::SetFile(IniFileSource* source) { SetSource(LAYER_USER, Own<IniFileSource>(source)); }

namespace {

Own<IniFileSource> MakeFileSource(const CoreFile& file) {
  Own<CoreFileIniSource> source = MakeOwn<CoreFileIniSource>();
  // Failures are raised here because the SetFile family answers no status.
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

namespace {

constexpr std::string_view UTF8_MARK = "\xEF\xBB\xBF";
constexpr std::string_view UTF16_LE_MARK = "\xFF\xFE";
constexpr std::string_view UTF16_BE_MARK = "\xFE\xFF";

// The units before the first NUL unit, or all n.
int RunBeforeNul(const uni_char* text, int n) noexcept {
  size_t nul = std::u16string_view(text, static_cast<size_t>(n)).find(u'\0');
  return nul == std::u16string_view::npos ? n : static_cast<int>(nul);
}

// The UTF-16 text after a byte-order mark as UTF-8. A lone surrogate or an
// odd byte at the end cannot be taken in, and makes the file damaged.
Status Utf16ToUtf8(std::string_view bytes, bool big_endian, ByteString* out, int32_t* length, bool* damaged) {
  const int units = static_cast<int>(bytes.size() / 2);
  // The odd last byte is left out of the units, and the rest is still converted.
  if (bytes.size() % 2) *damaged = true;
  Own<uni_char[]> text = MakeOwnArray<uni_char>(static_cast<size_t>(units) + 1);
  if (!text) return STATUS_NO_MEMORY;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (int i = 0; i < units; ++i, p += 2) {
    // The bytes 41 00 give 0x0041 in little-endian order, and 00 41 give the same unit in
    // big-endian order.
    text[i] = static_cast<uni_char>(big_endian ? (p[0] << 8) | p[1] : p[0] | (p[1] << 8));
  }
  const uni_char* cursor = text.get();
  for (int remaining = units; remaining > 0;) {
    // Kept before the reader moves the cursor: 0xFFFD may really stand in the text, and only when
    // it was put in place of another unit is the file damaged.
    const uni_char unit = *cursor;
    if (ReadUtf16CodePoint(&cursor, &remaining) == 0xFFFD && unit != 0xFFFD) *damaged = true;
  }
  // The converters stop at a NUL unit, so the text goes through in runs
  // between them, and each NUL stays a NUL byte that marks its line damaged.
  int64_t size = 0;
  // Measures with the same steps the second loop writes with; the two have to stay alike or the
  // buffer is too small. For the units a, NUL, b the first run adds 1 and its NUL 1, the second
  // run adds 1: 3 bytes.
  for (int start = 0; start <= units;) {
    const int run = RunBeforeNul(text.get() + start, units - start);
    size += Utf8LengthOfUtf16(text.get() + start, run) + (start + run < units ? 1 : 0);
    start += run + 1;
  }
  char* buffer = size < INT32_MAX ? out->ReserveBuffer(static_cast<int>(size)) : nullptr;
  if (!buffer) return STATUS_NO_MEMORY;
  int written = 0;
  for (int start = 0; start <= units;) {
    const int run = RunBeforeNul(text.get() + start, units - start);
    written += EncodeUtf8(text.get() + start, run, buffer + written);
    if (start + run < units) buffer[written++] = '\0';
    start += run + 1;
  }
  buffer[written] = '\0';
  *length = written;
  return STATUS_OK;
}

// A line holding a NUL lost bytes to damage. It was an entry when it still
// has the "=" of one, and a comment when it starts as one; anything else may
// have been a section head, so the keys after it belong to no known section.
bool MayHaveBeenSectionHead(std::string_view line) noexcept {
  // Needs a line that is not empty, which ParseLine sees to. With a NUL inside, "[Proxy" may have
  // been a head, while "Port=80" was an entry and "; note" a comment.
  return !Contains(line, '=') && line.front() != ';';
}

Status AppendDecimal(ByteString* out, int32_t value) {
  char text[DECIMAL_TEXT_SIZE];
  FormatDecimal(value, text);
  return out->Append(text);
}

}  // namespace

// Parses the file text into sections. Lines that are neither a section
// head, an entry, a comment nor blank are dropped, as are entries before
// the first section (the header line among them). Damaged lines and the
// entries under a refused section head are dropped too, and named on the
// console: they make the file one that was not read whole.
class IniParser {
 public:
  IniParser(IniSectionList* sections, const uni_char* path) noexcept : sections_(sections), path_(path) {}

  Status Parse(std::string_view bytes) {
    while (!bytes.empty()) {
      size_t end = bytes.find_first_of("\r\n");
      if (end == std::string_view::npos) end = bytes.size();
      // Blank and dropped lines count too, so the numbers on the console agree with those of a
      // text editor.
      ++line_number_;
      RETURN_IF_ERROR(ParseLine(Trim(bytes.substr(0, end))));
      // A CR and LF pair is one line end; without this step the LF would count as an empty line
      // and shift the later line numbers.
      if (end < bytes.size() && bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
      bytes.remove_prefix(end < bytes.size() ? end + 1 : end);
    }
    // A refusal that lasts to the end of the text has no later head to close it, so it is reported
    // here.
    EndRefusedSection();
    return STATUS_OK;
  }

  bool Damaged() const noexcept { return damaged_; }

 private:
  Status ParseLine(std::string_view line) {
    if (line.empty()) return STATUS_OK;
    // Tested before the kind of line, so a head with a NUL in it never opens a section under a
    // wrong name.
    if (Contains(line, '\0')) return DropDamagedLine(line);
    if (line.front() == '[') return ParseSectionHead(line);
    if (line.front() == ';') return AddComment(line);
    return ParseEntry(line);
  }

  Status DropDamagedLine(std::string_view line) {
    damaged_ = true;
    if (MayHaveBeenSectionHead(line)) {
      // Reported later by EndRefusedSection, when the number of lost entries is known.
      RefuseSection();
    } else {
      Report("A damaged line (it holds a NUL byte) was dropped", line_number_, 0);
    }
    return STATUS_OK;
  }

  // The entries that follow, up to the next good head, are dropped.
  void RefuseSection() noexcept {
    // Closes an earlier refusal first, so that its line and entry count are reported before they
    // are overwritten.
    EndRefusedSection();
    current_ = nullptr;
    refused_line_ = line_number_;
  }

  void EndRefusedSection() noexcept {
    // Lines are numbered from 1, so 0 can stand for no refusal.
    if (!refused_line_) return;
    Report("A damaged section head was dropped, and the entries under it", refused_line_, refused_entries_);
    // A head with a missing bracket and no entries under it is reported but loses no value, so by
    // itself it does not mark the file damaged.
    if (refused_entries_) damaged_ = true;
    refused_line_ = 0;
    refused_entries_ = 0;
  }

  // "<what> (line N[, M entries])"; a report that cannot be made for lack
  // of memory is dropped.
  void Report(const char* what, int32_t line, int32_t entries) noexcept {
    ByteString text;
    Status status = text.Append(what);
    if (status.IsOk()) status = text.Append(" (line ");
    if (status.IsOk()) status = AppendDecimal(&text, line);
    if (status.IsOk() && entries) status = text.Append(", ");
    if (status.IsOk() && entries) status = AppendDecimal(&text, entries);
    if (status.IsOk() && entries) status = text.Append(entries == 1 ? " entry" : " entries");
    if (status.IsOk()) status = text.Append(")");
    if (status.IsOk()) ReportBadFile(path_, text.CStr());
  }

  Status ParseSectionHead(std::string_view line) {
    EndRefusedSection();
    // Cleared before the checks, so entries under a bad head cannot slip into the section above
    // it.
    current_ = nullptr;
    // A lone "[" is refused here too, since its last character is not "]"; the length taken off
    // below therefore never goes under zero.
    if (line.back() != ']') {
      RefuseSection();
      return STATUS_OK;
    }
    std::string_view name = Trim(line.substr(1, line.size() - 2));
    // A bracket inside the name points to a broken or joined line: "[Proxy[Network]" is refused
    // instead of becoming a section of that name.
    if (name.empty() || Contains(name, '[') || Contains(name, ']')) {
      RefuseSection();
      return STATUS_OK;
    }
    ByteString copy;
    RETURN_IF_ERROR(SetText(&copy, name));
    // A repeated section continues the first one.
    if (IniSection* existing = sections_->Find(copy.CStr())) {
      current_ = existing;
      return STATUS_OK;
    }
    Own<IniSection> section = MakeOwn<IniSection>();
    if (!section) return STATUS_NO_MEMORY;
    // The name has to be in place before the section joins the list, whose index reads it.
    section->name_.StealFrom(copy);
    IniSection* added = section.get();
    RETURN_IF_ERROR(sections_->Add(std::move(section)));
    current_ = added;
    return STATUS_OK;
  }

  Status AddComment(std::string_view line) {
    // Comments before the first section or under a refused head have no section to belong to and
    // are not kept.
    if (!current_) return STATUS_OK;
    Own<IniEntry> entry = MakeOwn<IniEntry>();
    if (!entry) return STATUS_NO_MEMORY;
    // The whole line, with its semicolon, becomes the value and the key stays unset, which lets
    // Serialise write it back as it stood.
    RETURN_IF_ERROR(SetText(&entry->value, line));
    return current_->Add(std::move(entry));
  }

  Status ParseEntry(std::string_view line) {
    // Only the first "=" divides the line, so a value may hold more of them: "a=b=c" gives the key
    // "a" and the value "b=c".
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) return STATUS_OK;
    if (!current_) {
      // Entries before any section are passed over without a count; only those lost under a
      // refused head are told on the console.
      if (refused_line_) ++refused_entries_;
      return STATUS_OK;
    }
    std::string_view key = Trim(line.substr(0, equals));
    std::string_view value = Trim(line.substr(equals + 1));
    if (key.empty() || Contains(key, '[') || Contains(key, ']')) return STATUS_OK;
    // Both copies are made before the section is touched, so a lack of memory cannot leave an
    // entry half changed.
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
    return current_->Add(std::move(entry));
  }

  IniSectionList* sections_;
  // Used for console reports only; LoadLayer passes null, as its text comes from the caller.
  const uni_char* path_;
  // The section new entries go to; null before the first head and under a refused one.
  IniSection* current_ = nullptr;
  int32_t line_number_ = 0;
  // The line of the refused head whose entries are being dropped, or 0.
  int32_t refused_line_ = 0;
  int32_t refused_entries_ = 0;
  bool damaged_ = false;
};

Status IniFile::Parse(std::string_view bytes, const uni_char* path, Own<SectionList>* out, bool* damaged) {
  // The list is built aside and handed over only at the end, so out stays untouched on failure.
  // damaged is only ever set to true, so the caller has to start it at false.
  Own<SectionList> list = MakeOwn<SectionList>();
  if (!list) return STATUS_NO_MEMORY;
  // Declared out here because bytes points into it after a UTF-16 conversion, and the parser reads
  // from there.
  ByteString converted;
  const bool big_endian = bytes.starts_with(UTF16_BE_MARK);
  if (big_endian || bytes.starts_with(UTF16_LE_MARK)) {
    int32_t length = 0;
    RETURN_IF_ERROR(Utf16ToUtf8(bytes.substr(2), big_endian, &converted, &length, damaged));
    bytes = std::string_view(converted.CStr(), static_cast<size_t>(length));
  } else if (bytes.starts_with(UTF8_MARK)) {
    bytes.remove_prefix(UTF8_MARK.size());
  }
  IniParser parser(list.get(), path);
  RETURN_IF_ERROR(parser.Parse(bytes));
  if (parser.Damaged()) *damaged = true;
  *out = std::move(list);
  return STATUS_OK;
}

Status IniFile::LoadLayer(Layer layer, const char* bytes, int32_t length) {
  Own<SectionList> list;
  bool damaged = false;
  // With bytes set, length has to be the real length; a negative one is not read as "up to the
  // terminator" here.
  RETURN_IF_ERROR(Parse(bytes ? std::string_view(bytes, static_cast<size_t>(length)) : std::string_view(), nullptr,
                        &list, &damaged));
  layers_[layer].sections = std::move(list);
  layers_[layer].read_status = STATUS_OK;
  layers_[layer].damaged = false;
  return STATUS_OK;
}

Status IniFile::Load() {
  // All layers are read and parsed before one is replaced, so a lack of memory on the way leaves
  // the held sections as they were.
  Own<SectionList> parsed[LAYER_COUNT];
  Status read_status[LAYER_COUNT] = {};
  bool damaged[LAYER_COUNT] = {};
  for (int layer = 0; layer < LAYER_COUNT; ++layer) {
    IniFileSource* source = layers_[layer].source.get();
    if (!source) continue;
    ByteString bytes;
    int32_t length = 0;
    Status status = source->ReadAll(&bytes, &length);
    if (status == STATUS_NO_MEMORY) return status;
    // A file that is not there, or cannot be read, is an empty layer.
    if (status.IsError()) length = 0;
    // A missing file is the normal first start and not an error; any other failure is kept, so
    // that a later Commit knows the file was not seen.
    if (status.IsError() && status != STATUS_FILE_NOT_FOUND) read_status[layer] = status;
    RETURN_IF_ERROR(
        Parse(std::string_view(bytes.CStr(), static_cast<size_t>(length)), source->Path(), &parsed[layer], &damaged[layer]));
  }
  for (int layer = 0; layer < LAYER_COUNT; ++layer) {
    // A layer without a source keeps what LoadLayer gave it.
    if (!layers_[layer].source) continue;
    layers_[layer].sections = std::move(parsed[layer]);
    layers_[layer].read_status = read_status[layer];
    // An unreadable file counts as damaged even though nothing was parsed, because writing the now
    // empty layer would wipe out what it holds.
    layers_[layer].damaged = damaged[layer] || read_status[layer].IsError();
  }
  return STATUS_OK;
}

IniSection* IniFile::FindSection(Layer layer, const char* name) const noexcept {
  const SectionList* list = layers_[layer].sections.get();
  return list ? list->Find(name) : nullptr;
}

const IniSection* IniFile::GetLayerSection(Layer layer, const char* section) const noexcept {
  return FindSection(layer, section);
}

// The first layer that holds the key wins: with 1 in global, 2 in user and 3 in fixed the answer
// is 3, and without the fixed entry it is 2. The pointer belongs to the file and lasts only until
// that value is changed or removed.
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

// Fixes single keys: another key of the same section can still be written when the fixed layer
// does not name it.
bool IniFile::IsFixed(const char* section, const char* key) const noexcept {
  const IniSection* found = FindSection(LAYER_FIXED, section);
  return found && key && found->Find(key);
}

int32_t IniFile::ReadInt(const char* section, const char* key, int32_t default_value) const noexcept {
  // Held values carry no blanks at their ends, so the shared reading's
  // blanks around a number never come into play here.
  const char* value = GetValue(section, key);
  // Text that ParseDecimal refuses gives the default, just as a missing key does.
  int32_t parsed = 0;
  return value && ParseDecimal(std::string_view(value), &parsed) ? parsed : default_value;
}

Status IniFile::ReadString(const char* section, const char* key, UniString* out, const char* default_value) const {
  const char* value = GetValue(section, key);
  if (!value) value = default_value;
  if (!value) {
    // Neither a value nor a default: out is set from null and the status is still OK, so the
    // status does not tell a missing key.
    out->Set(nullptr).Ignore();
    return STATUS_OK;
  }
  return out->SetFromUtf8(value);
}

int32_t IniFile::ReadInt(const uni_char* section, const uni_char* key, int32_t default_value) const noexcept {
  char section8[NAME_BUFFER_SIZE];
  char key8[NAME_BUFFER_SIZE];
  // A null name, or one too long for the buffer, reads as a missing key.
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
  // Gathered aside, so a failure during the walk leaves out with its old names.
  StringVector names;
  static constexpr Layer ORDER[] = {LAYER_GLOBAL, LAYER_USER, LAYER_FIXED};
  for (int pass = 0; pass < LAYER_COUNT; ++pass) {
    const SectionList* list = layers_[ORDER[pass]].sections.get();
    if (!list) continue;
    for (const IniSection* section : list->sections) {
      const char* name = section->Name();
      bool seen = false;
      // Only earlier layers need a look, since within one layer a name stands once. With "Network"
      // in global and "network" and "Proxy" in user, the answer is "Network" and "Proxy", as the
      // lookup ignores case.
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

// Does not look for the key: callers do so first, because the index would keep finding the older
// of two equal keys.
Status AddEntryCopy(IniSection* section, const char* key, const char* value) {
  Own<IniEntry> entry = MakeOwn<IniEntry>();
  if (!entry) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(entry->key.Set(key));
  RETURN_IF_ERROR(entry->value.Set(value));
  return IniFile::AddEntry(section, std::move(entry));
}

}  // namespace

Status IniFile::ReadSection(const char* section, IniSection* out) const {
  // The reverse of GetValue's order: here each later layer writes over the earlier one, so the
  // same layer wins in both. Comments are left out of the merged section.
  static constexpr Layer ORDER[] = {LAYER_GLOBAL, LAYER_USER, LAYER_FIXED};
  out->Clear();
  out->name_.Clear();
  out->changed_ = false;
  bool found = false;
  // On failure out keeps what was merged so far, and the status says so.
  for (Layer layer : ORDER) {
    const IniSection* part = FindSection(layer, section);
    if (!part) continue;
    // The first layer that has the section gives the name its spelling; a later layer may differ
    // in case.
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

Status IniFile::AddEntry(IniSection* section, Own<IniEntry>&& entry) { return section->Add(std::move(entry)); }

Status IniFile::AppendToUserSection(const char* section, Own<IniEntry>&& entry) {
  IniSection* target = FindSection(LAYER_USER, section);
  // Does not create the section. The entry has not been moved from at this point, so the caller
  // still owns it.
  if (!target) return STATUS_MISSING;
  RETURN_IF_ERROR(AddEntry(target, std::move(entry)));
  target->changed_ = true;
  return STATUS_OK;
}

// Refuses names the parser would not read back the same. A key "a=b" with the value 1 would be
// written as "a=b=1" and come back as the key "a" with the value "b=1"; a leading semicolon would
// turn the entry into a comment, and blanks at the ends would be trimmed off.
bool IniFile::IsAcceptableName(const char* name) noexcept {
  if (!name || !*name || IsBlank(name[0]) || name[0] == ';') return false;
  size_t length = std::strlen(name);
  if (IsBlank(name[length - 1])) return false;
  return std::strpbrk(name, "\r\n[]=") == nullptr;
}

bool IniFile::IsAcceptableValue(const char* value) noexcept {
  // A line end inside a value would make the rest of it a line of its own, even a section head. An
  // equals sign does no harm, and null is written as an empty value.
  return !value || std::strpbrk(value, "\r\n") == nullptr;
}

Status IniFile::UserSectionForWrite(const char* section, IniSection** out) {
  *out = FindSection(LAYER_USER, section);
  if (*out) return STATUS_OK;
  Own<SectionList>& list = layers_[LAYER_USER].sections;
  // A layer that was never loaded has no list yet; the first write makes one.
  if (!list) {
    list = MakeOwn<SectionList>();
    if (!list) return STATUS_NO_MEMORY;
  }
  Own<IniSection> created = MakeOwn<IniSection>();
  if (!created) return STATUS_NO_MEMORY;
  // Marking the section as changed is left to the caller, once the entry is in.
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
    // An equal value sets no mark, so Commit has nothing to write: " 5 " over a held "5" is
    // trimmed, found equal and left.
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
  // Goes through the text form, so the name checks and the fixed layer hold for numbers too.
  return WriteString(section, key, text);
}

Status IniFile::DeleteKey(const char* section, const char* key) {
  if (IsFixed(section, key)) return STATUS_NOT_ALLOWED;
  IniSection* target = FindSection(LAYER_USER, section);
  IniEntry* entry = target && key ? target->FindEntry(key) : nullptr;
  // Deleting a key the user layer does not hold succeeds and marks nothing. After a real deletion
  // a global value of the same key shows again.
  if (!entry) return STATUS_OK;
  // Has to come before the entry is taken out, since Remove reads its name; the entry itself is
  // deleted when removed goes out of scope.
  target->index_.Remove(entry);
  Own<IniEntry> removed = target->entries_.Take(target->entries_.Find(entry));
  target->changed_ = true;
  return STATUS_OK;
}

Status IniFile::ClearSection(const char* section) {
  IniSection* target = FindSection(LAYER_USER, section);
  if (!target) return STATUS_OK;
  // Drops the section's comments along with its entries. The section object stays, so its head is
  // still written and pointers to it hold.
  target->Clear();
  target->changed_ = true;
  return STATUS_OK;
}

bool IniFile::HasChanges() const noexcept {
  // Only the user layer is looked at, as it is the only one Commit writes.
  const SectionList* list = layers_[LAYER_USER].sections.get();
  if (!list) return false;
  for (const IniSection* section : list->sections) {
    if (section->changed_) return true;
  }
  return false;
}

namespace {

// The file's text, measured first and then copied into one buffer, so the
// writing stays linear however many entries there are.
class IniTextWriter {
 public:
  // The buffer has to hold the sum of LineSize over all lines; Put copies without checking for
  // room.
  explicit IniTextWriter(char* buffer) noexcept : cursor_(buffer) {}
  static int64_t LineSize(const ByteString& a, const char* b = "", const ByteString* c = nullptr) noexcept {
    // The 2 is the line end: "Port=8080" measures 4 + 1 + 4 + 2 = 11 bytes.
    return a.Length() + static_cast<int64_t>(std::strlen(b)) + (c ? c->Length() : 0) + 2;
  }
  void Line(const char* a, const char* b = "", const char* c = "") noexcept {
    Put(a);
    Put(b);
    Put(c);
    Put("\r\n");
  }
  char* End() const noexcept { return cursor_; }

 private:
  void Put(const char* text) noexcept {
    size_t n = std::strlen(text);
    std::memcpy(cursor_, text, n);
    cursor_ += n;
  }
  char* cursor_;
};

}  // namespace

Status IniFile::Serialise(ByteString* out) const {
  const SectionList* list = layers_[LAYER_USER].sections.get();
  int64_t size = static_cast<int64_t>(std::strlen(HEADER_LINE)) + 2;
  if (list) {
    for (const IniSection* section : list->sections) {
      // The extra 2 is the blank line before each head: "Proxy" takes 2 + 5 + 2 + 2 = 11 bytes for
      // the empty line, the name, the brackets and the line end.
      size += 2 + IniTextWriter::LineSize(section->name_, "[]");
      // A comment is measured with an "=" it is written without, so the size may be a little too
      // large but not too small.
      for (const IniEntry* entry : section->entries_) size += IniTextWriter::LineSize(entry->key, "=", &entry->value);
    }
  }
  // The size is summed in 64 bits, so a text past the int range is noticed here and answered as a
  // lack of memory.
  if (size >= INT32_MAX) return STATUS_NO_MEMORY;
  ByteString text;
  char* buffer = text.ReserveBuffer(static_cast<int>(size));
  if (!buffer) return STATUS_NO_MEMORY;
  IniTextWriter writer(buffer);
  writer.Line(HEADER_LINE);
  if (list) {
    // Walks the same sections and entries as the measuring loop; a line added here needs its size
    // added there.
    for (const IniSection* section : list->sections) {
      writer.Line("\r\n[", section->Name(), "]");
      for (const IniEntry* entry : section->entries_) {
        if (entry->IsComment()) {
          writer.Line(entry->value.CStr());
        } else {
          writer.Line(entry->key.CStr(), "=", entry->value.CStr());
        }
      }
    }
  }
  *writer.End() = '\0';
  out->StealFrom(text);
  return STATUS_OK;
}

Status IniFile::KeepDamagedUserFile() {
  LayerData& user = layers_[LAYER_USER];
  UniString kept_as;
  Status status = user.source->KeepAside(&kept_as);
  // Writing now would replace a file we never saw whole with our changes.
  if (status.IsError()) return user.read_status.IsError() ? user.read_status : status;
  // From here the old file has its copy, so a retry after a failed write does not set it aside a
  // second time.
  user.damaged = false;
  ByteString text;
  status = text.Append("The file could not be read whole and was kept as \"");
  ByteString name;
  if (status.IsOk()) status = name.SetUtf8(kept_as.CStr());
  if (status.IsOk()) status = text.Append(name.CStr());
  if (status.IsOk()) status = text.Append("\" before it was written anew");
  // Falls back to a fixed text when the message could not be built; the file is kept by then, so
  // this is not a failure of the commit.
  ReportBadFile(user.source->Path(), status.IsOk() ? text.CStr() : "The file could not be read whole and was kept aside");
  return STATUS_OK;
}

Status IniFile::Commit() {
  if (!HasChanges()) return STATUS_OK;
  if (!layers_[LAYER_USER].source) return STATUS_MISSING;
  // Has to come before the write, which replaces the only copy of the damaged file.
  if (layers_[LAYER_USER].damaged) RETURN_IF_ERROR(KeepDamagedUserFile());
  ByteString text;
  RETURN_IF_ERROR(Serialise(&text));
  RETURN_IF_ERROR(layers_[LAYER_USER].source->WriteAll(text.CStr(), text.Length()));
  // The marks go only after the write has succeeded, so a failed commit can be repeated.
  // HasChanges answered true, so the section list exists.
  for (IniSection* section : layers_[LAYER_USER].sections->sections) section->changed_ = false;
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
  // A comma between quotes does not end the field, and the quotes stay in it: from "a,b" in
  // quotes, a comma and 5, the first field is the quoted a,b with its quotes and the second is 5.
  // A quote left open takes in the rest of the text.
  bool quoted = false;
  while (*p && (quoted || *p != u',')) {
    if (*p == u'"') quoted = !quoted;
    ++p;
  }
  // Stopping at the start keeps an empty field at length 0. At the end of the text the cursor
  // stays on the terminator, so further calls answer empty fields.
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
  // An empty field gives empty text here, unlike ReadNumber, which leaves its value alone.
  return length ? out->Set(start, length) : out->Set(u"");
}

void ListValue::ReadNumber(const uni_char** cursor, int32_t* value) noexcept {
  const uni_char* start = nullptr;
  int length = 0;
  TakeField(cursor, &start, &length);
  // An empty field leaves the caller's value in place, so it can be set to a default beforehand:
  // reading "5,,7" three times changes the first and the third.
  if (length == 0) return;
  if (start[0] == u'#') {
    int32_t colour = 0;
    // The first pair goes to the lowest byte: "#FF8000" gives 0xFF + 0x80 * 256 = 33023. Fewer
    // than six digits, or a pair that is not hexadecimal, give 0, and characters after the sixth
    // digit are ignored.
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
  // Reading stops at the first character that is not a digit, so "12px" gives 12, and a field with
  // no leading digits gives 0.
  for (; i < length && start[i] >= u'0' && start[i] <= u'9'; ++i) {
    // Once the limit is reached no more digits are added, so a long row of them cannot overflow
    // the 64-bit number: "99999999999" stops at 9999999999 and is then cut to 2147483647.
    if (number < INT32_MAX) number = number * 10 + (start[i] - u'0');
  }
  if (number > INT32_MAX) number = INT32_MAX;
  *value = static_cast<int32_t>(negative ? -number : number);
}
