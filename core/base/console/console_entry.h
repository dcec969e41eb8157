// ConsoleEntry: one console message, as a caller fills it for
// MessageConsole::AddMessage and as the console's ring holds it. A caller
// keeps its own record; the console stores copies of the texts.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_string.h"

inline constexpr int32_t CONSOLE_SOURCE_SCRIPT = 0;
inline constexpr int32_t CONSOLE_SOURCE_NETWORK = 1;
inline constexpr int32_t CONSOLE_SOURCE_XML = 2;
inline constexpr int32_t CONSOLE_SOURCE_HTML = 3;
inline constexpr int32_t CONSOLE_SOURCE_CSS = 4;
inline constexpr int32_t CONSOLE_SOURCE_XSLT = 5;
inline constexpr int32_t CONSOLE_SOURCE_SVG = 6;
inline constexpr int32_t CONSOLE_SOURCE_INTERNAL = 7;
inline constexpr int32_t CONSOLE_SOURCE_COUNT = 8;

inline constexpr int32_t CONSOLE_SEVERITY_VERBOSE = 1;
inline constexpr int32_t CONSOLE_SEVERITY_INFORMATION = 2;
inline constexpr int32_t CONSOLE_SEVERITY_ERROR = 3;
inline constexpr int32_t CONSOLE_SEVERITY_CRITICAL = 4;

struct ConsoleEntry {
  int32_t source = CONSOLE_SOURCE_INTERNAL;
  int32_t severity = CONSOLE_SEVERITY_INFORMATION;
  int32_t window_id = 0;  // 0: the message concerns no window
  uint32_t time = 0;      // whole seconds since 1970; 0 asks the console to stamp it
  UniString url;
  UniString context;
  UniString message;

  // Frees the three texts; the four words stay.
  void Clear() noexcept {
    url.Free();
    context.Free();
    message.Free();
  }
};
