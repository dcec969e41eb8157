// The core's printf front ends. Each takes its values as ordinary C++
// arguments and hands the engine a typed array of them, so no C varargs are
// involved and a value of the wrong kind fails the call.
//
// The two bounded forms keep two different contracts on purpose:
// FormatUniString answers the characters written and fails (negative) when
// the text and its terminator do not fit, leaving the cut output
// unterminated; FormatString8 answers the length the whole text needs, as C
// does, and always terminates within its size.
#pragma once

#include "core/base/format/format_arg.h"
#include "core/base/strings/uni_char.h"

// size is in characters, terminator included. Answers the length, or -1
// when the format fails (the output then terminated where it stopped when
// there is room) or the text does not fit (the first size characters
// written and no terminator).
int FormatUniStringArgs(uni_char* buffer, int size, const uni_char* format, const FormatArg* args,
                        int count) noexcept;
// For buffers sized by the caller to what the format can produce.
int FormatUniStringUnboundedArgs(uni_char* buffer, const uni_char* format, const FormatArg* args,
                                 int count) noexcept;
// Answers the length the whole text needs (so a result of size or more means
// it was cut), or -1 when the format fails. With size above 0 the output is
// always terminated.
int FormatString8Args(char* buffer, int size, const char* format, const FormatArg* args, int count) noexcept;

template <class... Args>
int FormatUniString(uni_char* buffer, int size, const uni_char* format, const Args&... args) noexcept {
  const FormatArg list[] = {MakeFormatArg(args)..., FormatArg()};
  return FormatUniStringArgs(buffer, size, format, list, sizeof...(Args));
}

template <class... Args>
int FormatUniStringUnbounded(uni_char* buffer, const uni_char* format, const Args&... args) noexcept {
  const FormatArg list[] = {MakeFormatArg(args)..., FormatArg()};
  return FormatUniStringUnboundedArgs(buffer, format, list, sizeof...(Args));
}

template <class... Args>
int FormatString8(char* buffer, int size, const char* format, const Args&... args) noexcept {
  const FormatArg list[] = {MakeFormatArg(args)..., FormatArg()};
  return FormatString8Args(buffer, size, format, list, sizeof...(Args));
}
