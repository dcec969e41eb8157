/*
 * Presents a text held in several separate pieces as one run of units addressed by absolute
 * offset. AllocSegments has to succeed before AddSegment stores anything; the pieces themselves
 * are borrowed, so their text must outlive the buffer. A reading cursor (cursor_, left_, segment_,
 * segment_offset_) moves through the pieces and can be saved and restored with marks. The copying
 * and measuring functions take absolute offsets instead and leave the cursor alone. The name
 * lookups build on them: they copy a span, decode its CSS escapes and pass the result to a name
 * table.
 */
#include "core/style/parser/style_source_buffer.h"

#include <algorithm>
#include <memory>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/doctree/names/colors.h"
#include "core/doctree/names/markup_names.h"
#include "core/encodings/charsets/text_file.h"
#include "core/style/names/css_names.h"
#include "core/style/parser/css_escapes.h"
#include "core/url/resource/content_codes.h"
#include "core/url/service/url_module.h"

namespace {

// These size the stack buffers of the lookups below; a longer name is answered as unknown without
// consulting the table, so they must not be smaller than the longest name there.
constexpr int32_t COLOR_KEYWORD_LONGEST = 20;
constexpr int32_t HTML_ATTRIBUTE_LONGEST = 21;

using CoreText = std::unique_ptr<uni_char, decltype(&CoreFree)>;

}  // namespace

StyleSourceBuffer::StyleSourceBuffer() noexcept : scratch_(own_scratch_) {}

StyleSourceBuffer::~StyleSourceBuffer() {
  // scratch_ starts out pointing at the member array, which must not go to CoreFree; only a buffer
  // from GrowScratch is on the heap.
  if (scratch_ != own_scratch_) CoreFree(scratch_);
  CoreFree(segments_);
  CoreFree(lengths_);
}

// Allocates both arrays or neither: when the second allocation fails the first is released, which
// lets AddSegment test segments_ alone. A count of zero or less allocates nothing and returns
// false if no arrays exist yet.
bool StyleSourceBuffer::AllocSegments(int32_t n) noexcept {
  if (n > 0 && !segments_) {
    segments_ = static_cast<const uni_char**>(CoreAlloc(sizeof(const uni_char*) * static_cast<size_t>(n)));
    if (!segments_) return false;
    lengths_ = static_cast<int32_t*>(CoreAlloc(sizeof(int32_t) * static_cast<size_t>(n)));
    if (!lengths_) {
      CoreFree(segments_);
      segments_ = nullptr;
    }
  }
  return segments_ && lengths_;
}

// Stores the pointer, not a copy. There is no check against the reserved count, so callers must
// add no more segments than they asked AllocSegments for.
void StyleSourceBuffer::AddSegment(const uni_char* text, int32_t length) noexcept {
  // Empty pieces are dropped, so every stored segment has at least one unit and entering one
  // always leaves something to read.
  if (!text || length <= 0 || !segments_) return;
  if (count_ == 0) {
    cursor_ = text;
    left_ = length;
  }
  segments_[count_] = text;
  lengths_[count_] = length;
  ++count_;
  total_ += length;
}

// Moves to the start of the next segment whatever is left of this one; on the last segment it
// changes nothing.
void StyleSourceBuffer::NextSegment() noexcept {
  if (segment_ + 1 >= count_) return;
  segment_offset_ += lengths_[segment_];
  ++segment_;
  cursor_ = segments_[segment_];
  left_ = lengths_[segment_];
}

// Looks ahead beyond the current segment, so n, counted from the cursor, must be at least left_.
// With left_ 2 and n 3 the remainder is 1, the second unit of the next segment. Past the end the
// answer is 0.
uni_char StyleSourceBuffer::PeekFar(int32_t n) const noexcept {
  n -= left_;
  for (int32_t k = segment_ + 1; k < count_; ++k) {
    if (n < lengths_[k]) return segments_[k][n];
    n -= lengths_[k];
  }
  return 0;
}

// Clamps the offset to the text. An offset on a boundary belongs to the later segment: with
// lengths 5 and 3, offset 5 gives segment 1 with 3 units left, while 8, the very end, stays in
// segment 1 with none left.
void StyleSourceBuffer::Seek(int32_t offset) noexcept {
  if (count_ == 0) return;
  if (offset < 0) offset = 0;
  if (offset > total_) offset = total_;
  int32_t start = 0;
  int32_t k = 0;
  while (k + 1 < count_ && offset >= start + lengths_[k]) start += lengths_[k++];
  segment_ = k;
  segment_offset_ = start;
  cursor_ = segments_[k] + (offset - start);
  left_ = lengths_[k] - (offset - start);
}

void StyleSourceBuffer::Skip(int32_t n) noexcept {
  // Strictly less than left_: using up the segment exactly has to go through Seek, which steps
  // into the next one. Negative counts take that path too.
  if (n >= 0 && n < left_) {
    cursor_ += n;
    left_ -= n;
    return;
  }
  Seek(Offset() + n);
}

void StyleSourceBuffer::Back(int32_t n) noexcept {
  // The difference is what has been read of this segment, so going back to its first unit still
  // needs no Seek.
  if (n >= 0 && n <= CurrentLength() - left_) {
    cursor_ -= n;
    left_ += n;
    return;
  }
  Seek(Offset() - n);
}

// When the stack is full nothing is saved, and a caller that gets false must not call PopMark for
// it, as that would restore an outer mark.
bool StyleSourceBuffer::PushMark() noexcept {
  if (mark_depth_ == MAX_MARKS) return false;
  marks_[mark_depth_++] = Cursor{cursor_, left_, segment_, segment_offset_};
  return true;
}

bool StyleSourceBuffer::PopMark() noexcept {
  if (mark_depth_ == 0) return false;
  const Cursor& mark = marks_[--mark_depth_];
  cursor_ = mark.at;
  left_ = mark.left;
  segment_ = mark.segment;
  segment_offset_ = mark.segment_offset;
  return true;
}

// Forgets the latest mark and keeps the cursor where it is, for when the text read since then is
// accepted.
void StyleSourceBuffer::DropMark() noexcept {
  if (mark_depth_ > 0) --mark_depth_;
}

// Copies a span that may cross segments and returns its length without the terminator. out needs
// room for length + 1 units. A negative length means everything up to the end, so callers with a
// sized buffer must rule it out first.
int32_t StyleSourceBuffer::CopyText(uni_char* out, int32_t start, int32_t length, bool decode) const noexcept {
  if (start < 0) start = 0;
  if (start > total_) start = total_;
  // Comparing with total_ - start avoids the sum start + length, which could overflow.
  if (length < 0 || length > total_ - start) length = total_ - start;
  int32_t copied = 0;
  int32_t segment_start = 0;
  for (int32_t k = 0; k < count_ && copied < length; segment_start += lengths_[k++]) {
    // Position within segment k of the next unit wanted. With lengths 5 and 3, start 4 and length
    // 3, segment 0 gives from 4 and one unit, then segment 1 gives 4 + 1 - 5 = 0 and two units.
    const int32_t from = start + copied - segment_start;
    if (from >= lengths_[k]) continue;
    int32_t piece = lengths_[k] - from;
    if (piece > length - copied) piece = length - copied;
    std::copy(segments_[k] + from, segments_[k] + from + piece, out + copied);
    copied += piece;
  }
  // Decoding works in place and can change the count, so the terminator is written only
  // afterwards.
  if (decode) copied = DecodeCssEscapes(out, copied);
  out[copied] = 0;
  return copied;
}

uni_char* StyleSourceBuffer::ExtractText(int32_t start, int32_t length, bool decode) const noexcept {
  // Without this, CopyText would take a negative length as the whole rest of the text and overrun
  // the one-unit buffer.
  if (length < 0) length = 0;
  auto* text = static_cast<uni_char*>(CoreAlloc(sizeof(uni_char) * (static_cast<size_t>(length) + 1)));
  if (text) CopyText(text, start, length, decode);
  return text;
}

// Puts both decoded texts into one block, so only the returned pointer is to be freed and second
// dies with it. On failure second is left unset.
uni_char* StyleSourceBuffer::ExtractTextPair(int32_t start1, int32_t length1, int32_t start2, int32_t length2,
                                             uni_char** second) const noexcept {
  if (length1 < 0) length1 = 0;
  if (length2 < 0) length2 = 0;
  // The 2 is one terminator for each text.
  const size_t units = static_cast<size_t>(length1) + static_cast<size_t>(length2) + 2;
  auto* text = static_cast<uni_char*>(CoreAlloc(sizeof(uni_char) * units));
  if (!text) return nullptr;
  // The second text follows the first one's decoded length, not length1, so the two stay adjacent
  // when escapes shrink the first.
  const int32_t first = CopyText(text, start1, length1, true);
  *second = text + first + 1;
  CopyText(*second, start2, length2, true);
  return text;
}

uni_char* StyleSourceBuffer::ExtractPrefixedText(int32_t start, int32_t length) const noexcept {
  if (length < 0) length = 0;
  // Three extra units: the two of the prefix and the terminator.
  auto* text = static_cast<uni_char*>(CoreAlloc(sizeof(uni_char) * (static_cast<size_t>(length) + 3)));
  if (!text) return nullptr;
  text[0] = 's';
  text[1] = ':';
  CopyText(text + 2, start, length, true);
  return text;
}

// Calls visit for each unit from offset on, across segments, until it returns false or the text
// ends.
template <typename Visit>
void StyleSourceBuffer::VisitUnitsFrom(int32_t offset, Visit visit) const noexcept {
  int32_t segment_start = 0;
  for (int32_t k = 0; k < count_; segment_start += lengths_[k++]) {
    if (offset >= segment_start + lengths_[k]) continue;
    for (int32_t i = offset > segment_start ? offset - segment_start : 0; i < lengths_[k]; ++i) {
      if (!visit(segments_[k][i])) return;
    }
  }
}

// Measures up to a comma, semicolon, closing brace or the end, without trailing white space: for
// "red  ;" seen reaches 5 and kept stays 3. Leading white space is counted.
int32_t StyleSourceBuffer::ValueLengthFrom(int32_t offset) const noexcept {
  if (offset < 0) offset = 0;
  int32_t seen = 0;
  int32_t kept = 0;  // up to the last unit that is not white space
  VisitUnitsFrom(offset, [&](uni_char c) {
    if (c == ',' || c == ';' || c == '}') return false;
    ++seen;
    if (!CssIsWhiteSpace(c)) kept = seen;
    return true;
  });
  return kept;
}

uni_char* StyleSourceBuffer::CopyLine(int32_t offset, int32_t max) const noexcept {
  if (offset < 0) offset = 0;
  if (max < 0) max = 0;
  int32_t length = 0;
  // The visitor counts a unit before comparing with max, so a max of 0 would otherwise still yield
  // one unit.
  if (max > 0) {
    VisitUnitsFrom(offset, [&](uni_char c) {
      if (c == 0 || c == '\n' || c == '\r') return false;
      return ++length < max;
    });
  }
  return ExtractText(offset, length, false);
}

// Walks the segments as CopyText does but hands each piece straight to the writer, with no buffer
// and with escapes left as written.
void StyleSourceBuffer::WriteText(int32_t start, int32_t length, TextFileWriter* writer) const {
  if (start < 0) start = 0;
  if (start > total_) start = total_;
  if (length < 0 || length > total_ - start) length = total_ - start;
  int32_t written = 0;
  int32_t segment_start = 0;
  for (int32_t k = 0; k < count_ && written < length; segment_start += lengths_[k++]) {
    const int32_t from = start + written - segment_start;
    if (from >= lengths_[k]) continue;
    int32_t piece = lengths_[k] - from;
    if (piece > length - written) piece = length - written;
    writer->Write(segments_[k] + from, piece);
    written += piece;
  }
}

// Raises when memory runs out; every other failure, including a missing URL module and a
// javascript URL, gives an empty handle. An absent or empty base makes the text resolve on its
// own.
UrlHandle StyleSourceBuffer::ResolveUrl(int32_t start, int32_t length, const UrlHandle* base) const {
  CoreText name(ExtractText(start, length, true), CoreFree);
  if (!name) RaiseNoMemory();
  UrlModule* urls = UrlModule::Current();
  UrlFacade* facade = urls ? urls->Facade() : nullptr;
  UrlHandle url;
  if (!facade) return url;
  const std::u16string_view text(name.get());
  const Status status = base && !base->IsEmpty() ? facade->GetUrlRelative(&url, *base, text, false)
                                                 : facade->GetUrl(&url, text);
  // Tested ahead of the general error check, which would turn lack of memory into an ordinary bad
  // URL.
  if (status == STATUS_NO_MEMORY) RaiseNoMemory();
  if (status.IsError() || url.Type() == URL_TYPE_JAVASCRIPT) return UrlHandle();
  return url;
}

int32_t StyleSourceBuffer::DecodeShort(int32_t start, int32_t length, int32_t longest,
                                       uni_char* out) const noexcept {
  // The length is the undecoded one, escapes included, which guarantees that the copy fits the
  // caller's longest + 1 units. A negative length is refused because CopyText would read it as the
  // whole rest.
  if (length < 0 || length > longest) return -1;
  return CopyText(out, start, length, true);
}

int32_t StyleSourceBuffer::LookupKeyword(int32_t start, int32_t length) const noexcept {
  uni_char name[CSS_KEYWORD_NAME_LONGEST + 1];
  const int32_t n = DecodeShort(start, length, CSS_KEYWORD_NAME_LONGEST, name);
  return n < 0 ? -1 : CssLookupKeyword(std::u16string_view(name, n));
}

int32_t StyleSourceBuffer::LookupPropertyName(int32_t start, int32_t length) const noexcept {
  uni_char name[CSS_PROPERTY_NAME_LONGEST + 1];
  const int32_t n = DecodeShort(start, length, CSS_PROPERTY_NAME_LONGEST, name);
  return n < 0 ? -1 : CssLookupPropertyName(std::u16string_view(name, n));
}

// Here and in LookupPageName a name that is too long gives 0, where the keyword and property
// lookups give -1.
int32_t StyleSourceBuffer::LookupPseudoClass(int32_t start, int32_t length) const noexcept {
  uni_char name[CSS_PSEUDO_CLASS_NAME_LONGEST + 1];
  const int32_t n = DecodeShort(start, length, CSS_PSEUDO_CLASS_NAME_LONGEST, name);
  return n < 0 ? 0 : CssLookupPseudoClass(std::u16string_view(name, n));
}

int32_t StyleSourceBuffer::LookupPageName(int32_t start, int32_t length) const noexcept {
  uni_char name[CSS_PAGE_NAME_LONGEST + 1];
  const int32_t n = DecodeShort(start, length, CSS_PAGE_NAME_LONGEST, name);
  return n < 0 ? 0 : CssLookupPageName(std::u16string_view(name, n));
}

int32_t StyleSourceBuffer::LookupMediaType(int32_t start, int32_t length) const noexcept {
  uni_char name[CSS_MEDIA_TYPE_NAME_LONGEST + 1];
  const int32_t n = DecodeShort(start, length, CSS_MEDIA_TYPE_NAME_LONGEST, name);
  return n < 0 ? CSS_MEDIA_UNKNOWN : MediaTypeFromName(std::u16string_view(name, n), false);
}

int32_t StyleSourceBuffer::LookupMediaFeature(int32_t start, int32_t length) const noexcept {
  uni_char name[CSS_MEDIA_FEATURE_NAME_LONGEST + 1];
  const int32_t n = DecodeShort(start, length, CSS_MEDIA_FEATURE_NAME_LONGEST, name);
  return n < 0 ? CSS_MEDIA_FEATURE_UNKNOWN : MediaFeatureFromName(std::u16string_view(name, n));
}

int32_t StyleSourceBuffer::LookupColorKeywordIndex(int32_t start, int32_t length) const noexcept {
  uni_char name[COLOR_KEYWORD_LONGEST + 1];
  const int32_t n = DecodeShort(start, length, COLOR_KEYWORD_LONGEST, name);
  // The leading :: is needed: inside the class the plain name finds this member, which hides the
  // free function.
  return n < 0 ? -1 : ::LookupColorKeywordIndex(std::u16string_view(name, n));
}

int32_t StyleSourceBuffer::LookupHtmlAttributeCode(int32_t start, int32_t length,
                                                   bool reject_upper_case) const noexcept {
  uni_char name[HTML_ATTRIBUTE_LONGEST + 1];
  const int32_t n = DecodeShort(start, length, HTML_ATTRIBUTE_LONGEST, name);
  return n < 0 ? MARKUP_UNKNOWN_ATTRIBUTE : ::LookupHtmlAttributeCode(std::u16string_view(name, n), reject_upper_case);
}

// Tag names have no length limit here, so the shared scratch buffer replaces the stack array, and
// the function cannot be const. Failure to grow it is answered like an unknown element.
int32_t StyleSourceBuffer::LookupTagCodeInNamespace(int32_t start, int32_t length, uint32_t namespace_type,
                                                    bool case_sensitive) noexcept {
  if (length < 0) length = 0;
  uni_char* name = GrowScratch(length + 1);
  if (!name) return MARKUP_UNKNOWN_ELEMENT;
  const int32_t n = CopyText(name, start, length, true);
  return ::LookupTagCodeInNamespace(std::u16string_view(name, n), namespace_type, case_sensitive);
}

// Does not preserve the old contents, and growing invalidates pointers returned earlier. The new
// block is obtained before the old one is freed, so a failure leaves the buffer usable at its
// former size.
uni_char* StyleSourceBuffer::GrowScratch(int32_t units) noexcept {
  if (units <= scratch_capacity_) return scratch_;
  auto* grown = static_cast<uni_char*>(CoreAlloc(sizeof(uni_char) * static_cast<size_t>(units)));
  if (!grown) return nullptr;
  if (scratch_ != own_scratch_) CoreFree(scratch_);
  scratch_ = grown;
  scratch_capacity_ = units;
  return scratch_;
}
