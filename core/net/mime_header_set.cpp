/*
 * Builds mail and HTTP header lines in memory, measuring them first and writing them second. A set
 * owns a list of fields, a field owns a value list, and a list owns its elements, which are
 * parameters or further lists. A change climbs this chain through TellOwner, MarkStale and
 * Changed, so that the cached lengths above it are measured again. The writers get no room
 * argument: the caller allocates what GetLength returned, and each Write must produce exactly that
 * many bytes. Caller-made header blocks come in through ParseHeaderBlock, which filters their
 * names through the tables below, and the encoders turn non-ASCII text into encoded words or RFC
 * 2231 pieces.
 */
#include "core/net/mime_header_set.h"

#include <algorithm>
#include <cstring>

#include "core/base/console/console_module.h"
#include "core/base/console/message_console.h"
#include "core/base/encoding/mime_encode.h"
#include "core/base/memory/core_alloc.h"
#include "core/base/module/core.h"
#include "core/base/records/byte_array.h"
#include "core/base/strings/byte_string.h"
#include "core/base/strings/integer_text.h"
#include "core/base/status/raise.h"
#include "core/url/headers/name_value_list.h"

namespace {

// Sorted, as NameCompareNoCase orders them.
constexpr const char* REQUEST_EXCLUDED[] = {
    "Accept", "Accept-Charset", "Accept-Encoding", "Accept-Language", "Authorization", "Cache-Control",
    "Connection", "Content-Length", "Content-Transfer-Encoding", "Date", "Expect", "Host", "If-Match",
    "If-Modified-Since", "If-None-Match", "If-Range", "If-Unmodified-Since", "Keep-Alive", "Pragma",
    "Proxy-Authorization", "Referer", "TE", "Trailer", "Transfer-Encoding", "Upgrade", "User-Agent"};
// Unlike the request table this one holds "Content-Type" and lacks "Authorization" and "Date".
// Lookup is a binary search, so a name added out of order may not be found and can hide its
// neighbours too.
constexpr const char* PART_EXCLUDED[] = {
    "Accept", "Accept-Charset", "Accept-Encoding", "Accept-Language", "Cache-Control", "Connection",
    "Content-Length", "Content-Transfer-Encoding", "Content-Type", "Expect", "Host", "If-Match",
    "If-Modified-Since", "If-None-Match", "If-Range", "If-Unmodified-Since", "Keep-Alive", "Pragma",
    "Proxy-Authorization", "Referer", "TE", "Trailer", "Transfer-Encoding", "Upgrade", "User-Agent"};
constexpr const char* BCC_EXCLUDED[] = {"Bcc"};

// Finds the first row that does not sort before the name, then tests that one row for equality,
// ignoring case. A null table or a count of zero or less holds no names, so a caller without extra
// names can pass an empty table.
bool InTable(const char* const* names, int32_t count, std::string_view name) {
  if (!names || count <= 0) return false;
  const char* const* end = names + count;
  const char* const* at = std::lower_bound(
      names, end, name, [](const char* row, std::string_view key) { return NameCompareNoCase(row, key) < 0; });
  // A name that sorts after the last row gives the end position, which must not be read.
  return at != end && NameCompareNoCase(*at, name) == 0;
}

bool IsFoldSpace(char c) { return c == ' ' || c == '\t'; }

// Names a line of a caller's block that was left out; the name shows only
// up to its first byte that is not printable.
void NoteRefusedHeaderLine(std::string_view name) noexcept {
  // Without a console the line is left out with no message; the caller's result stays the same.
  MessageConsole* console = GetCoreConsole();
  if (!console) return;
  // A space ends the shown part too. Bytes from 128 up fail one of the two tests whether char is
  // signed (negative) or unsigned (above 126).
  size_t shown = 0;
  while (shown < name.size() && name[shown] > ' ' && name[shown] < 127) ++shown;
  // The OrRaise calls can fail by raising, and this function is noexcept, so they run inside a
  // recovery frame that turns a failure into a status.
  const Status status = RecoveryFrame::Run([&] {
    ConsoleEntry entry;
    entry.source = CONSOLE_SOURCE_INTERNAL;
    entry.severity = CONSOLE_SEVERITY_ERROR;
    entry.context.SetFrom8OrRaise("Header block");
    entry.message.SetFrom8OrRaise("A header line that cannot stand on one line was left out: ");
    entry.message.Append8OrRaise(name.data(), static_cast<int>(shown));
    (void)console->AddMessage(entry);
  });
  // A failed note is only recorded. It must not make the header block itself fail.
  if (status.IsError()) RecordErrorCondition(status).Ignore();
}

// Takes an unsigned char so that bytes from 128 up compare as large numbers and are refused. The
// colon is refused because it ends the name on the line.
bool IsHeaderNameByte(unsigned char c) { return c > 32 && c < 127 && c != ':'; }

// A line break inside a value only as a fold; no control byte but TAB.
bool IsSafeValue(std::string_view value) {
  // For "a", CR, LF, space, "b" the break starts at 1, next moves over the LF to 3, finds the
  // space there, and the scan goes on at 4. A break at the very end has no blank after it and
  // fails.
  for (size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c == '\r' || c == '\n') {
      size_t next = i + 1;
      if (c == '\r' && next < value.size() && value[next] == '\n') ++next;
      if (next >= value.size() || !IsFoldSpace(value[next])) return false;
      // Stands on the blank after the break; the loop's own step then goes past it.
      i = next;
      continue;
    }
    if ((c < 32 && c != '\t') || c == 127) return false;
  }
  return true;
}

// Stricter than IsSafeValue: even a fold fails here. SetValueText uses it to skip the cutting and
// checking that only a value with breaks or controls needs.
bool IsPlainLine(std::string_view value) {
  for (char c : value) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u < 32 && u != '\t') || u == 127) return false;
  }
  return true;
}

// Measuring and writing both take the separator from here, which keeps their byte counts equal. An
// unknown kind gives an empty text, so the elements stand directly side by side.
std::string_view SeparatorText(int kind) {
  switch (kind) {
    case MIME_SEPARATOR_SPACE:
    case MIME_SEPARATOR_SPACE_ELEMENT:
      return " ";
    case MIME_SEPARATOR_FOLD:
      return "\r\n ";
    case MIME_SEPARATOR_COMMA:
      return ", ";
    case MIME_SEPARATOR_SEMICOLON:
      return "; ";
    case MIME_SEPARATOR_COMMA_FOLD:
      return ",\r\n ";
    case MIME_SEPARATOR_SEMICOLON_FOLD:
      return ";\r\n ";
    default:
      return {};
  }
}

// Most names and values are short: they are copied in words (the last
// word overlapping the one before) rather than through a library call each.
[[gnu::always_inline]] inline char* Put(char* out, std::string_view text) {
  const char* from = text.data();
  const size_t size = text.size();
  if (size > 32) {
    std::memcpy(out, from, size);
  } else if (size >= 8) {
    // For 13 bytes the loop copies 0 to 7 and the last word copies 5 to 12, rewriting three bytes
    // with the same values. For exactly 8 bytes the loop does nothing and the last word does it
    // all.
    for (size_t at = 0; at + 8 < size; at += 8) std::memcpy(out + at, from + at, 8);
    std::memcpy(out + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    // For 6 bytes the two copies cover 0 to 3 and 2 to 5.
    std::memcpy(out, from, 4);
    std::memcpy(out + size - 4, from + size - 4, 4);
  } else {
    // Also the path of an empty view, whose data may be null: nothing is read and memcpy is not
    // called with a null pointer.
    for (size_t at = 0; at < size; ++at) out[at] = from[at];
  }
  // Gives back the position after the text, so calls can be chained. No terminator is written and
  // the room is not checked.
  return out + size;
}

}  // namespace

// A type not named here excludes nothing, so a caller that wants no filtering can pass such a
// value.
bool IsExcludedHeaderName(int exclusion_type, std::string_view name) noexcept {
  switch (exclusion_type) {
    case MIME_EXCLUDE_REQUEST:
      return InTable(REQUEST_EXCLUDED, std::size(REQUEST_EXCLUDED), name);
    case MIME_EXCLUDE_PART:
      return InTable(PART_EXCLUDED, std::size(PART_EXCLUDED), name);
    case MIME_EXCLUDE_BCC:
      return InTable(BCC_EXCLUDED, std::size(BCC_EXCLUDED), name);
    default:
      return false;
  }
}

// Stores short text in the object and longer text on the heap, with a terminator in both cases.
// Setting an empty text still makes the value set, which differs from cleared: a parameter then
// writes "name=" and not just "name". Short text must not point into this object's own bytes,
// because Clear wipes them before the copy is made.
Status HeaderBytes::Set(std::string_view text) noexcept {
  if (text.size() < LOCAL_ROOM) {
    Clear();
    if (!text.empty()) std::memcpy(local_, text.data(), text.size());
    local_[text.size()] = 0;
    size_ = text.size();
    set_ = true;
    return STATUS_OK;
  }
  // The copy is finished before Adopt clears the old text, so running out of memory leaves the old
  // value in place.
  Own<char[]> copy = MakeOwnArray<char>(text.size() + 1);
  if (!copy) return STATUS_NO_MEMORY;
  std::memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = 0;
  Adopt(std::move(copy), text.size());
  return STATUS_OK;
}

// Takes over the buffer without copying. It must hold size + 1 bytes, since Clear later wipes the
// terminator along with the text.
void HeaderBytes::Adopt(Own<char[]> data, size_t size) noexcept {
  Clear();
  data_ = std::move(data);
  size_ = size;
  set_ = data_ != nullptr;
}

// Overwrites the bytes, terminator included, before the storage is freed or used again, so that
// old header values do not stay in memory. A non-null data_ tells that the text is on the heap;
// otherwise set_ tells that the local room is in use.
void HeaderBytes::Clear() noexcept {
  if (data_) {
    WipeBytes(data_.get(), size_ + 1);
    data_.reset();
  } else if (set_) {
    WipeBytes(local_, size_ + 1);
  }
  size_ = 0;
  set_ = false;
}

// Deleting an element straight out of its list changes what the list writes, so the list must hear
// of it while the element can still name its owner.
MimeValueElement::~MimeValueElement() { TellOwner(); }

// Holds is asked as well because owner_ may name a list that the element is no longer in; that
// list's length has not changed through this element.
void MimeValueElement::TellOwner() const noexcept {
  if (owner_ && owner_->Holds(*this)) owner_->MarkStale();
}

// Keeps the length ready, so measuring a list needs no look at the texts. "charset" with "utf-8"
// counts 7 + 1 + 5 = 13, a name with an unset value 7, and a name with a set but empty value 8 for
// its "=". Each change to name_ or value_ has to end here, or the length no longer matches
// WriteParam.
void MimeHeaderParam::Changed() noexcept {
  length_ = name_.Size() == 0 ? value_.Size() : name_.Size() + (value_.IsSet() ? 1 + value_.Size() : 0);
  TellOwner();
}

// Goes through the same cases that Changed counted; the two must be edited together.
char* MimeHeaderParam::WriteParam(char* out) const noexcept {
  if (name_.Size() == 0) return Put(out, value_.View());
  out = Put(out, name_.View());
  if (!value_.IsSet()) return out;
  *out++ = '=';
  return Put(out, value_.View());
}

// Keeps the name up to its first blank or line break, so "a b" becomes "a", and a leading blank
// gives an empty name, after which the value is written alone. The refused characters would
// otherwise be read as the start of a value or of another parameter. A refused name leaves the old
// one standing.
Status MimeHeaderParam::SetName(std::string_view name) noexcept {
  const size_t cut = name.find_first_of("\t\r\n ");
  if (cut != std::string_view::npos) name = name.substr(0, cut);
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || c == '=' || c == ';' || c == ',') return STATUS_NOT_ALLOWED;
  }
  const Status status = name_.Set(name);
  Changed();
  return status;
}

// Changed runs after a failure too, so the cached length is taken from whatever value_ holds by
// then.
Status MimeHeaderParam::SetValue(std::string_view value, bool quote) noexcept {
  const Status status = SetValueText(value, quote);
  Changed();
  return status;
}

Status MimeHeaderParam::SetValueText(std::string_view value, bool quote) noexcept {
  // Without line breaks or controls there is nothing to cut or check.
  if (!quote && IsPlainLine(value)) return value_.Set(value);
  // An empty line would end the whole header block, so the value is cut at the first one. CR LF CR
  // LF is found by the first search, since it contains LF CR LF; the second search runs only when
  // the first finds nothing.
  size_t cut = value.find("\n\r\n");
  if (cut == std::string_view::npos) cut = value.find("\n\n");
  if (cut != std::string_view::npos) value = value.substr(0, cut);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.remove_suffix(1);
  // Removes leading breaks but keeps a fold. CR LF space "x" loses its CR, because the byte after
  // it is an LF and not a blank; the LF then stays, because a blank follows it.
  while (!value.empty() && (value.front() == '\r' || value.front() == '\n') &&
         !(value.size() > 1 && IsFoldSpace(value[1]))) {
    value.remove_prefix(1);
  }
  // Checked after the cuts, so only what would really be written is judged: any break still inside
  // must be a fold.
  if (!IsSafeValue(value)) return STATUS_NOT_ALLOWED;
  if (!quote) return value_.Set(value);

  // Takes off one outer quote at each end, so a value that comes already quoted is not quoted
  // twice. Quotes and backslashes further in are escaped below.
  if (!value.empty() && value.front() == '"') value.remove_prefix(1);
  if (!value.empty() && value.back() == '"') value.remove_suffix(1);
  const size_t escapes = static_cast<size_t>(std::count_if(value.begin(), value.end(), [](char c) {
    return c == '"' || c == '\\';
  }));
  // The bytes to be written, without the terminator. For a"b that is 3 bytes, 1 escape and 2 outer
  // quotes: 6.
  const size_t size = value.size() + escapes + 2;
  Own<char[]> quoted = MakeOwnArray<char>(size + 1);
  if (!quoted) return STATUS_NO_MEMORY;
  char* out = quoted.get();
  *out++ = '"';
  for (char c : value) {
    if (c == '"' || c == '\\') *out++ = '\\';
    *out++ = c;
  }
  *out++ = '"';
  *out = 0;
  value_.Adopt(std::move(quoted), size);
  return STATUS_OK;
}

// The name is set first and stays set when the value is then refused.
Status MimeHeaderParam::SetNameAndValue(std::string_view name, std::string_view value, bool quote) noexcept {
  RETURN_IF_ERROR(SetName(name));
  return SetValue(value, quote);
}

HeaderValueList::~HeaderValueList() { elements_.DeleteAll(); }

// Takes ownership of the element; a null one is ignored. The old owner can be told only before
// owner_ is overwritten, and this list is marked after the element is linked.
void HeaderValueList::Append(Own<MimeValueElement> element) noexcept {
  if (!element) return;
  // Leaving a list it was in tells that list first.
  element->TellOwner();
  element->owner_ = this;
  element.release()->AppendTo(&elements_);
  MarkStale();
}

// Passes the news up both ways: to an outer list when this list is itself an element, and to the
// field when the list belongs to one. It does so even when this list was stale already.
void HeaderValueList::MarkStale() noexcept {
  stale_ = true;
  TellOwner();
  if (field_) field_->Changed();
}

size_t HeaderValueList::SeparatorLength() const noexcept { return SeparatorText(separator_).size(); }

char* HeaderValueList::WriteSeparator(char* out) const noexcept { return Put(out, SeparatorText(separator_)); }

// An element is empty exactly when it has no length and writes nothing; a
// separator follows every written element that has a next one.
void HeaderValueList::Measure() const noexcept {
  size_t length = 0;
  const size_t separator = SeparatorLength();
  for (auto* item = First(); item; item = static_cast<MimeValueElement*>(item->Next())) {
    const size_t item_length = item->GetLength();
    if (item_length == 0) continue;
    length += item_length;
    // Elements of length 3, 0 and 4 with "; " between them give 3 + 2 + 4 = 9: the empty one adds
    // neither bytes nor a separator.
    if (item->Next()) length += separator;
  }
  length_ = length;
  stale_ = false;
}

// Must skip and separate by the same tests as Measure, as the room was allocated from that sum.
char* HeaderValueList::WriteList(char* out) const noexcept {
  for (const MimeValueElement* item = First(); item;) {
    const auto* next = static_cast<const MimeValueElement*>(item->Next());
    if (item->GetLength() != 0) {
      out = item->Write(out);
      if (next) out = Put(out, SeparatorText(separator_));
    }
    item = next;
  }
  return out;
}

// A header line adds 4 bytes, for ": " and CR LF; the element kinds add 1, for the space before
// the attributes. "To" with a 5-byte value is 2 + 4 + 5 = 11. A field whose values come to nothing
// counts as 0 and vanishes, except for MIME_FIELD_ELEMENT, which still writes its name.
size_t MimeHeaderField::GetLength() const noexcept {
  if (!enabled_) return 0;
  const bool element = kind_ == MIME_FIELD_ELEMENT || kind_ == MIME_FIELD_ELEMENT_LINE;
  const size_t values = values_.GetListLength();
  if (values == 0) return kind_ == MIME_FIELD_ELEMENT ? name_.Size() : 0;
  return name_.Size() + (element ? 1 : 4) + values;
}

// Takes the same branches as GetLength. Neither the values nor the enabled flag may change between
// measuring and writing.
char* MimeHeaderField::Write(char* out) const noexcept {
  if (!enabled_) return out;
  const bool element = kind_ == MIME_FIELD_ELEMENT || kind_ == MIME_FIELD_ELEMENT_LINE;
  if (values_.GetListLength() == 0) return kind_ == MIME_FIELD_ELEMENT ? Put(out, name_.View()) : out;
  out = Put(out, name_.View());
  if (element) {
    *out++ = ' ';
    return values_.WriteList(out);
  }
  *out++ = ':';
  *out++ = ' ';
  out = values_.WriteList(out);
  *out++ = '\r';
  *out++ = '\n';
  return out;
}

// Marks the set only while the field really hangs in that set's list, since set_ alone can name a
// set the field is not linked into.
void MimeHeaderField::Changed() const noexcept {
  if (set_ && List() == &set_->fields_) set_->stale_ = true;
}

// The whole name is checked before anything is stored, so a refused name leaves the old one in
// place.
Status MimeHeaderField::SetName(std::string_view name) noexcept {
  if (name.empty()) return STATUS_NOT_ALLOWED;
  for (char c : name) {
    if (!IsHeaderNameByte(static_cast<unsigned char>(c))) return STATUS_NOT_ALLOWED;
  }
  const Status status = name_.Set(name);
  Changed();
  return status;
}

// A plain value is a parameter without a name. It is added to the values already there and does
// not replace them.
Status MimeHeaderField::AddValue(std::string_view value) noexcept { return AddParameter({}, value, false); }

// The first parameter is built in room inside the field, which saves an allocation for the usual
// field with one value. The flag is not cleared here, so the room serves once at most. Since the
// parameter lives in the field's own memory, it must not outlive the field.
Own<MimeHeaderParam> MimeHeaderField::NewParam() noexcept {
  if (inline_used_) return MakeOwn<MimeHeaderParam>();
  inline_used_ = true;
  return Own<MimeHeaderParam>(new (inline_room_) InlineParam());
}

// The parameter is complete before it is appended. When the name or value is refused it is
// destroyed here and the list stays as it was.
Status MimeHeaderField::AddParameter(std::string_view name, std::string_view value, bool quote) noexcept {
  Own<MimeHeaderParam> param = NewParam();
  if (!param) return STATUS_NO_MEMORY;
  if (!name.empty()) RETURN_IF_ERROR(param->SetName(name));
  RETURN_IF_ERROR(param->SetValue(value, quote));
  values_.Append(std::move(param));
  return STATUS_OK;
}

// A refused name returns before the values are touched. Once they are deleted, a refused value
// leaves the field with none.
Status MimeHeaderField::SetNameAndValue(std::string_view name, std::string_view value) noexcept {
  RETURN_IF_ERROR(SetName(name));
  values_.DeleteAll();
  return value.empty() ? STATUS_OK : AddValue(value);
}

MimeHeaderSet::~MimeHeaderSet() { fields_.DeleteAll(); }

// The sum may be kept only when each field reports its changes to the set. One untracked field
// leaves stale_ on, and the set is then measured anew at each call.
size_t MimeHeaderSet::GetLength() const noexcept {
  if (!stale_) return length_;
  size_t length = 0;
  bool tracked = true;
  for (MimeHeaderField* field = First(); field; field = field->NextField()) {
    length += field->GetLength();
    tracked &= field->tracked_;
  }
  length_ = length;
  stale_ = !tracked;
  return length;
}

char* MimeHeaderSet::Write(char* out) const noexcept {
  for (MimeHeaderField* field = First(); field; field = field->NextField()) out = field->Write(out);
  return out;
}

// Compares the sizes first, which spares most of the name comparisons. With last set the walk goes
// on to the end, so the final match wins; otherwise it stops at the first.
MimeHeaderField* MimeHeaderSet::FindField(std::string_view name, bool last) const noexcept {
  if (name.empty()) return nullptr;
  MimeHeaderField* found = nullptr;
  for (MimeHeaderField* field = First(); field; field = field->NextField()) {
    if (field->Name().size() != name.size() || NameCompareNoCase(field->Name(), name) != 0) continue;
    found = field;
    if (!last) break;
  }
  return found;
}

// Moves a field to its place in this set, from another list or from this one. Positions 1 and 2
// put it before the first field named by the anchor, or in front when there is none; 3 and 4 put
// it after the last such field, or at the end. Any other position but the front also means the
// end.
void MimeHeaderSet::PlaceField(MimeHeaderField* field, int position, std::string_view anchor) noexcept {
  if (!field) return;
  // Has to come before Unlink: Changed marks a set only while the field is in its list, so a later
  // call would leave the old set with a wrong cached length.
  field->Changed();
  // Unlinked before the anchor is searched for, so a field being moved cannot be found as its own
  // anchor.
  field->Unlink();
  Link(field);
  if (position == MIME_PLACE_FRONT) {
    field->PrependTo(&fields_);
  } else if (position == 1 || position == 2) {
    MimeHeaderField* before = FindField(anchor, false);
    if (before) {
      field->InsertBefore(before);
    } else {
      field->PrependTo(&fields_);
    }
  } else if (position == 3 || position == 4) {
    MimeHeaderField* after = FindField(anchor, true);
    if (after) {
      field->InsertAfter(after);
    } else {
      field->AppendTo(&fields_);
    }
  } else {
    field->AppendTo(&fields_);
  }
}

// Gives null both for a refused name and for lack of memory; MakeField tells the two apart.
MimeHeaderField* MimeHeaderSet::AddField(std::string_view name, int position, int separator_kind,
                                         std::string_view anchor) noexcept {
  MimeHeaderField* added = nullptr;
  return MakeField(name, position, separator_kind, anchor, &added).IsOk() ? added : nullptr;
}

Status MimeHeaderSet::MakeField(std::string_view name, int position, int separator_kind, std::string_view anchor,
                                MimeHeaderField** out) noexcept {
  Own<MimeHeaderField> field = MakeOwn<MimeHeaderField>(separator_kind);
  if (!field) return STATUS_NO_MEMORY;
  // Lets the set cache its total length, because a field made here reports its later changes.
  field->SetLengthTracked();
  RETURN_IF_ERROR(field->SetName(name));
  *out = field.release();
  PlaceField(*out, position, anchor);
  return STATUS_OK;
}

// Removes one field only, the first or the last of that name. The set is marked by hand because
// the field is unlinked by then; the field is deleted when the owner goes out of scope.
bool MimeHeaderSet::RemoveField(std::string_view name, bool last) noexcept {
  MimeHeaderField* field = FindField(name, last);
  if (!field) return false;
  field->Unlink();
  stale_ = true;
  Own<MimeHeaderField> gone(field);
  return true;
}

// Uses the last field of that name or makes one at the end. A field made here stays even when the
// caller's value is then refused; as a header line without values it writes nothing.
Status MimeHeaderSet::FieldForValues(std::string_view name, MimeHeaderField** out) noexcept {
  *out = FindField(name, true);
  return *out ? STATUS_OK : MakeField(name, MIME_PLACE_END, MIME_SEPARATOR_SEMICOLON, {}, out);
}

// Adds to the field and keeps its earlier values: on a name not in the set yet, "a" and then "b"
// give "a; b". ReplaceValue is the call that drops the old ones.
Status MimeHeaderSet::SetValue(std::string_view name, std::string_view value) noexcept {
  MimeHeaderField* field = nullptr;
  RETURN_IF_ERROR(FieldForValues(name, &field));
  return value.empty() ? STATUS_OK : field->AddValue(value);
}

Status MimeHeaderSet::ReplaceValue(std::string_view name, std::string_view value) noexcept {
  MimeHeaderField* field = nullptr;
  RETURN_IF_ERROR(FieldForValues(name, &field));
  // The old values go before the new one is checked, so a refused value leaves the field empty.
  field->Values().DeleteAll();
  return value.empty() ? STATUS_OK : field->AddValue(value);
}

Status MimeHeaderSet::SetParameter(std::string_view name, std::string_view parameter, std::string_view value,
                                   bool quote) noexcept {
  MimeHeaderField* field = nullptr;
  RETURN_IF_ERROR(FieldForValues(name, &field));
  // With both texts empty the call only makes sure that the field exists.
  if (parameter.empty() && value.empty()) return STATUS_OK;
  return field->AddParameter(parameter, value, quote);
}

Status MimeHeaderSet::ReplaceParameter(std::string_view name, std::string_view parameter, std::string_view value,
                                       bool quote) noexcept {
  MimeHeaderField* field = nullptr;
  RETURN_IF_ERROR(FieldForValues(name, &field));
  field->Values().DeleteAll();
  if (parameter.empty() && value.empty()) return STATUS_OK;
  return field->AddParameter(parameter, value, quote);
}

// The element is moved from only after the field was found or made, so on an error the caller
// still owns it.
Status MimeHeaderSet::AddValueElement(std::string_view name, Own<MimeValueElement>&& element) noexcept {
  if (!element) return STATUS_MISSING;
  MimeHeaderField* field = nullptr;
  RETURN_IF_ERROR(FieldForValues(name, &field));
  field->AddElement(std::move(element));
  return STATUS_OK;
}

// Touches only the last field of that name, the same one FieldForValues would pick, and leaves the
// field itself in the set.
void MimeHeaderSet::ClearValues(std::string_view name) noexcept {
  if (MimeHeaderField* field = FindField(name, true)) field->Values().DeleteAll();
}

Status MimeHeaderSet::SetSeparator(std::string_view name, int kind) noexcept {
  MimeHeaderField* field = nullptr;
  RETURN_IF_ERROR(FieldForValues(name, &field));
  field->SetSeparator(kind);
  return STATUS_OK;
}

void MimeHeaderSet::SetSeparatorAll(int kind) noexcept {
  for (MimeHeaderField* field = First(); field; field = field->NextField()) field->SetSeparator(kind);
}

// Switches each field of that name. A missing one is made, so that disabling a name also holds for
// values added to that field later.
Status MimeHeaderSet::SetEnabled(std::string_view name, bool enabled) noexcept {
  bool found = false;
  for (MimeHeaderField* field = First(); field; field = field->NextField()) {
    if (NameCompareNoCase(field->Name(), name) != 0) continue;
    field->SetEnabled(enabled);
    found = true;
  }
  if (found) return STATUS_OK;
  MimeHeaderField* field = nullptr;
  RETURN_IF_ERROR(MakeField(name, MIME_PLACE_END, MIME_SEPARATOR_SEMICOLON, {}, &field));
  field->SetEnabled(enabled);
  return STATUS_OK;
}

// The table ends with a null pointer, and a null table means no names. Fields already present keep
// their values and separator.
Status MimeHeaderSet::EnsureFields(const char* const* names, int separator_kind) noexcept {
  for (; names && *names; ++names) {
    if (FindField(*names)) continue;
    MimeHeaderField* field = nullptr;
    RETURN_IF_ERROR(MakeField(*names, MIME_PLACE_END, separator_kind, {}, &field));
  }
  return STATUS_OK;
}

namespace {

bool IsLineSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Counts CR and LF as blanks, so the CR left in front of a line's LF goes too. A line of blanks
// gives an empty view that still points into the text.
std::string_view TrimmedLine(const char* start, const char* end) {
  while (start < end && IsLineSpace(*start)) ++start;
  while (end > start && IsLineSpace(end[-1])) --end;
  return std::string_view(start, static_cast<size_t>(end - start));
}

// Blocks up to this size are read in a buffer on the stack.
constexpr size_t STACK_BLOCK = 2048;

}  // namespace

// An excluded line and a refused line both return OK, so one bad line does not lose the rest of
// the block. Other failures, such as lack of memory, are passed on and end the reading.
Status MimeHeaderSet::TakeHeaderLine(std::string_view name, std::string_view value, int exclusion_type,
                                     MimeNameTable extra) noexcept {
  if (IsExcludedHeaderName(exclusion_type, name) || InTable(extra.names, extra.count, name)) return STATUS_OK;
  // A name or value that could not stand on its own line is left out.
  const Status set = SetValue(name, value);
  if (set == STATUS_NOT_ALLOWED) {
    NoteRefusedHeaderLine(name);
    return STATUS_OK;
  }
  return set;
}

// The lines as the URL layer's header list reads them: the block ends at
// its first empty line; a line starting with a blank continues the value
// before it (joined by one space); a line without ":" or with an empty
// name is dropped with its continuations; names and values are trimmed.
Status MimeHeaderSet::TakeHeaderLines(const char* bytes, size_t length, int exclusion_type,
                                      MimeNameTable extra) noexcept {
  // A first pass finds where the lines end. In "A: 1" CR LF CR LF the first line takes block to 6;
  // the next line is a lone CR before its LF, so the block stays 6 bytes long.
  size_t block = 0;
  while (block < length) {
    const char* line_end = static_cast<const char*>(std::memchr(bytes + block, '\n', length - block));
    const size_t line_length = line_end ? static_cast<size_t>(line_end - (bytes + block)) : length - block;
    if (line_length == 0 || (line_length == 1 && bytes[block] == '\r')) break;
    block += line_length + (line_end ? 1 : 0);
  }
  if (block > NV_MAX_HEADER_BLOCK) {
    // The list names the refusal on the console.
    NameValueList lines;
    return lines.Parse(std::string_view(bytes, length), NV_PARSE_HEADER_BLOCK);
  }
  // Values are packed towards the front of a copy, so a folded value grows
  // over the continuation line it came from.
  char stack_copy[STACK_BLOCK];
  Own<char[]> heap_copy;
  char* text = stack_copy;
  if (block > STACK_BLOCK) {
    heap_copy = MakeOwnArray<char>(block);
    if (!heap_copy) return STATUS_NO_MEMORY;
    text = heap_copy.get();
  }
  if (block) std::memcpy(text, bytes, block);
  Status status = STATUS_OK;
  char* write = text;
  char* p = text;
  char* const end = text + block;
  // A header is held back until the next line shows that it is not continued; pending says that
  // name and value hold such a header.
  bool pending = false;
  std::string_view name;
  std::string_view value;
  while (p < end && status.IsOk()) {
    char* line = p;
    char* line_end = static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!line_end) line_end = end;
    p = line_end < end ? line_end + 1 : end;
    if (IsBlank(*line)) {
      // The line before was dropped or there was none, so its continuation is dropped as well.
      if (!pending) continue;
      const std::string_view more = TrimmedLine(line, line_end);
      if (more.empty()) continue;
      // The value ends at the write position: nothing was written since.
      char* value_start = const_cast<char*>(value.data());
      // The joining space takes the place of the line break and blank in front of the
      // continuation, so the write position cannot pass the text still to be read. "x", a break
      // and "  y" become "x y".
      if (!value.empty()) *write++ = ' ';
      std::memmove(write, more.data(), more.size());
      write += more.size();
      value = std::string_view(value_start, static_cast<size_t>(write - value_start));
      continue;
    }
    // Must run before this line is packed, because packing overwrites the bytes that name and
    // value point to.
    if (pending) status = TakeHeaderLine(name, value, exclusion_type, extra);
    pending = false;
    char* colon = static_cast<char*>(std::memchr(line, ':', static_cast<size_t>(line_end - line)));
    if (!colon) continue;
    const std::string_view line_name = TrimmedLine(line, colon);
    const std::string_view line_value = TrimmedLine(colon + 1, line_end);
    if (line_name.empty()) continue;
    // Earlier lines are taken already, so the front of the copy is free.
    write = text;
    // The name is moved before the value. It lies in front of the colon, so its new place cannot
    // reach the value's bytes, and the value then closes up behind it.
    std::memmove(write, line_name.data(), line_name.size());
    name = std::string_view(write, line_name.size());
    write += line_name.size();
    std::memmove(write, line_value.data(), line_value.size());
    value = std::string_view(write, line_value.size());
    write += line_value.size();
    pending = true;
  }
  // The last header has no following line to hand it on.
  if (pending && status.IsOk()) status = TakeHeaderLine(name, value, exclusion_type, extra);
  // The copy held header values, so it is wiped before its stack or heap memory is given back.
  WipeBytes(text, block);
  return status;
}

// Returns how many bytes were used: for a whole block the end of its lines, otherwise the offset
// just after the empty line. In "A: 1" LF LF "B" end is 5 and the result 6, where "B" stands. A
// result of length + 1 means that the empty line has not come yet. A control byte gives 0 with the
// status still OK, so 0 alone does not tell an error.
size_t MimeHeaderSet::ParseHeaderBlock(const char* bytes, size_t length, bool whole_block, int exclusion_type,
                                       MimeNameTable extra, Status* status) noexcept {
  if (status) *status = STATUS_OK;
  // The block ends at its empty line: a LF followed by a LF, or by CR LF
  // (the block then ends at that CR). A line break at the very end of the
  // data ends it only as a whole block: more lines may still come.
  size_t end = length;
  bool ended = false;
  for (size_t i = 0; i < length && !ended; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 32 && c != '\t' && c != '\r' && c != '\n') return 0;
    if (c != '\n' || i + 1 == length) continue;
    if (bytes[i + 1] == '\n') {
      end = i + 1;
      ended = true;
    } else if (bytes[i + 1] == '\r' && i + 2 < length && bytes[i + 2] == '\n') {
      end = i + 2;
      ended = true;
    }
  }
  // No line has been taken so far, so the caller can come back with more data from the same start
  // without adding fields twice.
  if (!ended && !whole_block) return length + 1;

  Status taken = TakeHeaderLines(bytes, end, exclusion_type, extra);
  // Fields taken before the failure stay in the set.
  if (!taken.IsOk()) {
    if (status) *status = taken;
    return 0;
  }
  return end + (whole_block ? 0 : 1);
}

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
constexpr size_t RFC2231_NAME_LIMIT = 8172;
constexpr size_t RFC2231_PLAIN_LIMIT = 60;
constexpr size_t RFC2231_PIECE = 40;

// In a Q word "=" starts an escape, "?" ends a section and "_" stands for a space, so text holding
// them must escape them, as it must spaces, controls and bytes from 127 up.
bool NeedsWordEncoding(unsigned char c) { return c <= 32 || c == '?' || c == '_' || c == '=' || c >= 127; }

// The name goes into the encoded word as it is, so a "?" or a blank in it would break the word
// apart. An empty name is refused.
bool IsCharsetName(std::string_view charset) {
  if (charset.empty()) return false;
  for (char c : charset) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool ok = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || c == '-' ||
                    c == '_' || c == '.' || c == ':' || c == '+';
    if (!ok) return false;
  }
  return true;
}

// The charset a 16-bit text is encoded with.
std::string_view CharsetForText(std::string_view charset) {
  // The callers use the returned name both for converting the text and for labelling it, so the
  // label and the bytes agree.
  if (charset.empty() || NameCompareNoCase(charset, "utf-16") == 0) return "utf-8";
  return charset;
}

// Encodes the 16-bit text; the bytes stay owned by out.
Status EncodeText(std::u16string_view text, std::string_view charset, ByteString* out, Own<char[]>* charset_z) {
  *charset_z = MakeOwnArray<char>(charset.size() + 1);
  if (!*charset_z) return STATUS_NO_MEMORY;
  std::memcpy(charset_z->get(), charset.data(), charset.size());
  // The length is passed on as an int, which a longer text would overflow.
  if (text.size() > static_cast<size_t>(INT32_MAX)) return STATUS_OUT_OF_RANGE;
  return out->SetEncodedByCharset(charset_z->get(), text.data(), static_cast<int>(text.size()));
}

// RFC 2231 classes: 0 plain, 1 special (percent-encoded, or quoted in a
// plain value), 2 never plain. DEL goes with the controls: it may not
// stand in a header line.
int Rfc2231Class(unsigned char c) {
  // Controls return here, NUL among them. The search below would otherwise find NUL as the
  // terminator of its own list.
  if (c < 32 || c >= 127) return 2;
  if (std::strchr(" \"%'()*,/:;<=>?@[\\]", c)) return 1;
  return 0;
}

bool IsAsciiOrUtf8(std::string_view charset) {
  return NameCompareNoCase(charset, "US-ASCII") == 0 || NameCompareNoCase(charset, "UTF-8") == 0;
}

// Pieces are built whole before any goes into the list.
struct Pieces {
  // This list is never written, so its separator does not matter. On an error it is destroyed with
  // its pieces and the caller's list stays untouched.
  HeaderValueList list{0};
  Status Add(std::string_view name, std::string_view value) noexcept {
    Own<MimeHeaderParam> param = MakeOwn<MimeHeaderParam>();
    if (!param) return STATUS_NO_MEMORY;
    RETURN_IF_ERROR(param->SetName(name));
    RETURN_IF_ERROR(param->SetValue(value, false));
    list.Append(std::move(param));
    return STATUS_OK;
  }
};

// "name*N*", "name*N" or "name*" into buffer.
std::string_view PieceName(char* buffer, std::string_view name, int number, bool extended) {
  char* out = buffer;
  // The buffer needs up to 12 bytes beyond the name: two stars and ten digits. "filename" with 12
  // gives "filename*12*" when extended and "filename*12" when not; a negative number gives
  // "filename*". The digits come out last first and are then copied in reverse.
  std::memcpy(out, name.data(), name.size());
  out += name.size();
  *out++ = '*';
  if (number >= 0) {
    char digits[12];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number);
    while (n) *out++ = digits[--n];
    if (extended) *out++ = '*';
  }
  return {buffer, static_cast<size_t>(out - buffer)};
}

}  // namespace

// Stores the bytes as one encoded word, or as a plain value when they are empty or when the type
// leaves the choice open and nothing needs encoding. The quote flag counts only for the plain
// value; an encoded word is written without quotes.
Status MimeHeaderParam::SetEncodedWord(std::string_view name, std::string_view bytes, std::string_view charset,
                                       int type, bool quote) noexcept {
  if (!name.empty()) RETURN_IF_ERROR(SetName(name));
  if (bytes.empty()) return SetValue(bytes, quote);
  const size_t specials = static_cast<size_t>(std::count_if(
      bytes.begin(), bytes.end(), [](char c) { return NeedsWordEncoding(static_cast<unsigned char>(c)); }));
  bool base64 = type == MIME_WORD_B;
  if (type != MIME_WORD_B && type != MIME_WORD_Q) {
    if (specials == 0) return SetValue(bytes, quote);
    // Takes the shorter form, and Q on a tie. With 10 bytes, 2 of them special, base64 needs 16
    // and Q 14, so Q is used; with 6 bytes, all special, it is 8 against 18 and base64 wins.
    base64 = 4 * ((bytes.size() + 2) / 3) < bytes.size() + 2 * specials;
  }
  if (!IsCharsetName(charset)) return STATUS_NOT_ALLOWED;
  // Base64 through the core's encoder. Q is written here: the core's header
  // word form leaves TAB, CR and LF as they are, and a line break must not
  // reach the header.
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  char* encoded = nullptr;
  size_t encoded_length = 0;
  if (base64) {
    const int result = MimeEncodeBuffer(&encoded, &encoded_length, in, bytes.size(), 0, MIME_ENCODING_BASE64_PLAIN);
    if (result == MIME_ENCODE_NO_MEMORY) return STATUS_NO_MEMORY;
    if (result != MIME_ENCODE_OK) return STATUS_ERROR;
  }
  // Frees the encoder's buffer on each return from here on. For a Q word the pointer is null and
  // the deleter is not called.
  const std::unique_ptr<char, void (*)(char*)> base64_text(encoded, [](char* p) { CoreFree(p); });
  const size_t body = base64 ? encoded_length : bytes.size() + 2 * specials;
  // The opening "=?", the charset, "?B?" or "?Q?", the body and the closing "?=". With "utf-8" and
  // a body of 8 that is 2 + 5 + 3 + 8 + 2 = 20.
  const size_t size = 2 + charset.size() + 3 + body + 2;
  Own<char[]> word = MakeOwnArray<char>(size + 1);
  if (!word) return STATUS_NO_MEMORY;
  char* out = Put(word.get(), "=?");
  out = Put(out, charset);
  out = Put(out, base64 ? "?B?" : "?Q?");
  if (base64) {
    out = Put(out, std::string_view(encoded, encoded_length));
  } else {
    for (size_t i = 0; i < bytes.size(); ++i) {
      // The bytes C3 A9 become "=C3=A9". Each escape adds two bytes, which the size above counted
      // as 2 * specials.
      if (NeedsWordEncoding(in[i])) {
        *out++ = '=';
        *out++ = HEX_DIGITS[in[i] >> 4];
        *out++ = HEX_DIGITS[in[i] & 15];
      } else {
        *out++ = static_cast<char>(in[i]);
      }
    }
  }
  out = Put(out, "?=");
  *out = 0;
  value_.Adopt(std::move(word), size);
  // The word went into value_ directly, past SetValue, so the length has to be renewed here.
  Changed();
  return STATUS_OK;
}

Status MimeHeaderParam::SetEncodedWordFromText(std::string_view name, std::u16string_view text,
                                               std::string_view charset, int type, bool quote) noexcept {
  const std::string_view used = CharsetForText(charset);
  ByteString bytes;
  Own<char[]> charset_z;
  RETURN_IF_ERROR(EncodeText(text, used, &bytes, &charset_z));
  return SetEncodedWord(name, std::string_view(bytes.CStr(), static_cast<size_t>(bytes.Length())), used, type,
                        quote);
}

// Adds a parameter in one of three forms: plain, quoted, or extended with a charset and percent
// escapes. Long values are cut into numbered pieces. The pieces reach the caller's list only at
// the end, when all of them were made.
Status EncodeRfc2231Parameter(HeaderValueList* list, std::string_view name, std::string_view bytes,
                              std::string_view charset) noexcept {
  if (!list) return STATUS_MISSING;
  if (name.size() > RFC2231_NAME_LIMIT || charset.size() > RFC2231_NAME_LIMIT) return STATUS_OUT_OF_RANGE;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  bool special = false;
  bool never_plain = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int kind = Rfc2231Class(in[i]);
    if (kind == 2) never_plain = true;
    if (kind == 1) special = true;
  }
  const bool ascii = IsAsciiOrUtf8(charset);
  const bool plain = !special && !never_plain && (charset.empty() || ascii) && bytes.size() <= RFC2231_PLAIN_LIMIT;
  // Quoting is enough only when the value has specials, no controls or non-ASCII bytes, and a
  // charset of US-ASCII or UTF-8. In UTF-8 "a.txt" stays plain, "my file.txt" is quoted for its
  // space, and a name with an accented letter is extended. More than 60 ordinary characters
  // without a special are extended too, so that they can be split.
  const bool extended = !plain && (never_plain || !special || !ascii);

  Pieces pieces;
  Own<char[]> name_buffer = MakeOwnArray<char>(name.size() + 16);
  // A piece: at most the charset, "''", 39 characters and one escape.
  Own<char[]> text = MakeOwnArray<char>(charset.size() + RFC2231_PIECE + 8);
  if (!name_buffer || !text) return STATUS_NO_MEMORY;
  if (plain) {
    RETURN_IF_ERROR(pieces.Add(name, bytes));
  } else if (extended) {
    size_t i = 0;
    int number = 0;
    do {
      char* out = text.get();
      // Only the first piece names the charset, and that counts towards its length: "UTF-8''"
      // takes 7 of the 40 characters and leaves room for 11 escapes.
      if (number == 0) {
        out = Put(out, charset);
        out = Put(out, "''");
      }
      while (i < bytes.size() && static_cast<size_t>(out - text.get()) < RFC2231_PIECE) {
        if (Rfc2231Class(in[i]) != 0) {
          *out++ = '%';
          *out++ = HEX_DIGITS[in[i] >> 4];
          *out++ = HEX_DIGITS[in[i] & 15];
        } else {
          *out++ = static_cast<char>(in[i]);
        }
        ++i;
      }
      // Known only after the piece is filled. A value that fits into one piece is named "name*",
      // without a number.
      const bool only = number == 0 && i == bytes.size();
      RETURN_IF_ERROR(pieces.Add(PieceName(name_buffer.get(), name, only ? -1 : number, true),
                                 std::string_view(text.get(), static_cast<size_t>(out - text.get()))));
      ++number;
    } while (i < bytes.size());
  } else {
    // Quoted pieces of 40 bytes, the rest whole once fewer than 60 are left.
    Own<char[]> quoted = MakeOwnArray<char>(2 * bytes.size() + 3);
    if (!quoted) return STATUS_NO_MEMORY;
    size_t i = 0;
    // -1 stands for a single piece under the bare name.
    int number = bytes.size() <= RFC2231_PLAIN_LIMIT ? -1 : 0;
    while (i < bytes.size()) {
      const size_t left = bytes.size() - i;
      // 100 bytes are cut into 40, 40 and 20, as 60 left is not yet fewer than 60; 95 bytes are
      // cut into 40 and 55.
      const size_t take = left < RFC2231_PLAIN_LIMIT || number < 0 ? left : RFC2231_PIECE;
      char* out = quoted.get();
      *out++ = '"';
      for (size_t k = i; k < i + take; ++k) {
        if (bytes[k] == '"' || bytes[k] == '\\') *out++ = '\\';
        *out++ = bytes[k];
      }
      *out++ = '"';
      const std::string_view piece_name =
          number < 0 ? name : PieceName(name_buffer.get(), name, number, false);
      RETURN_IF_ERROR(pieces.Add(piece_name, std::string_view(quoted.get(), static_cast<size_t>(out - quoted.get()))));
      i += take;
      if (number >= 0) ++number;
    }
  }
  while (MimeValueElement* piece = pieces.list.First()) list->Append(Own<MimeValueElement>(piece));
  return STATUS_OK;
}

Status EncodeRfc2231ParameterFromText(HeaderValueList* list, std::string_view name, std::u16string_view text,
                                      std::string_view charset) noexcept {
  const std::string_view used = CharsetForText(charset);
  ByteString bytes;
  Own<char[]> charset_z;
  RETURN_IF_ERROR(EncodeText(text, used, &bytes, &charset_z));
  return EncodeRfc2231Parameter(list, name, std::string_view(bytes.CStr(), static_cast<size_t>(bytes.Length())),
                                used);
}

Status MimeHeaderSet::SetEncodedWordParameter(std::string_view name, std::string_view parameter,
                                              std::u16string_view text, std::string_view charset, int type,
                                              bool quote) noexcept {
  Own<MimeHeaderParam> param = MakeOwn<MimeHeaderParam>();
  if (!param) return STATUS_NO_MEMORY;
  // Encoded before the field is looked up and emptied, so a failure here changes nothing in the
  // set.
  RETURN_IF_ERROR(param->SetEncodedWordFromText(parameter, text, charset, type, quote));
  MimeHeaderField* field = nullptr;
  RETURN_IF_ERROR(FieldForValues(name, &field));
  field->Values().DeleteAll();
  field->AddElement(std::move(param));
  return STATUS_OK;
}

Status MimeHeaderSet::AddRfc2231Parameter(std::string_view name, std::string_view parameter,
                                          std::u16string_view text, std::string_view charset) noexcept {
  Own<HeaderValueList> pieces = MakeOwn<HeaderValueList>(MIME_SEPARATOR_SEMICOLON_FOLD);
  if (!pieces) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(EncodeRfc2231ParameterFromText(pieces.get(), parameter, text, charset));
  MimeHeaderField* field = nullptr;
  RETURN_IF_ERROR(FieldForValues(name, &field));
  // The pieces go in as one element, a list of its own, so they are folded onto separate lines
  // whatever separator the field uses. The field's other values stay.
  field->AddElement(std::move(pieces));
  return STATUS_OK;
}

// Moves the fields of the other set into this one and leaves that set empty. Positions 2 and 3
// first bring fields next to those of the same name here: with A1 B here and A2 A3 there, 3 gives
// A1 A2 A3 B and 2 gives A2 A3 A1 B. What is left goes in as one run at the anchor.
void MimeHeaderSet::MergeFrom(MimeHeaderSet* other, int position, std::string_view anchor) noexcept {
  if (!other || other == this || other->fields_.IsEmpty()) return;
  // Both sets are marked by hand. The loop below points set_ at this set while the fields still
  // hang in the other list, so Changed would mark neither.
  stale_ = true;
  other->stale_ = true;
  for (MimeHeaderField* field = other->First(); field; field = field->NextField()) field->set_ = this;
  if (position == 2 || position == 3) {
    const bool after = position == 3;
    MimeHeaderField* kept = nullptr;  // the last field of the other set left where it is
    MimeHeaderField* field = other->First();
    while (field) {
      MimeHeaderField* here = FindField(field->Name(), after);
      if (!here) {
        kept = field;
        field = field->NextField();
        continue;
      }
      const std::string_view name = field->Name();  // the field's own bytes: it moves, it is not freed
      MimeHeaderField* at = here;
      // Takes along the later fields of the same name too. The fields passed over earlier cannot
      // have this name, as a name found here is never passed over.
      for (MimeHeaderField* g = field; g;) {
        MimeHeaderField* next = g->NextField();
        if (NameCompareNoCase(g->Name(), name) == 0) {
          g->Unlink();
          if (after) {
            g->InsertAfter(at);
            // Moving on behind the field just placed keeps their order. Inserting before a fixed
            // field, as below, keeps it without this step.
            at = g;
          } else {
            g->InsertBefore(here);
          }
        }
        g = next;
      }
      // The current field has left the list, so the walk goes on from the last one that stayed, or
      // from the front when none did.
      field = kept ? kept->NextField() : other->First();
    }
    position = after ? MIME_PLACE_AFTER_ANCHOR : MIME_PLACE_BEFORE_ANCHOR;
  }
  MimeHeaderField* first = other->First();
  if (!first) return;
  PlaceField(first, position, anchor);
  MimeHeaderField* at = first;
  while (MimeHeaderField* field = other->First()) {
    field->Unlink();
    field->InsertAfter(at);
    at = field;
  }
}

// The extra 5 bytes are "<" and "/>" with CR LF; the extra 2 are "<" and ">", with 2 more for the
// line break of MIME_FIELD_ELEMENT_LINE. An empty "Body" without attributes is 4 + 5 = 9.
size_t XmlElementHeader::GetLength() const noexcept {
  // The field as kind 1 writes the name even without attributes.
  size_t length = MimeHeaderField::GetLength();
  if (!IsEnabled()) return 0;
  if (Kind() != MIME_FIELD_ELEMENT && Values().IsEmpty()) length = Name().size();
  return length + (empty_ ? 5 : 2) + (!empty_ && Kind() == MIME_FIELD_ELEMENT_LINE ? 2 : 0);
}

char* XmlElementHeader::Write(char* out) const noexcept {
  if (!IsEnabled()) return out;
  *out++ = '<';
  // The base class writes nothing for such a field, so the name is put here; GetLength makes the
  // same exception.
  if (Kind() != MIME_FIELD_ELEMENT && Values().IsEmpty()) {
    out = Put(out, Name());
  } else {
    out = MimeHeaderField::Write(out);
  }
  if (empty_) return Put(out, "/>\r\n");
  *out++ = '>';
  return Kind() == MIME_FIELD_ELEMENT_LINE ? Put(out, "\r\n") : out;
}

// "</" and ">" with CR LF make the 5 bytes. An empty or disabled element has no end tag, because
// its start tag was closed in itself or not written.
size_t XmlElementHeader::EndTagLength() const noexcept {
  return !IsEnabled() || empty_ ? 0 : Name().size() + 5;
}

// The enabled and empty states must be the same as when the start tag was written, or the tags do
// not pair up.
char* XmlElementHeader::WriteEndTag(char* out) const noexcept {
  if (!IsEnabled() || empty_) return out;
  out = Put(out, "</");
  out = Put(out, Name());
  return Put(out, ">\r\n");
}
