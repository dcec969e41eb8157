// A select's shown items as its list value keeps them in step with the
// options: the widget's items (the select binding's list box or drop-down
// implements them) and the layout content of the select, whose hooks make
// the items (the layout area fills it in). While a select has no content,
// nothing is synchronised and the value keeps its own selection.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"

class MarkupNode;

// Items are options and, per optgroup, a start and an end marker around
// its options; positions count all of them, option indexes only options.
class SelectWidgetItems {
 public:
  virtual ~SelectWidgetItems() = default;
  virtual int32_t GetOptionItemCount() = 0;
  virtual int32_t GetTotalItemCount() = 0;
  virtual bool IsGroupStart(int32_t position) = 0;
  virtual bool IsGroupEnd(int32_t position) = 0;
  virtual bool IsItemSelected(int32_t option_index) = 0;
  virtual void SetItemSelected(int32_t option_index, bool selected) = 0;
  virtual void RemoveItem(int32_t option_index) = 0;
  // -1 clears the selection.
  virtual void SelectItem(int32_t option_index) = 0;
  virtual void EndItemChanges() = 0;
  virtual void DeleteAllItems() = 0;
};

class SelectLayoutContent {
 public:
  virtual ~SelectLayoutContent() = default;
  virtual SelectWidgetItems* GetWidgetItems() = 0;
  // Each adds one item at the end, with the text and colours it decides.
  [[nodiscard]] virtual Status AddOptionItem(MarkupNode* option) = 0;
  [[nodiscard]] virtual Status AddGroupStart(MarkupNode* group) = 0;
  [[nodiscard]] virtual Status AddGroupEnd(MarkupNode* group) = 0;
  // The content forgets the items it added (they are all going).
  virtual void ForgetItems() = 0;
  // The nodes inside the select need a new layout structure.
  virtual void MarkStructureDirty() = 0;
  // The select is laid out again.
  virtual void MarkLayoutDirty() = 0;
  // The select's layout boxes go, so the next layout builds them again.
  virtual void DiscardLayout() = 0;
};

// Finds the content of a select element; the layout area installs it.
class SelectContentFinder {
 public:
  virtual ~SelectContentFinder() = default;
  // Null while the select has no layout content.
  virtual SelectLayoutContent* FindSelectContent(MarkupNode* select) = 0;

  static void Install(SelectContentFinder* finder);
  static SelectLayoutContent* Find(MarkupNode* select);
};
