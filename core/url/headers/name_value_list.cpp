/*
 * Splits header values, header blocks and word lists into name-value items and finds those items
 * again by text or by keyword number. Parsing runs through ParseBuffer, which rewrites one mutable
 * buffer, either the caller's or a copy kept in texts_, and adds items that are mere views into
 * it, so the buffer must live as long as they do. An item's id is looked up in the list's keyword
 * rows when its texts are set and again when the rows change; searches by id then compare stored
 * numbers. Functions ending in OrRaise raise on failure, while Parse and CopyItem wrap them and
 * return a Status.
 */
#include "core/url/headers/name_value_list.h"

#include <cstring>

#include "core/base/console/console_entry.h"
#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/module/core.h"
#include "core/base/status/raise.h"
#include "core/base/strings/cstring8.h"
#include "core/base/strings/integer_text.h"

namespace {

// Null until SetHeaderValueDecoder installs one; setting null again makes GetDecodedValue answer
// STATUS_NOT_SUPPORTED.
HeaderValueDecoder g_header_value_decoder = nullptr;

bool IsSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the same bytes, nothing is copied. Text that is all white space gives
// an empty view.
std::string_view Trimmed(const char* start, const char* end) noexcept {
  while (start < end && IsSpace(*start)) ++start;
  while (end > start && IsSpace(end[-1])) --end;
  return std::string_view(start, static_cast<size_t>(end - start));
}

// The report is a side effect only: without a console it is skipped, and running out of memory
// here is recorded rather than raised, so ParseHeaderBlock still goes on to raise
// STATUS_OUT_OF_RANGE.
void ReportRefusedBlock(size_t length) noexcept {
  MessageConsole* console = GetCoreConsole();
  if (!console) return;
  Status status = RecoveryFrame::Run([&] {
    ConsoleEntry entry;
    entry.source = CONSOLE_SOURCE_NETWORK;
    entry.severity = CONSOLE_SEVERITY_ERROR;
    entry.context.SetFrom8OrRaise("Header block");
    char digits[DECIMAL_TEXT_SIZE];
    // FormatDecimal gets a 32-bit signed number, so a larger size is shown as 2147483647 instead
    // of wrapping to a negative one.
    FormatDecimal(static_cast<int32_t>(length > 0x7FFFFFFF ? 0x7FFFFFFF : length), digits);
    entry.message.SetFrom8OrRaise("A header block of ");
    entry.message.Append8OrRaise(digits);
    // The number in this text repeats NV_MAX_HEADER_BLOCK and has to change with it.
    entry.message.Append8OrRaise(" bytes was refused: the limit is 65536");
    console->AddMessage(entry);
  });
  if (status == STATUS_NO_MEMORY) RecordErrorCondition(status).Ignore();
}

// How one syntax reads items.
struct Syntax {
  const char* separators;  // bytes that end an item
  bool space_separates;    // white space between words ends an item too
  bool values;             // "name=value" items; otherwise bare words
  bool drop_quotes;        // in bare words, double quotes group bytes and are dropped
  bool escapes;            // "\" escapes inside quoted values
  bool bare_first;         // the first item is the text up to the first separator
  // Parsing ends after one item: "max-age=60, x" yields just max-age with the value 60.
  bool first_only;
  bool stop_at_comma;      // a "," outside quotes ends the list
};

// The braces below fill Syntax by position, so a field added or moved there means editing each
// case. An unknown syntax answers false and leaves *out as it was.
bool SyntaxOf(uint32_t flags, bool variant, Syntax* out) noexcept {
  switch (flags) {
    case NV_PARSE_PARAMETERS:
      *out = {";", false, true, false, true, false, false, false};
      break;
    case NV_PARSE_FEATURES:
      *out = {";,", false, true, false, true, false, false, false};
      break;
    case NV_PARSE_MIME_TYPE:
      *out = {";", false, true, false, true, true, false, false};
      break;
    case NV_PARSE_FIRST_TOKEN:
      *out = {";,", true, true, false, true, false, true, false};
      break;
    case NV_PARSE_LINK_PARAMETERS:
      *out = {";", false, true, false, true, false, false, true};
      break;
    case NV_PARSE_WORD_LIST:
      *out = {",", true, false, false, false, false, false, false};
      break;
    case NV_PARSE_FILE_LIST:
      *out = {",;", true, false, true, false, false, false, false};
      break;
    default:
      return false;
  }
  // Word lists and link parameters keep their own rules even in a variant list. For the others,
  // `Digest realm="a", nonce=b` read as parameters becomes three items: "Digest" without a value,
  // realm with a, and nonce with b.
  if (variant && out->values && !out->stop_at_comma) {
    out->separators = ";,";
    out->space_separates = true;
  }
  return true;
}

// Makes room for one more element before anything is handed over, so that
// a failing allocation never loses what the caller holds.
template <class Vector>
void ReserveOneMore(Vector& vector) {
  // Capacity goes 4, 8, 16 and so on; doubling keeps the number of reallocations low when many
  // items are added one at a time.
  if (vector.size() == vector.capacity()) vector.reserve(vector.empty() ? 4 : vector.size() * 2);
}

bool IsSeparator(const Syntax& syntax, char c) noexcept {
  // strchr also finds the string's own terminator, so without the second test a zero byte in the
  // text would count as a separator.
  return std::strchr(syntax.separators, c) != nullptr && c != '\0';
}

}  // namespace

// This order is the one the keyword tables must be sorted by. Bytes compare as unsigned, so those
// above 127 rank after ASCII whether or not char is signed on the platform.
int NameCompareNoCase(std::string_view first, std::string_view second) noexcept {
  size_t shorter = first.size() < second.size() ? first.size() : second.size();
  for (size_t i = 0; i < shorter; ++i) {
    unsigned char a = static_cast<unsigned char>(AsciiToLower(first[i]));
    unsigned char b = static_cast<unsigned char>(AsciiToLower(second[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  if (first.size() == second.size()) return 0;
  return first.size() < second.size() ? -1 : 1;
}

void SetHeaderValueDecoder(HeaderValueDecoder decoder) noexcept { g_header_value_decoder = decoder; }

// ---- NameValueItem

void NameValueItem::SetOrRaise(std::string_view name, std::optional<std::string_view> value) {
  size_t value_size = value ? value->size() : 0;
  // The new buffer is filled before the old one is released, so the arguments may point into this
  // item's present text, and a failed allocation leaves the item unchanged. Name and value lie
  // back to back: "Age" and "10" are stored as "Age10", with the value at offset 3. The extra byte
  // keeps the size above zero when both are empty.
  Own<char[]> text = MakeOwnArray<char>(name.size() + value_size + 1);
  if (!text) RaiseNoMemory();
  if (!name.empty()) std::memcpy(text.get(), name.data(), name.size());
  if (value_size) std::memcpy(text.get() + name.size(), value->data(), value_size);
  own_text_ = std::move(text);
  name_ = std::string_view(own_text_.get(), name.size());
  value_ = std::string_view(own_text_.get() + name.size(), value_size);
  has_value_ = value.has_value();
  if (list_) list_->ResolveItem(this);
}

void NameValueItem::SetViews(std::string_view name, std::optional<std::string_view> value) noexcept {
  // The item's own copy is freed first, so the views passed in must not point into it.
  own_text_.reset();
  name_ = name;
  value_ = value ? *value : std::string_view();
  has_value_ = value.has_value();
  if (list_) list_->ResolveItem(this);
}

// On failure *out is left untouched. Either letter case works as a digit: "fF" in base 16 goes 15,
// then 15 * 16 + 15 = 255.
bool NameValueItem::GetValueNumber(int base, uint32_t* out) const noexcept {
  if (base < 2 || base > 36 || value_.empty()) return false;
  uint64_t number = 0;
  for (char c : value_) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'z')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z')
      digit = c - 'A' + 10;
    else
      return false;
    if (digit >= base) return false;
    number = number * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Checked after each digit, so the 64-bit number is at most 2^32 - 1 before the next
    // multiplication and cannot overflow, however long the value is. "4294967296" in base 10 fails
    // at its last digit.
    if (number > 0xFFFFFFFFu) return false;
  }
  *out = static_cast<uint32_t>(number);
  return true;
}

// The sub-list parses its own copy of the value, so it does not depend on this item's text
// afterwards. It replaces an earlier sub-list only once parsing has succeeded, and it is an
// ordinary list even when the item's list is a variant.
void NameValueItem::ParseSubListOrRaise(uint32_t flags) {
  Own<NameValueList> sub = MakeOwn<NameValueList>(list_);
  if (!sub) RaiseNoMemory();
  sub->ParseOrRaise(value_, flags);
  sub_list_ = std::move(sub);
}

Status NameValueItem::GetDecodedValue(UniString* out, std::string_view default_charset) const {
  if (!g_header_value_decoder) return STATUS_NOT_SUPPORTED;
  return g_header_value_decoder(value_, default_charset, out);
}

// ---- NameValueList

NameValueList::NameValueList() noexcept : NameValueList(NV_TABLE_NONE) {}

// The other constructors come through here, so rows_ points at one row or more from the start;
// KeywordIdOf reads rows_[0] without a null check.
NameValueList::NameValueList(int table_index) noexcept { rows_ = KeywordTableRows(table_index, &row_count_); }

// The rows are shared, not copied, and a later table change in the other list does not carry over
// to this one.
NameValueList::NameValueList(const NameValueList* keywords_of) noexcept : NameValueList(NV_TABLE_NONE) {
  if (keywords_of) {
    rows_ = keywords_of->rows_;
    row_count_ = keywords_of->row_count_;
  }
}

NameValueList::NameValueList(const NameValueKeyword* rows, int32_t count) noexcept : NameValueList(NV_TABLE_NONE) {
  SetKeywordRows(rows, count);
}

NameValueList::~NameValueList() = default;

Own<NameValueList> NameValueList::ConstructVariant(int table_index) {
  Own<NameValueList> list = MakeOwn<NameValueList>(table_index);
  if (list) list->variant_ = true;
  return list;
}

// Both vectors are emptied together because parsed items are views into texts_. Item pointers
// handed out earlier become invalid.
void NameValueList::Clear() noexcept {
  items_.clear();
  texts_.clear();
}

// Only the item is freed. The buffer it was parsed from stays in texts_ until Clear or
// destruction, since other items may view the same buffer.
void NameValueList::Remove(const NameValueItem* item) noexcept {
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->get() == item) {
      items_.erase(it);
      return;
    }
  }
}

NameValueItem* NameValueList::Get(int32_t index) const noexcept {
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

// Turns "search after this item" into a start index: null gives 0, and the last item or one from
// another list gives the count, so that the search finds nothing. The scan is linear, so walking a
// long list with Next costs more than walking it by index.
int32_t NameValueList::IndexAfter(const NameValueItem* after) const noexcept {
  if (!after) return 0;
  for (int32_t i = 0; i < GetCount(); ++i)
    if (items_[static_cast<size_t>(i)].get() == after) return i + 1;
  return GetCount();
}

NameValueItem* NameValueList::Next(const NameValueItem* item) const noexcept {
  return item ? Get(IndexAfter(item)) : nullptr;
}

NameValueItem* NameValueList::AddItemOrRaise(std::string_view name, std::optional<std::string_view> value,
                                             bool copy) {
  // With room reserved first, the push_back below needs no allocation that could fail after the
  // item is built.
  ReserveOneMore(items_);
  Own<NameValueItem> item = MakeOwn<NameValueItem>();
  if (!item) RaiseNoMemory();
  // Must come before the texts are set, because SetOrRaise and SetViews look up the keyword id
  // through list_.
  item->list_ = this;
  if (copy)
    item->SetOrRaise(name, value);
  else
    item->SetViews(name, value);
  // The vector holds owning pointers, so the returned item keeps its address when the vector
  // grows.
  items_.push_back(std::move(item));
  return items_.back().get();
}

NameValueItem* NameValueList::AddOrRaise(std::string_view name, std::optional<std::string_view> value) {
  return AddItemOrRaise(name, value, true);
}

// The missing value is passed on as missing, so "a" does not turn into "a=". The id is not copied
// but looked up in this list's own table.
Status NameValueList::CopyItem(const NameValueItem& item) noexcept {
  std::optional<std::string_view> value;
  if (item.HasValue()) value = item.Value();
  return RecoveryFrame::Run([&] { AddOrRaise(item.Name(), value); });
}

// ---- Keywords

void NameValueList::SetKeywordTable(int index) noexcept {
  rows_ = KeywordTableRows(index, &row_count_);
  ResolveKeywords();
}

// The caller's rows are neither copied nor checked: they must outlive the list and be sorted by
// name from row 1 on. Null rows or a count below 1 select the empty table.
void NameValueList::SetKeywordRows(const NameValueKeyword* rows, int32_t count) noexcept {
  if (!rows || count < 1) {
    rows_ = KeywordTableRows(NV_TABLE_NONE, &row_count_);
  } else {
    rows_ = rows;
    row_count_ = count;
  }
  ResolveKeywords();
}

void NameValueList::CopyKeywordsFrom(const NameValueList& other) noexcept {
  rows_ = other.rows_;
  row_count_ = other.row_count_;
  ResolveKeywords();
}

void NameValueList::ResolveKeywords() noexcept {
  for (const Own<NameValueItem>& item : items_) ResolveItem(item.get());
}

void NameValueList::ResolveItem(NameValueItem* item) const noexcept {
  if (item) item->keyword_id_ = KeywordIdOf(item->name_);
}

// Binary search over rows 1 to the last; row 0 is left out. For "path" among the cookie attributes
// it tries row 5 "Expires", row 8 "Port", row 6 "Max-Age" and then row 7, which answers 7. Empty
// and missing names answer 0.
int32_t NameValueList::KeywordIdOf(std::optional<std::string_view> name) const noexcept {
  if (!name || name->empty()) return 0;
  if (row_count_ <= 1) return rows_[0].id;
  int32_t low = 1;
  int32_t high = row_count_ - 1;
  while (low <= high) {
    int32_t middle = low + (high - low) / 2;
    int order = NameCompareNoCase(*name, rows_[middle].name);
    if (order == 0) return rows_[middle].id;
    if (order < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return 0;
}

// ---- Finding

namespace {

bool PassesFilter(const NameValueItem& item, int filter) noexcept {
  if (filter == NV_FIND_WITH_VALUE) return item.HasValue();
  if (filter == NV_FIND_WITHOUT_VALUE) return !item.HasValue();
  return true;
}

}  // namespace

NameValueItem* NameValueList::FindByName(std::string_view name, int filter, const NameValueItem* after,
                                         bool use_keywords) const noexcept {
  int32_t id = use_keywords ? KeywordIdOf(name) : 0;
  for (int32_t i = IndexAfter(after); i < GetCount(); ++i) {
    NameValueItem* item = items_[static_cast<size_t>(i)].get();
    // Comparing ids lets one spelling find another: with the parameter words, "gzip" also finds an
    // item named "x-gzip". A name without an id falls back to its text.
    bool same = id ? item->keyword_id_ == id : NameCompareNoCase(item->name_, name) == 0;
    if (same && PassesFilter(*item, filter)) return item;
  }
  return nullptr;
}

NameValueItem* NameValueList::FindByNameFrom(std::optional<std::string_view> name, const NameValueItem* after,
                                             bool use_keywords) const noexcept {
  // Passing no name steps to the next item named like `after`, which suits headers that repeat,
  // such as Set-Cookie.
  if (!name) {
    if (!after) return nullptr;
    name = after->name_;
  }
  if (name->empty()) return after ? Next(after) : First();
  if (use_keywords) {
    if (int32_t id = KeywordIdOf(name)) {
      if (NameValueItem* found = FindByIdFrom(id, after)) return found;
    }
  }
  return FindByName(*name, NV_FIND_ANY, after, false);
}

NameValueItem* NameValueList::FindById(int32_t id, int filter, const NameValueItem* after) const noexcept {
  for (int32_t i = IndexAfter(after); i < GetCount(); ++i) {
    NameValueItem* item = items_[static_cast<size_t>(i)].get();
    if (item->keyword_id_ == id && PassesFilter(*item, filter)) return item;
  }
  return nullptr;
}

NameValueItem* NameValueList::FindByIdFrom(int32_t id, const NameValueItem* after) const noexcept {
  if (id == 0) {
    if (!after) return First();
    // This id may itself be 0; the search then stops at the next item that has no keyword either.
    id = after->keyword_id_;
  }
  return FindById(id, NV_FIND_ANY, after);
}

// ---- Parsing

void NameValueList::ParseOrRaise(std::string_view text, uint32_t flags) {
  Own<char[]> copy = MakeOwnArray<char>(text.size() + 1);
  if (!copy) RaiseNoMemory();
  if (!text.empty()) std::memcpy(copy.get(), text.data(), text.size());
  // The copy is handed to texts_ before parsing, so if parsing raises halfway, the items already
  // added still have their text. Moving the owner does not move the bytes, so `buffer` stays
  // valid.
  ReserveOneMore(texts_);
  char* buffer = copy.get();
  texts_.push_back(std::move(copy));
  ParseBuffer(buffer, text.size(), flags & ~(NV_PARSE_IN_PLACE | NV_PARSE_CALLER_TEXT));
}

void NameValueList::ParseOrRaise(char* text, size_t length, uint32_t flags) {
  if (!(flags & NV_PARSE_IN_PLACE)) {
    ParseOrRaise(std::string_view(text ? text : "", text ? length : 0), flags);
    return;
  }
  if (!text) return;
  ParseBuffer(text, length, flags & ~(NV_PARSE_IN_PLACE | NV_PARSE_CALLER_TEXT));
}

// A failure does not roll back: items added before it remain in the list.
Status NameValueList::Parse(std::string_view text, uint32_t flags) noexcept {
  return RecoveryFrame::Run([&] { ParseOrRaise(text, flags); });
}

Status NameValueList::Parse(char* text, size_t length, uint32_t flags) noexcept {
  return RecoveryFrame::Run([&] { ParseOrRaise(text, length, flags); });
}

void NameValueList::ParseBuffer(char* text, size_t length, uint32_t syntax_flags) {
  // Header blocks are read line by line and have no entry in SyntaxOf, so they branch off before
  // the lookup.
  if (syntax_flags == NV_PARSE_HEADER_BLOCK) {
    ParseHeaderBlock(text, length);
    return;
  }
  Syntax syntax;
  if (!SyntaxOf(syntax_flags, variant_, &syntax)) RaiseFailure(STATUS_OUT_OF_RANGE);

  char* const end = text + length;
  char* p = text;
  if (syntax.bare_first) {
    // The type is the text before the first separator, even when empty, so
    // that a parameter never takes its place.
    while (p < end && IsSpace(*p)) ++p;
    if (p < end) {
      char* start = p;
      while (p < end && !IsSeparator(syntax, *p)) ++p;
      AddItemOrRaise(Trimmed(start, p), std::nullopt, false);
    }
  }
  while (p < end) {
    while (p < end && (IsSpace(*p) || IsSeparator(syntax, *p))) ++p;
    if (p >= end) break;
    if (syntax.stop_at_comma && *p == ',') break;

    if (!syntax.values) {
      // A word; double quotes group its bytes and are dropped.
      char* start = p;
      // Kept bytes are written back over the word, with `write` falling behind `p` by one for each
      // dropped quote: `"my file".txt` becomes `my file.txt`. An unclosed quote runs to the end of
      // the text.
      char* write = p;
      bool quoted = false;
      while (p < end) {
        char c = *p;
        if (c == '"' && syntax.drop_quotes) {
          quoted = !quoted;
          ++p;
          continue;
        }
        if (!quoted && (IsSeparator(syntax, c) || (syntax.space_separates && IsSpace(c)))) break;
        *write++ = c;
        ++p;
      }
      std::string_view word(start, static_cast<size_t>(write - start));
      if (!word.empty()) AddItemOrRaise(word, std::nullopt, false);
      continue;
    }

    // name [= value]
    char* name_start = p;
    while (p < end && *p != '=' && !IsSeparator(syntax, *p) && !(syntax.stop_at_comma && *p == ',') &&
           !(syntax.space_separates && IsSpace(*p)))
      ++p;
    std::string_view name = Trimmed(name_start, p);
    char* after_name = p;
    while (p < end && IsSpace(*p)) ++p;
    if (p >= end || *p != '=') {
      // Without "=", white space after a word that ends at it starts the next item.
      if (syntax.space_separates) p = after_name;
      if (!name.empty()) AddItemOrRaise(name, std::nullopt, false);
      if (syntax.first_only) break;
      continue;
    }
    ++p;
    while (p < end && IsBlank(*p)) ++p;
    std::string_view value;
    if (p < end && *p == '"') {
      ++p;
      char* start = p;
      char* write = p;
      while (p < end && *p != '"') {
        // The backslash is skipped and the next byte kept whatever it is, so `a\"b` gives `a"b`
        // and the escaped quote does not end the value. A backslash that is the last byte of the
        // text stays.
        if (syntax.escapes && *p == '\\' && p + 1 < end) ++p;
        *write++ = *p++;
      }
      value = std::string_view(start, static_cast<size_t>(write - start));
      if (p < end) ++p;
      // Bytes after the closing quote up to the next separator carry nothing.
      while (p < end && !IsSeparator(syntax, *p) && !(syntax.stop_at_comma && *p == ',') &&
             !(syntax.space_separates && IsSpace(*p)))
        ++p;
    } else {
      char* start = p;
      while (p < end && !IsSeparator(syntax, *p) && !(syntax.stop_at_comma && *p == ',') &&
             !(syntax.space_separates && IsSpace(*p)))
        ++p;
      value = Trimmed(start, p);
    }
    // The value is passed even when empty, so "a=" has a value and "a" has none.
    AddItemOrRaise(name, value, false);
    if (syntax.first_only) break;
  }
}

void NameValueList::ParseHeaderBlock(char* text, size_t length) {
  // The block runs to its first empty line.
  size_t block = 0;
  while (block < length) {
    const char* line_end = static_cast<const char*>(std::memchr(text + block, '\n', length - block));
    size_t line_length = line_end ? static_cast<size_t>(line_end - (text + block)) : length - block;
    bool empty = line_length == 0 || (line_length == 1 && text[block] == '\r');
    if (empty) break;
    block += line_length + (line_end ? 1 : 0);
  }
  // The closing empty line and what follows it are not counted. A block of 65536 bytes passes,
  // 65537 is refused, before any byte is changed or item added.
  if (block > NV_MAX_HEADER_BLOCK) {
    ReportRefusedBlock(block);
    RaiseFailure(STATUS_OUT_OF_RANGE);
  }

  // Names and values are packed towards the front of the block as they are
  // read, so a folded value can grow over the continuation line it came from.
  char* write = text;
  char* p = text;
  char* const end = text + block;
  NameValueItem* last = nullptr;
  while (p < end) {
    char* line = p;
    char* line_end = static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!line_end) line_end = end;
    p = line_end < end ? line_end + 1 : end;

    if (IsBlank(*line)) {
      if (!last) continue;
      std::string_view more = Trimmed(line, line_end);
      // A line of blanks alone is not the end of the block; it adds nothing, and the header before
      // it can still be continued.
      if (more.empty()) continue;
      // The last value ends at the write position: nothing was written since.
      char* value_start = const_cast<char*>(last->value_.data());
      // The space cannot overwrite unread text, because the continuation line starts with at least
      // one blank that was trimmed off. "A: b" followed by " c" is packed as "Ab c", the value
      // being "b c".
      if (!last->value_.empty()) *write++ = ' ';
      std::memmove(write, more.data(), more.size());
      write += more.size();
      last->value_ = std::string_view(value_start, static_cast<size_t>(write - value_start));
      last->has_value_ = true;
      continue;
    }
    char* colon = static_cast<char*>(std::memchr(line, ':', static_cast<size_t>(line_end - line)));
    if (!colon) {
      // Forgetting the last item makes continuation lines of a skipped line be dropped too,
      // instead of being joined to the header before it.
      last = nullptr;
      continue;
    }
    std::string_view name = Trimmed(line, colon);
    std::string_view value = Trimmed(colon + 1, line_end);
    if (name.empty()) {
      last = nullptr;
      continue;
    }
    char* name_at = write;
    // memmove is needed because source and target may overlap: packing shifts text by as little as
    // the one byte of the dropped colon.
    std::memmove(write, name.data(), name.size());
    write += name.size();
    char* value_at = write;
    std::memmove(write, value.data(), value.size());
    write += value.size();
    last = AddItemOrRaise(std::string_view(name_at, name.size()), std::string_view(value_at, value.size()), false);
  }
}
