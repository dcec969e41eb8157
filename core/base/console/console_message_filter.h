// ConsoleMessageFilter: which console messages the error log copies, as the
// "Console Error Log Filter" preference says.
//
// The text is a comma-separated list of items "source" or "source:level".
// Sources: "javascript" (or "ecmascript"), "network", "xml", "html", "css",
// "xslt", "svg", "internal". Levels: "verbose", "information" (or "info"),
// "error", "critical", or their numbers 1 to 4. An item without a level takes
// the level given to Parse. Names ignore case and the white space around
// them. A message passes when its severity is at least its source's level; a
// source the text does not name falls back to the filter's own level, which
// is 5 for a new filter, so that nothing else passes. "javascript" alone thus
// copies the script messages of level 2 and up.
#pragma once

#include <cstdint>

#include "core/base/console/console_entry.h"
#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class ConsoleMessageFilter {
 public:
  static constexpr int32_t LEVEL_NOTHING = 5;

  explicit ConsoleMessageFilter(int32_t level = LEVEL_NOTHING) noexcept;

  // Sets the levels the text names. STATUS_OK, or STATUS_BAD_FORMAT when an
  // item names an unknown source or level; the other items are still taken.
  Status Parse(const uni_char* text, int32_t default_level);

  bool Passes(int32_t source, int32_t severity) const noexcept;
  bool Passes(const ConsoleEntry& entry) const noexcept { return Passes(entry.source, entry.severity); }
  // The level of a source: its own or the filter's.
  int32_t LevelOf(int32_t source) const noexcept;

 private:
  static constexpr int32_t LEVEL_UNSET = -1;

  int32_t level_;
  int32_t source_levels_[CONSOLE_SOURCE_COUNT];
};

// The lower-case name of a source ("javascript" ... "internal"), "unknown"
// for any other number.
const char* ConsoleSourceName(int32_t source) noexcept;
// "verbose", "information", "error", "critical", or "unknown".
const char* ConsoleSeverityName(int32_t severity) noexcept;
