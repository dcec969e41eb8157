// The layout content of a select element as its list value reaches it: the
// layout area fills it in. While a select has no content, nothing is
// rebuilt and the value keeps its own selection.
#pragma once

#include "core/base/status/status.h"

class MarkupNode;

class SelectLayoutContent {
 public:
  virtual ~SelectLayoutContent() = default;
  // Rebuilds the shown items from the options, after they changed.
  [[nodiscard]] virtual Status RebuildItems(MarkupNode* select) = 0;
};

// Finds the content of a select element; the layout area installs it.
class SelectContentFinder {
 public:
  virtual ~SelectContentFinder() = default;
  // Null while the select has no layout content.
  virtual SelectLayoutContent* FindSelectContent(MarkupNode* select) = 0;
};
