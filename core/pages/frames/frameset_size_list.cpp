/*
 * Reads a comma-separated size list into a fixed array of numbers with their units. Of fetches the
 * attribute text from a frameset element, Parse cuts it at the commas and gives each piece to
 * ReadEntry, and Get hands entries out by index. ParseFramesetSizeEntry runs that whole path for a
 * single entry, so a caller that needs several does better to keep a list.
 */
#include "core/pages/frames/frameset_size_list.h"

#include "core/base/strings/uni_cstring.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/xml/xml_ns_registry.h"

namespace {

constexpr int64_t NUMBER_LIMIT = 0x7FFFFFFF;

bool IsDigit(uni_char c) noexcept { return c >= u'0' && c <= u'9'; }

// One entry from position up to (not including) end; false when the entry
// is no entry. last says no comma follows it.
bool ReadEntry(const uni_char* position, const uni_char* end, bool last,
               FramesetSizeEntry* entry) noexcept {
  while (position < end && UniIsWhiteSpace(*position)) ++position;
  if (position < end && *position == u'*') {
    *entry = {1, FRAMESET_SIZE_RELATIVE};
    return true;
  }
  if (position == end || !IsDigit(*position)) {
    // Hence "100," has one entry, while ",100" has two: absolute 0, then 100.
    if (last) return false;
    *entry = {0, FRAMESET_SIZE_ABSOLUTE};
    return true;
  }
  int64_t number = 0;
  for (; position < end && IsDigit(*position); ++position) {
    number = number * 10 + (*position - u'0');
    // Held at the limit after each digit, so the next multiplication by ten still fits in 64 bits
    // however long the digit run is.
    if (number > NUMBER_LIMIT) number = NUMBER_LIMIT;
  }
  // Fractions are dropped, not rounded: "33.5%" stops the number at 33, skips ".5" and finds the
  // percent sign.
  while (position < end && (IsDigit(*position) || *position == u'.' || UniIsWhiteSpace(*position)))
    ++position;
  int32_t type = FRAMESET_SIZE_ABSOLUTE;
  if (position < end && *position == u'*') type = FRAMESET_SIZE_RELATIVE;
  if (position < end && *position == u'%') type = FRAMESET_SIZE_PERCENT;
  *entry = {static_cast<int32_t>(number), type};
  return true;
}

}  // namespace

void FramesetSizeList::Parse(const uni_char* text) noexcept {
  count_ = 0;
  present_ = text != nullptr;
  if (!text) return;
  const uni_char* position = text;
  while (count_ < FRAMESET_SIZE_ENTRY_CAP) {
    const uni_char* end = position;
    while (*end && *end != u',') ++end;
    const bool last = *end == 0;
    // The slot is counted only after ReadEntry succeeds, so a missing last entry leaves count_ at
    // the entries before it.
    if (!ReadEntry(position, end, last, &entries_[count_])) return;
    ++count_;
    if (last) return;
    position = end + 1;
  }
}

bool FramesetSizeList::Get(int32_t index, FramesetSizeEntry* entry) const noexcept {
  if (index < 0 || index >= count_) return false;
  *entry = entries_[index];
  return true;
}

FramesetSizeList FramesetSizeList::Of(const MarkupNode* element, bool rows) noexcept {
  if (!element || !element->IsType(HTML_ELEMENT_FRAMESET, XML_NS_TYPE_HTML))
    return FramesetSizeList();
  const int32_t code = rows ? HTML_ATTRIBUTE_ROWS : HTML_ATTRIBUTE_COLS;
  return FramesetSizeList(reinterpret_cast<const uni_char*>(
      element->GetAttribute(code, ATTR_STRING, 0, XML_NS_INDEX_HTML, false)));
}

bool ParseFramesetSizeEntry(const MarkupNode* element, bool rows, int32_t index, int32_t* value,
                            int32_t* type) noexcept {
  const FramesetSizeList list = FramesetSizeList::Of(element, rows);
  FramesetSizeEntry entry;
  // On false, value and type keep what the caller had in them.
  if (!list.Get(index, &entry)) return false;
  *value = entry.value;
  *type = entry.type;
  return true;
}
