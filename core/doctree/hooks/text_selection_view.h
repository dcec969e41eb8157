// The page's text selection as a change of character data moves it: its
// two boundaries, each a text node and an offset, and the reflow that shows
// the moved selection again. The page document's selection (with its view)
// fills it; a page without one has no selection to move.
#pragma once

#include <cstdint>

class MarkupNode;

inline constexpr int32_t SELECTION_START = 0;
inline constexpr int32_t SELECTION_END = 1;

class TextSelectionView {
 public:
  virtual ~TextSelectionView();
  // False when the selection has no such boundary.
  virtual bool GetBoundary(int32_t which, MarkupNode** node, int32_t* offset) = 0;
  virtual void SetBoundary(int32_t which, MarkupNode* node, int32_t offset) = 0;
  // The page reflows when it has a view, and the selection is shown again.
  virtual void ReflowAndRestore() = 0;
};
