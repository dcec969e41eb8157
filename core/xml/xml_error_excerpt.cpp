// The error excerpt: the lines around an error and its related range.
#include <cstring>

#include "core/base/memory/core_alloc.h"
#include "core/base/status/raise.h"
#include "core/xml/xml_char_classes.h"
#include "core/xml/xml_scanner.h"

namespace {

constexpr uni_char kCr = 0x0D;
constexpr uni_char kLf = 0x0A;
constexpr uni_char kNel = 0x85;
constexpr uni_char kLineSeparator = 0x2028;

// One end of the error or related range, lines counted from 0. A negative line or column means the
// end is unknown, and no marker is placed for it.
struct Boundary {
  XmlErrorExcerpt::Kind kind;
  int32_t line;
  int32_t column;
};

// A negative first line stands for a range that does not exist, so it shows nothing.
bool Shown(int32_t line, int32_t first, int32_t last) { return first >= 0 && line >= first && line <= last; }

}  // namespace

// Appends one item. Text is copied and terminated with a zero; markers pass null and keep a null
// text of length 0. The item is stored only once both allocations have succeeded, so a raise
// leaves count_ covering complete items and Clear can free them. Capacity grows 11, 22, 44.
void XmlErrorExcerpt::Add(Kind kind, int32_t line, int32_t column, const uni_char* text, int32_t length) {
  if (count_ == capacity_) {
    int32_t capacity = capacity_ ? capacity_ * 2 : 11;
    void* grown = CoreRealloc(items_, static_cast<size_t>(capacity) * sizeof(Item));
    if (!grown) RaiseNoMemory();
    items_ = static_cast<Item*>(grown);
    capacity_ = capacity;
  }
  uni_char* copy = nullptr;
  if (text) {
    void* block = CoreAlloc(static_cast<size_t>(length + 1) * sizeof(uni_char));
    if (!block) RaiseNoMemory();
    copy = static_cast<uni_char*>(block);
    if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length) * sizeof(uni_char));
    copy[length] = 0;
  }
  items_[count_++] = Item{kind, line, column, copy, text ? length : 0};
}

void XmlErrorExcerpt::Clear() noexcept {
  for (int32_t i = 0; i < count_; ++i) CoreFree(items_[i].text);
  CoreFree(items_);
  items_ = nullptr;
  count_ = capacity_ = 0;
}

Status XmlScanner::BuildErrorExcerpt(XmlInputSource* source, XmlErrorExcerpt* excerpt, int32_t lines) const noexcept {
  return RecoveryFrame::Run([&]() -> Status {
    // Lines are counted from the start of the input, so it is rewound and then merged until the
    // whole text lies in one run.
    if (source->Rewind() != XmlInputSource::REWIND_DONE) return STATUS_ERROR;
    while (source->Merge()) {
    }
    const uni_char* text = source->GetData();
    int32_t length = source->GetAvailable();
    if (lines <= 0) lines = 7;
    int32_t before = lines / 2;
    int32_t after = lines - lines / 2 - 1;
    XmlRange error = GetErrorRange();
    const XmlRange& related = related_range_;
    int32_t error_first = error.start_line >= 0 ? error.start_line - before : -1;
    int32_t error_last = error.start_line >= 0 ? (error.end_line >= 0 ? error.end_line : error.start_line) + after : -1;
    int32_t related_first = related.start_line >= 0 ? related.start_line - before : -1;
    int32_t related_last =
        related.start_line >= 0 ? (related.end_line >= 0 ? related.end_line : related.start_line) + after : -1;
    if (error_first < 0 && error.start_line >= 0) error_first = 0;
    if (related_first < 0 && related.start_line >= 0) related_first = 0;
    const Boundary boundaries[] = {
        {XmlErrorExcerpt::ERROR_START, error.start_line, error.start_column},
        {XmlErrorExcerpt::ERROR_END, error.end_line, error.end_column},
        {XmlErrorExcerpt::RELATED_START, related.start_line, related.start_column},
        {XmlErrorExcerpt::RELATED_END, related.end_line, related.end_column},
    };
    int32_t line = 0;
    // The test is <= so that the empty line after a final line end is visited, as is the single
    // line of an empty text.
    for (int32_t start = 0; start <= length;) {
      int32_t end = start;
      while (end < length) {
        uni_char c = text[end];
        if (c == kCr || c == kLf || (version_ == XML_VERSION_11 && (c == kNel || c == kLineSeparator))) break;
        ++end;
      }
      if (Shown(line, error_first, error_last) || Shown(line, related_first, related_last)) {
        int32_t line_length = end - start;
        // This line's boundaries in column order, kind order on ties; one
        // past the line's end stands at its end.
        Boundary here[4];
        int32_t count = 0;
        for (const Boundary& boundary : boundaries) {
          if (boundary.line != line || boundary.column < 0) continue;
          Boundary placed{boundary.kind, line, boundary.column > line_length ? line_length : boundary.column};
          int32_t at = count++;
          // The strict comparison keeps equal columns in the order of the boundaries table, so a
          // start comes before its own end.
          while (at > 0 && here[at - 1].column > placed.column) {
            here[at] = here[at - 1];
            --at;
          }
          here[at] = placed;
        }
        int32_t column = 0;
        for (int32_t i = 0; i < count; ++i) {
          int32_t at = here[i].column;
          // Text is cut at each marker. "abcdef" with an error from column 2 to 4 gives "ab",
          // ERROR_START, "cd", ERROR_END, then LINE_END carrying "ef". Markers at one column get
          // no empty text between them.
          if (at > column) {
            excerpt->Add(XmlErrorExcerpt::TEXT, line, column, text + start + column, at - column);
            column = at;
          }
          excerpt->Add(here[i].kind, line, at, nullptr, 0);
        }
        excerpt->Add(XmlErrorExcerpt::LINE_END, line, column, text + start + column, line_length - column);
      }
      if (end >= length) break;
      // CR LF (and, in XML 1.1, CR NEL) end one line.
      if (text[end] == kCr && end + 1 < length &&
          (text[end + 1] == kLf || (version_ == XML_VERSION_11 && text[end + 1] == kNel))) {
        ++end;
      }
      start = end + 1;
      ++line;
    }
    return STATUS_OK;
  });
}
