// The style tokens a saved page's resources are found by. The network layer
// stands below the style sheet parser, so the tokens come through this walk,
// which the composition fills over the CSS tokenizer.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/base/memory/own.h"

struct SavedPageStyleToken {
  enum Kind { URL, STRING, AT_IMPORT, SPACE, OTHER };

  Kind kind = OTHER;
  // The URL text inside a URL or string token, in UTF-16 units of the
  // source (without "url(", the quotes and ")").
  size_t text_start = 0;
  size_t text_length = 0;
};

class StyleTokenWalk {
 public:
  virtual ~StyleTokenWalk() = default;
  // The next token; false at the end of the source.
  virtual bool Next(SavedPageStyleToken* token) = 0;
};

// Makes the walk over a style source, which outlives it; null when memory
// is short or no tokenizer was installed.
using StyleTokenWalkMaker = Own<StyleTokenWalk> (*)(std::u16string_view source);
void SetStyleTokenWalkMaker(StyleTokenWalkMaker maker) noexcept;
Own<StyleTokenWalk> MakeStyleTokenWalk(std::u16string_view source);
