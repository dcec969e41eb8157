// The markup tokens a saved page's resources are found by. The network
// layer stands below the document tree, so the tokens come through this
// walk, which the composition fills over the markup lexer.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"

struct SavedPageAttribute {
  std::u16string_view name;
  std::u16string_view value;
};

struct SavedPageMarkupToken {
  enum Kind { START_TAG, END_TAG, PROCESSING_INSTRUCTION, OTHER };

  Kind kind = OTHER;
  // The element's name, or a processing instruction's target.
  std::u16string_view name;
  // A tag's attributes with their character references decoded, or the
  // pseudo-attributes of a processing instruction; they live until the
  // next call.
  const SavedPageAttribute* attributes = nullptr;
  int32_t attribute_count = 0;
};

class PageMarkupWalk {
 public:
  virtual ~PageMarkupWalk() = default;
  // The next token; false at the end of the source or when memory ran
  // short.
  virtual bool Next(SavedPageMarkupToken* token) = 0;
  virtual bool OutOfMemory() const = 0;
  // Right after a start tag: the raw text up to the element's end tag,
  // which is passed over (the rest of the source when there is none).
  virtual std::u16string_view RawTextUntilEndTag() = 0;
};

// Makes the walk over a page's source, which outlives it; null when memory
// is short or no lexer was installed.
using PageMarkupWalkMaker = Own<PageMarkupWalk> (*)(std::u16string_view source);
void SetPageMarkupWalkMaker(PageMarkupWalkMaker maker) noexcept;
Own<PageMarkupWalk> MakePageMarkupWalk(std::u16string_view source);
