// A comment the lexer has begun but not finished: the text scanned so far
// (when it had to be kept beyond a buffer), where its body starts, the
// first '>' after its start and the scanner's state.
#pragma once

#include <cstdint>

#include "core/base/memory/own.h"
#include "core/base/strings/uni_char.h"

struct MarkupComment {
  static constexpr int32_t STATE_DONE = 7;

  // Offsets count from the '<' that began the comment.
  Own<uni_char[]> buffer;
  int32_t length = 0;
  int32_t capacity = 0;
  int32_t body_start = 0;
  int32_t first_gt = -1;
  bool nested = false;
  // Begun in text a script wrote, not in the page's.
  bool written = false;
  int32_t state = 0;
};
