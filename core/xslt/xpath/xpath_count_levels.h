// Numbering by patterns: the first pattern of a group that matches a node,
// and the counts of the single, multiple and any levels. They raise as
// matching does; the trapped forms answer statuses. Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class XPathNodeItem;
class XPathPatternGroup;

// The patterns of a group a count runs over: count patterns from
// count_first (none: nodes of the numbered node's type), from patterns
// from from_first.
struct XPathCountPatterns {
  XPathPatternGroup* group = nullptr;
  int32_t count_first = 0;
  int32_t count_count = 0;
  int32_t from_first = 0;
  int32_t from_count = 0;
};

// The patterns from *index on; *index stays where a blocked search
// stopped. 3 done (*matched tells, *index at the match), 2 blocked, -1, -2.
[[nodiscard]] Status XPathFirstMatchingPatternTrapped(XPathPatternGroup* group, int32_t* index,
                                                      XPathNodeItem* item, bool* matched) noexcept;

// Levels single (stops at the first level) and multiple: counts innermost
// first, into a core-allocated list that doubles (1, 2, 4...), kept by the
// caller. 3 or the raised status.
[[nodiscard]] Status XPathCountLevelsTrapped(uint32_t** counts, uint32_t* count, bool single,
                                             const XPathCountPatterns& patterns, XPathNodeItem* item) noexcept;
// Level any. 3 or the raised status.
[[nodiscard]] Status XPathCountAnyTrapped(uint32_t* number, const XPathCountPatterns& patterns,
                                          XPathNodeItem* item, uint32_t* tests) noexcept;
