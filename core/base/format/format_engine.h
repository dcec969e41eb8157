// FormatEngine: the core's printf engine. It walks a format of 8-bit or
// 16-bit characters, takes its values from an array of typed FormatArg, and
// writes text of the format's width into a FormatOutput, which stores what
// fits and counts everything. Directives: flags - + space # 0, width and
// precision (digits or *), the length modifiers hh h l ll z j t L (the value's
// own type decides its width; hh and h narrow it as C does), and the
// conversions d i u o x X c s p e E f F g G %. %s takes text of the format's
// width (null writes nothing). A missing argument, an argument of the wrong
// kind, an unknown conversion or an oversized width fails the run.
#pragma once

#include <cstddef>

#include "core/base/format/format_arg.h"
#include "core/base/status/status.h"

template <class Char>
struct FormatOutput {
  Char* buffer = nullptr;
  size_t capacity = 0;  // characters that may be stored
  size_t length = 0;    // characters of the whole text

  void Put(Char c) noexcept {
    if (length < capacity) buffer[length] = c;
    ++length;
  }
};

class FormatEngine {
 public:
  // 0, or -1 when the format fails (the output then holds the text up to the
  // failing directive).
  template <class Char>
  static Status Run(FormatOutput<Char>& out, const Char* format, const FormatArg* args, int count) noexcept;
};
