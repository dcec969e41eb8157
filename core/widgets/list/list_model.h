// ListModel: the items of a list box or drop-down in display order, options
// and group entries mixed, with the current option, the selection rules of
// single and multiple choice, row measuring and row geometry. Two index
// spaces: an option index counts options only, an item index counts every
// item; the sorted group positions map one to the other by binary search.
// Two models may share one set of items (a drop-down and its pop-up list);
// only the one that owns them deletes them.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/base/status/status.h"
#include "core/widgets/list/list_widget_item.h"

class WidgetMetrics;
class WidgetTextOwner;

class ListModel {
 public:
  // Added per open group to a row's width while measuring, in pixels.
  static constexpr int32_t GROUP_INDENT = 10;
  // The width of one indent level (a document icon's).
  static constexpr int32_t INDENT_UNIT = 16;

  explicit ListModel(bool multiple = false) noexcept : multiple_(multiple) {}
  ~ListModel() { Clear(); }
  ListModel(const ListModel&) = delete;
  ListModel& operator=(const ListModel&) = delete;

  // The owner of the texts of items made here.
  void SetTextOwner(WidgetTextOwner* owner) { text_owner_ = owner; }
  // A drop-down without an edit field: its first option starts selected.
  void SetSelectsFirstOption(bool on) { selects_first_option_ = on; }

  bool IsMultiple() const { return multiple_; }
  void SetMultiple(bool multiple) { multiple_ = multiple; }
  int32_t GetCurrent() const { return current_; }
  void SetCurrent(int32_t current) { current_ = current; }
  int32_t MaxWidth() const { return max_width_; }
  int32_t GetItemHeight() const { return item_height_; }
  bool HasGroups() const { return has_groups_; }
  bool OwnsItems() const { return owns_items_; }

  int32_t ItemCount() const { return items_.GetCount(); }
  int32_t GroupEntryCount() const { return group_positions_.GetCount(); }
  int32_t OptionCount() const { return ItemCount() - GroupEntryCount(); }
  ListWidgetItem* GetItem(int32_t item_index) const { return items_.Get(item_index); }
  // Null out of range.
  ListWidgetItem* GetOption(int32_t option_index) const;
  // Past the last option: the item count.
  int32_t OptionToItemIndex(int32_t option_index) const;
  // A group entry answers the index of the option after it.
  int32_t ItemToOptionIndex(int32_t item_index) const;

  // A new option with an optional second text at option position (-1 or
  // the option count appends); out answers its option index. On -2 the
  // model is as it was.
  [[nodiscard]] Status AddItem(const uni_char* text, const uni_char* second_text, int32_t position,
                               int32_t* out_index = nullptr, ListWidgetItem** out_item = nullptr,
                               WidgetMetrics* metrics = nullptr);
  // A disabled group header with the label, or an empty group end,
  // appended.
  [[nodiscard]] Status AddGroupEntry(bool header, const uni_char* label, WidgetMetrics* metrics = nullptr);
  int32_t GetGroupDepth() const { return group_depth_; }
  void RemoveItem(int32_t option_index);
  // Removes the header and end of the n-th group, keeping its options;
  // false when there is no such group.
  bool RemoveGroup(int32_t n);
  // Every item out (deleted when owned); the selection rules stay.
  void Clear();

  void Select(int32_t option_index, bool flag);
  void SelectAll(bool flag);
  void MoveTo(int32_t from, int32_t to);
  // The next enabled option from from (exclusive) stepping forward or
  // back; -1 when none.
  int32_t NextEnabled(int32_t from, bool forward) const;
  // The current option when selected, else -1.
  int32_t GetSelectedIndex() const;
  // The first enabled option starting with text (any case); else, for one
  // character repeated, the next enabled option after current starting
  // with it, wrapping once; -1 for none.
  int32_t FindTypeahead(const uni_char* text) const;

  void MeasureItem(ListWidgetItem* item, WidgetMetrics* metrics);
  void MeasureAll(WidgetMetrics* metrics);

  // Rows: every option and group header takes one.
  int32_t RowCount() const;
  int32_t TotalHeight() const { return RowCount() * item_height_; }
  int32_t RowOffset(int32_t option_index) const;
  // -1 on a group header row or without rows; past the end the last option.
  int32_t OptionAt(int32_t y) const;
  // The item shown on that row (the item count past the last) and the
  // groups open above it; walks the group entries only.
  int32_t ItemAtRow(int32_t row, int32_t* open_groups) const;

  // Shares the items of other; with take_ownership this model deletes them
  // and other stops owning them.
  [[nodiscard]] Status CopyFrom(ListModel* other, bool take_ownership, bool copy_current);

 private:
  int32_t GroupPosition(int32_t n) const {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(group_positions_.Get(n)));
  }
  [[nodiscard]] Status Insert(Own<ListWidgetItem> item, int32_t item_index);

  bool multiple_;
  int32_t current_ = 0;
  int32_t max_width_ = 0;
  int32_t item_height_ = 0;
  int16_t group_depth_ = 0;
  bool owns_items_ = true;
  bool has_groups_ = false;
  bool selects_first_option_ = false;
  WidgetTextOwner* text_owner_ = nullptr;
  PtrVector<ListWidgetItem> items_;
  // Item indexes of the group entries, ascending.
  PtrVector<void> group_positions_;
};
