// AppendFormat: printf-formatted text appended to an owning string through
// the core's engine; the UniString form takes 16-bit formats and texts, the
// ByteString form 8-bit ones.
#pragma once

#include "core/base/byte_string.h"
#include "core/base/format/format_arg.h"
#include "core/base/status.h"
#include "core/base/uni_string.h"

// 0; -1 when the format fails; -2 when memory runs out. On failure the
// string keeps its old text.
Status AppendFormatArgs(UniString* string, const uni_char* format, const FormatArg* args, int count);
Status AppendFormatArgs(ByteString* string, const char* format, const FormatArg* args, int count);

template <class... Args>
Status AppendFormat(UniString* string, const uni_char* format, const Args&... args) {
  const FormatArg list[] = {MakeFormatArg(args)..., FormatArg()};
  return AppendFormatArgs(string, format, list, sizeof...(Args));
}

template <class... Args>
Status AppendFormat(ByteString* string, const char* format, const Args&... args) {
  const FormatArg list[] = {MakeFormatArg(args)..., FormatArg()};
  return AppendFormatArgs(string, format, list, sizeof...(Args));
}
