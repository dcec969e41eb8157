// StyleSourceBuffer: the input of one CSS parse, the text as segments that
// are not copied, and the reading cursor the tokenizer moves over them. It
// hands out the text of token spans (offsets from the start of the whole
// input), with escapes decoded, and looks spans up in the name tables.
// Core thread only; the texts must stay valid and unchanged while it lives.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/strings/uni_char.h"
#include "core/url/resource/url_handle.h"

class TextFileWriter;

class StyleSourceBuffer {
 public:
  static constexpr int32_t OWN_SCRATCH_UNITS = 64;
  static constexpr int32_t MAX_MARKS = 4;

  StyleSourceBuffer() noexcept;
  StyleSourceBuffer(const StyleSourceBuffer&) = delete;
  StyleSourceBuffer& operator=(const StyleSourceBuffer&) = delete;
  ~StyleSourceBuffer();

  // Room for n segments; false when n <= 0 or out of memory.
  [[nodiscard]] bool AllocSegments(int32_t n) noexcept;
  // Ignored for null or empty text and before AllocSegments; the caller adds
  // at most the segments it allocated.
  void AddSegment(const uni_char* text, int32_t length) noexcept;

  int32_t SegmentCount() const noexcept { return count_; }
  int32_t TotalLength() const noexcept { return total_; }

  // The cursor. Offsets run over the whole input; at the end GetChar and
  // PeekAt answer 0, so a caller that must tell a NUL unit from the end
  // asks Remaining.
  int32_t Offset() const noexcept { return segment_offset_ + CurrentLength() - left_; }
  int32_t Remaining() const noexcept { return total_ - Offset(); }
  uni_char GetChar() noexcept {
    if (left_ == 0) return 0;
    const uni_char c = *cursor_++;
    if (--left_ == 0) NextSegment();
    return c;
  }
  void UngetChar() noexcept { Back(1); }
  // Consumes the units that pred(unit) accepts.
  template <typename Pred>
  void SkipWhile(Pred pred) noexcept {
    while (left_ > 0 && pred(*cursor_)) {
      ++cursor_;
      if (--left_ == 0) NextSegment();
    }
  }
  // The unit n places ahead of the next one (0 the next one itself).
  uni_char PeekAt(int32_t n) const noexcept { return n < left_ ? cursor_[n] : PeekFar(n); }
  void Skip(int32_t n) noexcept;
  void Back(int32_t n) noexcept;
  // Clamped to the input.
  void Seek(int32_t offset) noexcept;
  // Saves the cursor; false when MAX_MARKS are held.
  bool PushMark() noexcept;
  // Restores the last saved cursor; false when none is held.
  bool PopMark() noexcept;
  // Forgets the last saved cursor.
  void DropMark() noexcept;

  // Copies the span (clamped to the input) into out, which holds length + 1
  // units, raw or with escapes decoded, terminates it and answers the units
  // copied.
  int32_t CopyText(uni_char* out, int32_t start, int32_t length, bool decode) const noexcept;
  // A new terminated string from CoreAlloc (freed with CoreFree); null when
  // out of memory.
  uni_char* ExtractText(int32_t start, int32_t length, bool decode) const noexcept;
  // Both spans decoded in one allocation, each terminated; *second points
  // into it.
  uni_char* ExtractTextPair(int32_t start1, int32_t length1, int32_t start2, int32_t length2,
                            uni_char** second) const noexcept;
  // "s:" and the decoded span: how a skin element is named.
  uni_char* ExtractPrefixedText(int32_t start, int32_t length) const noexcept;
  // Units from the offset to the first ",", ";", "}" or the end, less the
  // white space that ends them.
  int32_t ValueLengthFrom(int32_t offset) const noexcept;
  // A new string of at most max units from the offset, stopping before a
  // NUL, LF or CR; null when out of memory.
  uni_char* CopyLine(int32_t offset, int32_t max) const noexcept;
  // Hands the raw span to the writer segment piece by segment piece; length
  // -1 runs to the end. The writer's failures raise.
  void WriteText(int32_t start, int32_t length, TextFileWriter* writer) const;
  // The decoded span resolved against the base, or taken as it is without
  // one; a javascript URL, or a text that makes no URL, gives an empty
  // handle. Raises STATUS_NO_MEMORY.
  UrlHandle ResolveUrl(int32_t start, int32_t length, const UrlHandle* base) const;

  // Look-ups of a span, decoded; a span longer than the table's longest
  // name fails without decoding.
  int32_t LookupKeyword(int32_t start, int32_t length) const noexcept;
  int32_t LookupPropertyName(int32_t start, int32_t length) const noexcept;
  int32_t LookupPseudoClass(int32_t start, int32_t length) const noexcept;
  int32_t LookupPageName(int32_t start, int32_t length) const noexcept;
  int32_t LookupMediaType(int32_t start, int32_t length) const noexcept;
  int32_t LookupMediaFeature(int32_t start, int32_t length) const noexcept;
  int32_t LookupColorKeywordIndex(int32_t start, int32_t length) const noexcept;
  int32_t LookupHtmlAttributeCode(int32_t start, int32_t length, bool reject_upper_case) const noexcept;
  // Any length, decoded into the scratch, which grows to the span; 255 (an
  // unknown element) when it cannot.
  int32_t LookupTagCodeInNamespace(int32_t start, int32_t length, uint32_t namespace_type,
                                   bool case_sensitive) noexcept;

  // Room for at least units in the scratch; null when out of memory.
  uni_char* GrowScratch(int32_t units) noexcept;

 private:
  struct Cursor {
    const uni_char* at;
    int32_t left;
    int32_t segment;
    int32_t segment_offset;
  };

  int32_t CurrentLength() const noexcept { return count_ ? lengths_[segment_] : 0; }
  void NextSegment() noexcept;
  uni_char PeekFar(int32_t n) const noexcept;
  // Calls visit(unit) from the offset on while it answers true.
  template <typename Visit>
  void VisitUnitsFrom(int32_t offset, Visit visit) const noexcept;
  // Decodes the span into out (longest + 1 units) unless it is longer than
  // longest; answers the decoded length or -1.
  int32_t DecodeShort(int32_t start, int32_t length, int32_t longest, uni_char* out) const noexcept;

  int32_t count_ = 0;
  const uni_char** segments_ = nullptr;
  int32_t* lengths_ = nullptr;
  int32_t total_ = 0;

  uni_char* scratch_;
  int32_t scratch_capacity_ = OWN_SCRATCH_UNITS;
  const uni_char* cursor_ = nullptr;
  int32_t left_ = 0;
  int32_t segment_ = 0;
  int32_t segment_offset_ = 0;
  int32_t mark_depth_ = 0;
  Cursor marks_[MAX_MARKS] = {};
  uni_char own_scratch_[OWN_SCRATCH_UNITS];
};
