/*
 * Builds and edits an owned, terminated UTF-16 buffer. Set, Append and Insert come down to a
 * splice: Replace or ReplaceNarrow counts the source, MakeRoom opens a gap of that size, and the
 * text is copied or decoded into it. SetConcat and SetDecoded instead build a second string and
 * move it in at the end, so a failure on the way leaves the old text alone. The methods share
 * data_, capacity_ and length_; a length_ of -1 means unmeasured, so code here asks Length()
 * before relying on it. The OrRaise methods pass the Status of their twin to RaiseIfError.
 */
#include "core/base/strings/uni_string.h"

#include <climits>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>

#include "core/base/memory/core_alloc.h"
#include "core/base/memory/own.h"
#include "core/base/status/raise.h"
#include "core/base/strings/string_growth.h"
#include "core/base/strings/text_converter.h"
#include "core/base/strings/uni_cstring.h"
#include "core/base/unicode/uni_case.h"
#include "core/base/strings/utf_convert.h"

namespace {

// Expects low <= high; callers pass 0 and the length. In a string of 5 units, position -3 becomes
// 0 and position 99 becomes 5.
int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// Units decoded from the charset per step.
constexpr int DECODE_CHUNK_CHARS = 1024;

}  // namespace

// The source is left as a null, empty string, so its destructor has no text to free. A length_ of
// -1 moves along unchanged and the new owner measures when first asked.
UniString::UniString(UniString&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      length_(std::exchange(other.length_, 0)) {}

UniString& UniString::operator=(UniString&& other) noexcept {
  // Without this test, assigning a string to itself would free the text before taking it over.
  if (this != &other) {
    Free();
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

int UniString::Length() const noexcept {
  // A const call can therefore write length_. The measurement runs to the first terminator, so
  // writable storage must be terminated before this is reached.
  if (length_ < 0) length_ = static_cast<int>(UniStrLen(data_));
  return length_;
}

// Allocates exactly n units plus the terminator, with no spare room, and never shrinks. The fields
// change only after the allocation has succeeded.
Status UniString::Grow(int n) {
  // The data_ test matters for n = 0: a null string has capacity 0 and would otherwise pass as
  // large enough while still having no storage.
  if (data_ && n <= capacity_) return STATUS_OK;
  auto* grown = static_cast<uni_char*>(CoreAlloc((static_cast<size_t>(n) + 1) * sizeof(uni_char)));
  if (!grown) return STATUS_NO_MEMORY;
  // The text to keep fits, since this point is reached only with no storage at all or with n above
  // the old capacity.
  size_t keep = static_cast<size_t>(Length());
  if (keep) memcpy(grown, data_, keep * sizeof(uni_char));
  grown[keep] = 0;
  CoreFree(data_);
  data_ = grown;
  capacity_ = n;
  return STATUS_OK;
}

// Opens a gap of count units in place of remove units at position and
// answers it (null when memory runs out, the text then unchanged). The text
// stays terminated; the caller fills the gap.
uni_char* UniString::MakeRoom(int position, int remove, int count) {
  // Callers must keep position and remove inside the text: 0 <= position and position + remove <=
  // length. Set passes the whole text, Append the end, and Insert a clamped position.
  int length = Length();
  // A negative count arrives here when the converter reports a length that does not fit an int.
  // The upper bound is tested by subtraction so that needed cannot overflow and stays at most
  // INT_MAX - 1.
  if (count < 0 || count > INT_MAX - 1 - (length - remove)) return nullptr;
  int needed = length - remove + count;
  // The tail includes the terminator. Inserting 3 units at position 2 of "abcdef" gives needed = 9
  // and tail = 5: "cdef" and its terminator.
  size_t tail = static_cast<size_t>(length - position - remove) + 1;
  if (data_ && needed <= capacity_) {
    // Source and target may overlap within the one buffer, so memmove is required here; the fresh
    // buffer below can use memcpy.
    memmove(data_ + position + count, data_ + position + remove, tail * sizeof(uni_char));
    length_ = needed;
    return data_ + position;
  }
  bool whole = position == 0 && remove == length;
  // Replacing the whole text, or filling a null string, allocates just what is needed. A partial
  // edit takes its capacity from Geometric, so that repeated appends need not reallocate each
  // time.
  int capacity = whole || !data_ ? needed : string_growth::Geometric(capacity_, needed);
  auto* fresh = static_cast<uni_char*>(CoreAlloc((static_cast<size_t>(capacity) + 1) * sizeof(uni_char)));
  if (!fresh) return nullptr;
  if (data_) {
    memcpy(fresh, data_, static_cast<size_t>(position) * sizeof(uni_char));
    memcpy(fresh + position + count, data_ + position + remove, tail * sizeof(uni_char));
  } else {
    // There is no old terminator to carry over from a null string, so one is written behind the
    // gap.
    fresh[count] = 0;
  }
  // Freed only after both halves have been copied out of it.
  CoreFree(data_);
  data_ = fresh;
  capacity_ = capacity;
  length_ = needed;
  return data_ + position;
}

Status UniString::Replace(int position, int remove, const uni_char* text, int n) {
  int count = string_growth::CountText(text, n);
  if (count < 0) return STATUS_NO_MEMORY;
  // A text inside this string would move under the copy: take it apart first.
  if (string_growth::Overlaps(text, data_, static_cast<size_t>(capacity_) + 1)) {
    std::unique_ptr<uni_char, void (*)(void*)> copy(UniStrNDup(text, static_cast<size_t>(count)), CoreFree);
    if (!copy) return STATUS_NO_MEMORY;
    // The copy lies outside this buffer, so the second call goes straight on to MakeRoom.
    return Replace(position, remove, copy.get(), count);
  }
  uni_char* gap = MakeRoom(position, remove, count);
  if (!gap) return STATUS_NO_MEMORY;
  if (count) memcpy(gap, text, static_cast<size_t>(count) * sizeof(uni_char));
  return STATUS_OK;
}

Status UniString::ReplaceNarrow(int position, int remove, const char* text, int n, bool utf8) {
  int bytes = string_growth::CountText(text, n);
  if (bytes < 0) return STATUS_NO_MEMORY;
  // Compared as bytes because the source is 8-bit, hence the capacity scaled by the unit size.
  if (string_growth::Overlaps(reinterpret_cast<const unsigned char*>(text),
                              reinterpret_cast<const unsigned char*>(data_),
                              (static_cast<size_t>(capacity_) + 1) * sizeof(uni_char))) {
    // The text is converted into a separate string first, then spliced in as UTF-16. That string
    // starts empty, so the source cannot lie in it and the recursion goes one level deep.
    UniString apart;
    RETURN_IF_ERROR(apart.ReplaceNarrow(0, 0, text, bytes, utf8));
    return Replace(position, remove, apart.CStr(), -1);
  }
  // The gap must have the exact size of the converted text: one unit per byte for 8-bit text, a
  // counting pass for UTF-8. The two bytes C3 A9 need one unit, a four-byte sequence needs two.
  int count = utf8 ? Utf16LengthOfUtf8(text, bytes) : bytes;
  uni_char* gap = MakeRoom(position, remove, count);
  if (!gap) return STATUS_NO_MEMORY;
  if (utf8) {
    DecodeUtf8(text, bytes, gap);
  } else {
    // The cast to unsigned char prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (int i = 0; i < count; ++i) gap[i] = static_cast<unsigned char>(text[i]);
  }
  return STATUS_OK;
}

Status UniString::Set(const uni_char* text, int n) {
  if (!text) {
    // A string without storage stays null here, whereas an empty text goes through Replace and
    // allocates.
    if (data_) data_[0] = 0;
    length_ = 0;
    return STATUS_OK;
  }
  return Replace(0, Length(), text, n);
}

void UniString::SetOrRaise(const uni_char* text, int n) { RaiseIfError(Set(text, n)); }

Status UniString::SetFrom8(const char* text, int n) {
  if (!text) return Set(nullptr);
  return ReplaceNarrow(0, Length(), text, n, false);
}

void UniString::SetFrom8OrRaise(const char* text, int n) { RaiseIfError(SetFrom8(text, n)); }

Status UniString::SetFromUtf8(const char* text, int n) {
  if (!text) return Set(nullptr);
  return ReplaceNarrow(0, Length(), text, n, true);
}

void UniString::SetFromUtf8OrRaise(const char* text, int n) { RaiseIfError(SetFromUtf8(text, n)); }

Status UniString::SetConcat(const uni_char* first, const uni_char* second, const uni_char* third) {
  // Joined apart: the parts may lie in this string.
  UniString joined;
  // A null part is appended as an empty text, so the result has storage even when all three are
  // null. Any part that pointed into this string dangles after the move below, which frees the old
  // buffer.
  for (const uni_char* part : {first, second, third}) RETURN_IF_ERROR(joined.Append(part ? part : u""));
  *this = std::move(joined);
  return STATUS_OK;
}

void UniString::SetConcatOrRaise(const uni_char* first, const uni_char* second, const uni_char* third) {
  RaiseIfError(SetConcat(first, second, third));
}

Status UniString::Append(const uni_char* text, int n) { return Replace(Length(), 0, text ? text : u"", n); }

void UniString::AppendOrRaise(const uni_char* text, int n) { RaiseIfError(Append(text, n)); }

Status UniString::Append8(const char* text, int n) { return ReplaceNarrow(Length(), 0, text ? text : "", n, false); }

void UniString::Append8OrRaise(const char* text, int n) { RaiseIfError(Append8(text, n)); }

Status UniString::AppendChar(uni_char c) {
  // Length() in this condition also settles a pending -1 before length_ is incremented below. A
  // full or null string takes the slower path through Append.
  if (c && data_ && Length() < capacity_) {
    data_[length_++] = c;
    data_[length_] = 0;
    return STATUS_OK;
  }
  // A zero unit adds nothing, since it would end the text early; a null string still gets its
  // storage.
  return c ? Append(&c, 1) : Append(u"");
}

void UniString::AppendCharOrRaise(uni_char c) { RaiseIfError(AppendChar(c)); }

Status UniString::Insert(int position, const uni_char* text, int n) {
  return Replace(Clamp(position, 0, Length()), 0, text ? text : u"", n);
}

void UniString::InsertOrRaise(int position, const uni_char* text, int n) { RaiseIfError(Insert(position, text, n)); }

Status UniString::Insert8(int position, const char* text, int n) {
  return ReplaceNarrow(Clamp(position, 0, Length()), 0, text ? text : "", n, false);
}

void UniString::Insert8OrRaise(int position, const char* text, int n) { RaiseIfError(Insert8(position, text, n)); }

void UniString::Delete(int position, int count) noexcept {
  int length = Length();
  // An outside position deletes nothing, unlike Insert, which moves it to the nearest end.
  if (position < 0 || position >= length) return;
  if (count < 0 || count > length - position) count = length - position;
  // The terminator moves with the tail. Delete(1, 2) on "abcdef" moves 4 units, "def" and the
  // terminator, and leaves length 4. The capacity is unchanged.
  memmove(data_ + position, data_ + position + count,
          (static_cast<size_t>(length - position - count) + 1) * sizeof(uni_char));
  length_ = length - count;
}

Status UniString::Substring(int position, int count, UniString* out) const {
  int length = Length();
  position = Clamp(position, 0, length);
  if (count < 0 || count > length - position) count = length - position;
  // out may be this very string: Set then finds the overlap and copies the part first. A start at
  // or past the end gives an empty result.
  return out->Set(CStr() + position, count);
}

void UniString::SubstringOrRaise(int position, int count, UniString* out) const {
  RaiseIfError(Substring(position, count, out));
}

int UniString::Find(const uni_char* text) const noexcept {
  // Guards the pointer subtraction below as well: past this line data_ is not null.
  if (IsEmpty() || !text || !*text) return -1;
  const uni_char* found = UniStrStr(data_, text);
  return found ? static_cast<int>(found - data_) : -1;
}

int UniString::Find8(const char* text) const noexcept {
  if (IsEmpty() || !text || !*text) return -1;
  const uni_char* found = UniStrStr8(data_, text);
  return found ? static_cast<int>(found - data_) : -1;
}

int UniString::FindChar(uni_char c) const noexcept {
  const uni_char* found = UniStrChr(data_, c);
  return found ? static_cast<int>(found - data_) : -1;
}

int UniString::FindLastChar(uni_char c) const noexcept {
  const uni_char* found = UniStrRChr(data_, c);
  return found ? static_cast<int>(found - data_) : -1;
}

int UniString::FindFirstOf(const uni_char* set) const noexcept {
  const uni_char* found = UniStrPBrk(data_, set);
  return found ? static_cast<int>(found - data_) : -1;
}

int UniString::Compare(const uni_char* text, int n) const noexcept {
  return n < 0 ? UniStrCompare(CStr(), text) : UniStrNCompare(CStr(), text, static_cast<size_t>(n));
}

int UniString::Compare8(const char* text, int n) const noexcept {
  return n < 0 ? UniStrCompare8(CStr(), text) : UniStrNCompare8(CStr(), text, static_cast<size_t>(n));
}

int UniString::CompareNoCase(const uni_char* text, int n) const noexcept {
  // Settled before n is looked at, so an empty text gives the same answer for any n.
  if (!text || !*text) return IsEmpty() ? 0 : 1;
  return n < 0 ? UniStrCompareNoCase(CStr(), text) : UniStrNCompareNoCase(CStr(), text, static_cast<size_t>(n));
}

int UniString::CompareNoCase8(const char* text, int n) const noexcept {
  return n < 0 ? UniStrCompareNoCase8(CStr(), text) : UniStrNCompareNoCase8(CStr(), text, static_cast<size_t>(n));
}

void UniString::MakeLower() noexcept { UniStrLower(data_); }

void UniString::MakeUpper() noexcept { UniStrUpper(data_); }

void UniString::Strip(bool leading, bool trailing) noexcept {
  int length = Length();
  // The end is trimmed first, which leaves fewer units for Delete to move. For "  ab " end becomes
  // 4 and start 2; Delete(0, 2) then leaves "ab".
  int end = length;
  if (trailing) {
    while (end > 0 && UniIsWhiteSpace(data_[end - 1])) --end;
  }
  int start = 0;
  if (leading) {
    while (start < end && UniIsWhiteSpace(data_[start])) ++start;
  }
  if (end < length) {
    data_[end] = 0;
    length_ = end;
  }
  if (start > 0) Delete(0, start);
}

uni_char* UniString::ReserveBuffer(int n) {
  // A negative size counts as 0 and still yields storage for the terminator.
  if (n < 0) n = 0;
  if (n > INT_MAX - 1) return nullptr;
  if (Grow(n).IsError()) return nullptr;
  // The caller may now write text of another length, so the cached one is dropped. Storage that
  // was already large enough is handed out without reallocating.
  length_ = -1;
  return data_;
}

uni_char* UniString::ReserveBufferOrRaise(int n) {
  uni_char* buffer = ReserveBuffer(n);
  if (!buffer) RaiseNoMemory();
  return buffer;
}

void UniString::Free() noexcept {
  CoreFree(data_);
  data_ = nullptr;
  capacity_ = 0;
  length_ = 0;
}

Status UniString::SetDecoded(CharsetDecoder* decoder, const char* bytes, int count) {
  if (!decoder) return STATUS_ERROR;
  if (!bytes) count = 0;
  if (count < 0) count = string_growth::CountText(bytes, -1);
  // Decoded apart so that a failure keeps the old text.
  UniString decoded;
  int length = 0;
  int position = 0;
  // Runs at least once, so empty input also ends with allocated storage, and the decoder is called
  // even with 0 bytes.
  do {
    // Keeps room at or below INT_MAX - 1, the largest size ReserveBuffer accepts.
    if (length > INT_MAX - 1 - DECODE_CHUNK_CHARS) return STATUS_NO_MEMORY;
    int room = length + DECODE_CHUNK_CHARS;
    if (room > decoded.capacity_ && !decoded.ReserveBuffer(string_growth::Geometric(decoded.capacity_, room))) {
      return STATUS_NO_MEMORY;
    }
    int consumed = 0;
    // Convert takes its output room and answers its output in bytes, while length counts units:
    // 1024 units are offered as 2048 bytes, and 600 bytes written add 300 units.
    int written = decoder->Convert(bytes + position, count - position, decoded.data_ + length,
                                   DECODE_CHUNK_CHARS * static_cast<int>(sizeof(uni_char)), &consumed);
    if (written < 0) return STATUS_NO_MEMORY;
    // A step with no progress would repeat forever; input the decoder will not take is left out of
    // the result.
    if (written == 0 && consumed == 0) break;
    length += written / static_cast<int>(sizeof(uni_char));
    position += consumed;
    decoded.data_[length] = 0;
  } while (position < count);
  decoded.length_ = length;
  *this = std::move(decoded);
  return STATUS_OK;
}

void UniString::SetDecodedOrRaise(CharsetDecoder* decoder, const char* bytes, int count) {
  RaiseIfError(SetDecoded(decoder, bytes, count));
}

Status UniString::SetDecodedByCharset(const char* charset, const char* bytes, int count) {
  CharsetConverterFactory* factory = GetCharsetConverterFactory();
  if (!factory || !charset) return STATUS_OUT_OF_RANGE;
  CharsetDecoder* made = nullptr;
  Status status = factory->CreateDecoder(charset, &made);
  // Ownership is taken before the status is checked, so a decoder handed out together with an
  // error is held by Own on that return too.
  Own<CharsetDecoder> decoder(made);
  if (status.IsError()) return status;
  if (!decoder) return STATUS_OUT_OF_RANGE;
  return SetDecoded(decoder.get(), bytes, count);
}

void UniString::SetDecodedByCharsetOrRaise(const char* charset, const char* bytes, int count) {
  RaiseIfError(SetDecodedByCharset(charset, bytes, count));
}

// CStr() is never null, so an empty or null string gives an allocated empty copy, and a null
// answer means failure.
char* UniString::DupUtf8() const { return Utf16ToUtf8Dup(CStr()); }
