#include "core/base/language/language_manager.h"

#include <algorithm>

#include "core/base/console/bad_file_report.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/strings/cstring8.h"
#include "core/base/strings/integer_text.h"
#include "core/base/encoding/url_unescape.h"
#include "core/base/format/format_text.h"
#include "core/base/status/raise.h"
#include "core/base/containers/sorted_lookup.h"
#include "core/base/strings/uni_string.h"
#include "core/base/strings/utf_convert.h"

FileBytesReader::~FileBytesReader() = default;

namespace {

using Entry = LanguageManager::Entry;

enum class Section { NONE, INFO, TRANSLATION, OTHER };

const char* SkipBlanks(const char* at, const char* end) {
  while (at < end && IsBlank(*at)) ++at;
  return at;
}

const char* TrimBlanksBack(const char* begin, const char* end) {
  while (end > begin && IsBlank(end[-1])) --end;
  return end;
}

bool EqualsNoCase(const char* begin, const char* end, const char* word) {
  for (; begin < end; ++begin, ++word) {
    if (!*word) return false;
    if (AsciiToLower(*begin) != AsciiToLower(*word)) return false;
  }
  return !*word;
}

// Counts the units of a text in the first pass and writes them in the second.
class TextWriter {
 public:
  explicit TextWriter(uni_char* out) : out_(out) {}
  void Put(uni_char unit) {
    if (out_) out_[count_] = unit;
    ++count_;
  }
  void PutCodePoint(uint32_t code_point) {
    uni_char units[2];
    const int count = PutUtf16CodePoint(code_point, units);
    for (int i = 0; i < count; ++i) Put(units[i]);
  }
  size_t Count() const { return count_; }

 private:
  uni_char* out_;
  size_t count_ = 0;
};

// One code point from at most end - *at bytes; a bad sequence gives U+FFFD
// for its first byte only.
uint32_t DecodeUtf8(const char** at, const char* end) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(*at);
  const Utf8Lead shape = ClassifyUtf8Lead(bytes[0]);
  bool good = shape.trail > 0 && end - *at > shape.trail;
  uint32_t code_point = shape.bits;
  for (int i = 0; good && i < shape.trail; ++i) {
    good = IsUtf8Trail(shape, i, bytes[i + 1]);
    code_point = (code_point << 6) | (bytes[i + 1] & 0x3F);
  }
  if (!good) {
    ++*at;
    return UNI_REPLACEMENT_CHAR;
  }
  *at += shape.trail + 1;
  return code_point;
}

// After the backslash; false for an escape the format does not have.
bool DecodeEscape(const char** at, const char* end, TextWriter* out) {
  if (*at >= end) return false;
  const char c = *(*at)++;
  switch (c) {
    case 'n': out->Put(u'\n'); return true;
    case 'r': out->Put(u'\r'); return true;
    case 't': out->Put(u'\t'); return true;
    case '\\': out->Put(u'\\'); return true;
    case '"': out->Put(u'"'); return true;
    case 'u': break;
    default: return false;
  }
  if (end - *at < 4) return false;
  uint32_t unit = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = HexDigitValue(static_cast<unsigned char>((*at)[i]));
    if (digit < 0) return false;
    unit = unit << 4 | static_cast<uint32_t>(digit);
  }
  if (unit == 0) return false;  // a text cannot hold its own terminator
  *at += 4;
  out->Put(static_cast<uni_char>(unit));
  return true;
}

// A value after "=": a quoted text, or the rest of the line without its
// trailing blanks. False for a bad escape, a missing closing quote or text
// after it.
bool DecodeValue(const char* at, const char* end, TextWriter* out) {
  at = SkipBlanks(at, end);
  const bool quoted = at < end && *at == '"';
  if (quoted) {
    ++at;
  } else {
    end = TrimBlanksBack(at, end);
  }
  while (at < end) {
    const char c = *at;
    if (quoted && c == '"') return SkipBlanks(at + 1, end) == end;
    if (c == '\\') {
      ++at;
      if (!DecodeEscape(&at, end, out)) return false;
    } else if (c == 0) {
      ++at;
      out->Put(static_cast<uni_char>(UNI_REPLACEMENT_CHAR));
    } else if (static_cast<unsigned char>(c) < 0x80) {
      ++at;
      out->Put(static_cast<uni_char>(c));
    } else {
      out->PutCodePoint(DecodeUtf8(&at, end));
    }
  }
  return !quoted;
}

// "id =" with the id signed (down to -2147483648) or unsigned (up to
// 4294967295); an unsigned id above the signed range names the id of the
// same 32 bits. 0 is no id. Answers the position after "=", or null.
const char* ParseId(const char* at, const char* end, int32_t* id) {
  bool negative = false;
  if (at < end && (*at == '-' || *at == '+')) negative = *at++ == '-';
  const char* digits = at;
  uint64_t value = 0;
  while (at < end && *at >= '0' && *at <= '9') {
    value = value * 10 + static_cast<uint64_t>(*at++ - '0');
    if (value > 0xFFFFFFFFu) return nullptr;
  }
  if (at == digits || value == 0) return nullptr;
  if (negative && value > 0x80000000u) return nullptr;
  at = SkipBlanks(at, end);
  if (at >= end || *at != '=') return nullptr;
  *id = negative ? static_cast<int32_t>(-static_cast<int64_t>(value)) : static_cast<int32_t>(static_cast<uint32_t>(value));
  return at + 1;
}

// Walks the file twice: once with null outputs to measure, once to write.
class LanguageFileParser {
 public:
  LanguageFileParser(const char* bytes, size_t length) : begin_(bytes), end_(bytes + length) {
    if (length >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF && static_cast<unsigned char>(bytes[1]) == 0xBB &&
        static_cast<unsigned char>(bytes[2]) == 0xBF) {
      begin_ += 3;
    }
  }

  void Run(Entry* entries, uni_char* texts) {
    entries_ = entries;
    texts_ = texts;
    count_ = 0;
    units_ = 0;
    bad_lines_ = 0;
    first_bad_line_ = 0;
    section_ = Section::NONE;
    size_t line_number = 0;
    const char* at = begin_;
    while (at < end_) {
      const char* line_end = at;
      while (line_end < end_ && *line_end != '\n' && *line_end != '\r') ++line_end;
      ++line_number;
      if (!ParseLine(at, line_end)) {
        if (bad_lines_++ == 0) first_bad_line_ = line_number;
      }
      at = line_end;
      if (at < end_ && *at++ == '\r' && at < end_ && *at == '\n') ++at;  // LF, CR or CR LF
    }
  }

  size_t EntryCount() const { return count_; }
  size_t TextUnits() const { return units_; }
  size_t BadLines() const { return bad_lines_; }
  size_t FirstBadLine() const { return first_bad_line_; }
  bool HasLanguage() const { return language_begin_ != nullptr; }

  // Units of the language code with its terminator.
  size_t LanguageUnits() const {
    TextWriter writer(nullptr);
    DecodeValue(language_begin_, language_end_, &writer);
    return writer.Count() + 1;
  }
  void WriteLanguage(uni_char* out) const {
    TextWriter writer(out);
    DecodeValue(language_begin_, language_end_, &writer);
    writer.Put(0);
  }

 private:
  // False for a bad line.
  bool ParseLine(const char* at, const char* end) {
    at = SkipBlanks(at, end);
    if (at == end || *at == ';' || *at == '#') return true;
    if (*at == '[') return ParseSectionHeader(at + 1, end);
    switch (section_) {
      case Section::INFO: return ParseInfoLine(at, end);
      case Section::TRANSLATION: return ParseStringLine(at, end);
      case Section::OTHER: return true;
      case Section::NONE: return false;
    }
    return false;
  }

  bool ParseSectionHeader(const char* at, const char* end) {
    const char* close = std::find(at, end, ']');
    if (close == end || SkipBlanks(close + 1, end) != end) return false;
    const char* name = SkipBlanks(at, close);
    const char* name_end = TrimBlanksBack(name, close);
    if (EqualsNoCase(name, name_end, "info")) {
      section_ = Section::INFO;
    } else if (EqualsNoCase(name, name_end, "translation")) {
      section_ = Section::TRANSLATION;
    } else {
      section_ = Section::OTHER;
    }
    return true;
  }

  bool ParseInfoLine(const char* at, const char* end) {
    const char* equals = std::find(at, end, '=');
    if (equals == end) return false;
    TextWriter check(nullptr);
    if (!DecodeValue(equals + 1, end, &check)) return false;
    if (EqualsNoCase(at, TrimBlanksBack(at, equals), "language")) {
      // An empty entry names no language.
      language_begin_ = check.Count() ? equals + 1 : nullptr;
      language_end_ = end;
    }
    return true;
  }

  bool ParseStringLine(const char* at, const char* end) {
    int32_t id = 0;
    const char* value = ParseId(at, end, &id);
    if (!value) return false;
    // Measured first so a bad value writes nothing.
    TextWriter measure(nullptr);
    if (!DecodeValue(value, end, &measure)) return false;
    if (entries_) {
      TextWriter writer(texts_ + units_);
      DecodeValue(value, end, &writer);
      writer.Put(0);
      entries_[count_] = Entry{id, units_, measure.Count()};
    }
    ++count_;
    units_ += measure.Count() + 1;
    return true;
  }

  const char* begin_;
  const char* end_;
  Entry* entries_ = nullptr;
  uni_char* texts_ = nullptr;
  size_t count_ = 0;
  size_t units_ = 0;
  size_t bad_lines_ = 0;
  size_t first_bad_line_ = 0;
  Section section_ = Section::NONE;
  const char* language_begin_ = nullptr;
  const char* language_end_ = nullptr;
};

// Sorted by id; of equal ids the later line comes last and is the one kept.
size_t SortAndDropReplaced(Entry* entries, size_t count) {
  std::sort(entries, entries + count, [](const Entry& a, const Entry& b) {
    return a.id != b.id ? CompareInt32(a.id, b.id) < 0 : a.offset < b.offset;
  });
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    if (i + 1 < count && entries[i + 1].id == entries[i].id) continue;
    entries[kept++] = entries[i];
  }
  return kept;
}

// A missing file is no failure, and a lack of memory is no fault of the file.
void ReportUnloadedFile(const uni_char* path, Status status) {
  if (status == STATUS_FILE_NOT_FOUND || status == STATUS_NO_MEMORY) return;
  ReportBadFile(path, status == STATUS_BAD_FORMAT ? "The language file is too large and was not loaded"
                                                  : "The language file could not be read");
}

}  // namespace

Status LanguageManager::LoadFromBytes(const char* bytes, size_t length) {
  if (length > MAX_FILE_BYTES) return STATUS_BAD_FORMAT;
  if (!bytes) length = 0;
  LanguageFileParser parser(bytes, length);
  parser.Run(nullptr, nullptr);
  const size_t count = parser.EntryCount();
  auto* entries = static_cast<Entry*>(count ? CoreAlloc(count * sizeof(Entry)) : nullptr);
  auto* texts = static_cast<uni_char*>(count ? CoreAlloc(parser.TextUnits() * sizeof(uni_char)) : nullptr);
  uni_char* language = parser.HasLanguage()
                           ? static_cast<uni_char*>(CoreAlloc(parser.LanguageUnits() * sizeof(uni_char)))
                           : nullptr;
  if ((count && (!entries || !texts)) || (parser.HasLanguage() && !language)) {
    CoreFree(entries);
    CoreFree(texts);
    CoreFree(language);
    return STATUS_NO_MEMORY;
  }
  parser.Run(entries, texts);
  if (language) parser.WriteLanguage(language);
  Adopt(entries, SortAndDropReplaced(entries, count), texts, language);
  bad_lines_ = parser.BadLines();
  first_bad_line_ = parser.FirstBadLine();
  return STATUS_OK;
}

Status LanguageManager::LoadFromFile(FileBytesReader* reader, const uni_char* path) {
  if (!reader || !path) return STATUS_ERROR;
  uint8_t* bytes = nullptr;
  size_t length = 0;
  const Status read = reader->ReadWholeFile(path, MAX_FILE_BYTES, &bytes, &length);
  if (read.IsError()) {
    ReportUnloadedFile(path, read);
    return read;
  }
  const Status loaded = LoadFromBytes(reinterpret_cast<const char*>(bytes), length);
  CoreFree(bytes);
  if (loaded.IsError()) {
    ReportUnloadedFile(path, loaded);
  } else if (bad_lines_ > 0) {
    char problem[160];
    (void)FormatString8(problem, sizeof problem,
                        "%u lines of the language file could not be read, the first of them line %u; "
                        "their texts are missing",
                        static_cast<uint32_t>(bad_lines_), static_cast<uint32_t>(first_bad_line_));
    ReportBadFile(path, problem);
  }
  return loaded;
}

void LanguageManager::Adopt(Entry* entries, size_t count, uni_char* texts, uni_char* language_code) noexcept {
  Clear();
  entries_ = entries;
  count_ = count;
  texts_ = texts;
  language_code_ = language_code;
}

void LanguageManager::Clear() noexcept {
  CoreFree(entries_);
  CoreFree(texts_);
  CoreFree(language_code_);
  entries_ = nullptr;
  texts_ = nullptr;
  language_code_ = nullptr;
  count_ = 0;
  bad_lines_ = 0;
  first_bad_line_ = 0;
}

bool LanguageManager::Find(int32_t id, const uni_char** text, size_t* length) const noexcept {
  const Entry* end = entries_ + count_;
  const Entry* found =
      std::lower_bound(static_cast<const Entry*>(entries_), end, id, [](const Entry& entry, int32_t key) { return entry.id < key; });
  if (found == end || found->id != id) return false;
  *text = texts_ + found->offset;
  *length = found->length;
  return true;
}

void LanguageManager::GetString(int32_t id, UniString* out) const {
  const uni_char* text = nullptr;
  size_t length = 0;
  if (!Find(id, &text, &length)) {
    out->Free();
    return;
  }
  out->SetOrRaise(text, static_cast<int>(length));
}

Status GetLanguageString(const LanguageManager* manager, int32_t id, UniString* out) {
  const Status status = RecoveryFrame::Run([&]() -> Status {
    const uni_char* text = nullptr;
    size_t length = 0;
    if (!manager || !manager->Find(id, &text, &length)) return STATUS_ERROR;
    manager->GetString(id, out);
    return STATUS_OK;
  });
  if (status.IsError()) out->Free();
  return status;
}

Status GetUiString(const LanguageManager* manager, int32_t id, UniString* out) {
  if (id == 0) {
    out->Free();
    return STATUS_OK;
  }
  return GetLanguageString(manager, id, out);
}
