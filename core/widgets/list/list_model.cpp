#include "core/widgets/list/list_model.h"

#include <algorithm>

#include "core/base/strings/uni_cstring.h"
#include "core/base/unicode/uni_case.h"
#include "core/widgets/paint/widget_metrics.h"

namespace {

void* AsSlot(int32_t value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value)); }

}  // namespace

ListWidgetItem* ListModel::GetOption(int32_t option_index) const {
  if (option_index < 0 || option_index >= OptionCount()) return nullptr;
  return items_.Get(OptionToItemIndex(option_index));
}

int32_t ListModel::OptionToItemIndex(int32_t option_index) const {
  if (option_index >= OptionCount()) return ItemCount();
  // Options before the j-th group entry: its position less j, which never
  // falls as j grows; count the entries with at most option_index before.
  int32_t low = 0, high = GroupEntryCount();
  while (low < high) {
    const int32_t mid = low + (high - low) / 2;
    if (GroupPosition(mid) - mid <= option_index) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return option_index + low;
}

int32_t ListModel::ItemToOptionIndex(int32_t item_index) const {
  int32_t low = 0, high = GroupEntryCount();
  while (low < high) {
    const int32_t mid = low + (high - low) / 2;
    if (GroupPosition(mid) < item_index) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return item_index - low;
}

Status ListModel::Insert(Own<ListWidgetItem> item, int32_t item_index) {
  int32_t slot = -1;
  if (item->IsGroupEntry()) {
    slot = 0;
    while (slot < GroupEntryCount() && GroupPosition(slot) < item_index) ++slot;
    RETURN_IF_ERROR(group_positions_.Insert(slot, AsSlot(item_index)));
  }
  if (Status status = items_.Insert(item_index, item.get()); status.IsError()) {
    if (slot >= 0) (void)group_positions_.Remove(slot);
    return status;
  }
  (void)item.release();
  for (int32_t j = 0; j < GroupEntryCount(); ++j) {
    if (j != slot && GroupPosition(j) >= item_index) (void)group_positions_.Replace(j, AsSlot(GroupPosition(j) + 1));
  }
  return STATUS_OK;
}

Status ListModel::AddItem(const uni_char* text, const uni_char* second_text, int32_t position, int32_t* out_index,
                          ListWidgetItem** out_item, WidgetMetrics* metrics) {
  const int32_t options = OptionCount();
  const int32_t p = position < 0 || position > options ? options : position;
  Own<ListWidgetItem> item = MakeOwn<ListWidgetItem>();
  if (item == nullptr) return STATUS_NO_MEMORY;
  RETURN_IF_ERROR(item->GetText()->SetText(text, text_owner_));
  if (second_text != nullptr) RETURN_IF_ERROR(item->SetSecondText(second_text, text_owner_));
  ListWidgetItem* added = item.get();
  RETURN_IF_ERROR(Insert(std::move(item), OptionToItemIndex(p)));
  if (!multiple_ && p == current_ && selects_first_option_) {
    added->SetSelected(true);
    if (ListWidgetItem* next = GetOption(p + 1)) next->SetSelected(false);
  }
  if (p < current_) ++current_;
  MeasureItem(added, metrics);
  if (out_index != nullptr) *out_index = p;
  if (out_item != nullptr) *out_item = added;
  return STATUS_OK;
}

Status ListModel::AddGroupEntry(bool header, const uni_char* label, WidgetMetrics* metrics) {
  Own<ListWidgetItem> item = MakeOwn<ListWidgetItem>();
  if (item == nullptr) return STATUS_NO_MEMORY;
  item->MakeGroupEntry(header);
  RETURN_IF_ERROR(item->GetText()->SetText(header ? label : nullptr, text_owner_));
  ListWidgetItem* added = item.get();
  RETURN_IF_ERROR(Insert(std::move(item), ItemCount()));
  has_groups_ = true;
  if (!header && group_depth_ > 0) --group_depth_;
  MeasureItem(added, metrics);
  if (header) ++group_depth_;
  return STATUS_OK;
}

void ListModel::RemoveItem(int32_t option_index) {
  const int32_t options = OptionCount();
  if (option_index < 0 || option_index >= options) return;
  if (option_index < current_ || (current_ == options - 1 && current_ > 0)) --current_;
  const int32_t item_index = OptionToItemIndex(option_index);
  ListWidgetItem* item = items_.Remove(item_index);
  for (int32_t j = 0; j < GroupEntryCount(); ++j) {
    if (GroupPosition(j) >= item_index) (void)group_positions_.Replace(j, AsSlot(GroupPosition(j) - 1));
  }
  if (owns_items_) delete item;
  if (!multiple_ && OptionCount() > 0) {
    if (ListWidgetItem* now = GetOption(current_)) now->SetSelected(true);
  }
}

bool ListModel::RemoveGroup(int32_t n) {
  int32_t headers = 0, header_slot = -1, end_slot = -1, depth = 0;
  for (int32_t j = 0; j < GroupEntryCount(); ++j) {
    ListWidgetItem* entry = items_.Get(GroupPosition(j));
    if (header_slot < 0) {
      if (entry->IsGroupHeader() && headers++ == n) header_slot = j;
      continue;
    }
    if (entry->IsGroupHeader()) {
      ++depth;
    } else if (depth-- == 0) {
      end_slot = j;
      break;
    }
  }
  if (header_slot < 0) return false;
  // The end first, so the header's position still holds.
  for (int32_t slot : {end_slot, header_slot}) {
    if (slot < 0) continue;
    const int32_t item_index = GroupPosition(slot);
    ListWidgetItem* entry = items_.Remove(item_index);
    (void)group_positions_.Remove(slot);
    for (int32_t j = slot; j < GroupEntryCount(); ++j) {
      (void)group_positions_.Replace(j, AsSlot(GroupPosition(j) - 1));
    }
    if (owns_items_) delete entry;
  }
  return true;
}

void ListModel::Clear() {
  if (owns_items_) {
    for (ListWidgetItem* item : items_) delete item;
  }
  items_.Clear();
  group_positions_.Clear();
  owns_items_ = true;
  current_ = 0;
  max_width_ = 0;
  item_height_ = 0;
  group_depth_ = 0;
}

void ListModel::Select(int32_t option_index, bool flag) {
  ListWidgetItem* item = GetOption(option_index);
  if (item == nullptr) return;
  if (option_index != current_ && flag) {
    if (!multiple_) {
      if (ListWidgetItem* previous = GetOption(current_)) previous->SetSelected(false);
    }
    current_ = option_index;
  }
  item->SetSelected(flag);
}

void ListModel::SelectAll(bool flag) {
  for (ListWidgetItem* item : items_) {
    if (!flag) {
      item->SetSelected(false);
    } else if (item->IsEnabled() && !item->IsGroupEntry()) {
      item->SetSelected(true);
    }
  }
}

void ListModel::MoveTo(int32_t from, int32_t to) {
  const int32_t options = OptionCount();
  if (options == 0) return;
  current_ = std::clamp(from, 0, options - 1);
  if (!multiple_) SelectAll(false);
  current_ = std::clamp(to, 0, options - 1);
  if (multiple_) return;
  ListWidgetItem* item = GetOption(current_);
  if (item != nullptr && item->IsEnabled()) item->SetSelected(true);
}

int32_t ListModel::NextEnabled(int32_t from, bool forward) const {
  const int32_t options = OptionCount();
  for (int32_t i = forward ? from + 1 : from - 1; i >= 0 && i < options; i += forward ? 1 : -1) {
    if (GetOption(i)->IsEnabled()) return i;
  }
  return -1;
}

int32_t ListModel::GetSelectedIndex() const {
  ListWidgetItem* item = GetOption(current_);
  return item != nullptr && item->IsSelected() ? current_ : -1;
}

int32_t ListModel::FindTypeahead(const uni_char* text) const {
  const size_t length = text != nullptr ? UniStrLen(text) : 0;
  if (length == 0) return -1;
  // Items in order, group entries skipped, so no index is mapped per option.
  int32_t option = 0;
  for (ListWidgetItem* item : items_) {
    if (item->IsGroupEntry()) continue;
    if (item->IsEnabled() && UniStrNCompareNoCase(item->GetText()->GetText(), text, length) == 0) return option;
    ++option;
  }
  for (size_t k = 1; k < length; ++k) {
    if (text[k] != text[0]) return -1;
  }
  const uni_char wanted = UniToUpper(text[0]);
  const int32_t options = OptionCount();
  for (int32_t step = 1; step <= options; ++step) {
    const int32_t i = (current_ + step) % options;
    ListWidgetItem* item = GetOption(i);
    const uni_char first = item->GetText()->GetText()[0];
    if (item->IsEnabled() && first != 0 && UniToUpper(first) == wanted) return i;
  }
  return -1;
}

void ListModel::MeasureItem(ListWidgetItem* item, WidgetMetrics* metrics) {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  if (metrics != nullptr) metrics->GetListItemMargins(&left, &top, &right, &bottom);
  WidgetText* text = item->GetText();
  // Only the owner's texts are told again whose they are; shared items keep
  // the owner that made them.
  if (owns_items_ && text_owner_ != nullptr) text->SetOwner(text_owner_);
  int32_t height = top + bottom + text->GetLineHeight();
  int32_t width = left + group_depth_ * GROUP_INDENT + right;
  if (item->GetImage()->HasContent()) {
    int32_t image_width = 0, image_height = 0;
    item->GetImage()->GetDisplaySize(&image_width, &image_height);
    width += image_width + 2;
    height = std::max(height, image_height + 2);
  }
  width += item->GetIndent() * INDENT_UNIT;
  width += text->GetWidth();
  if (WidgetText* second = item->GetSecondText()) {
    if (owns_items_ && text_owner_ != nullptr) second->SetOwner(text_owner_);
    width += second->GetWidth() + 4;
  }
  max_width_ = std::max(max_width_, width);
  item_height_ = std::max(item_height_, height);
}

void ListModel::MeasureAll(WidgetMetrics* metrics) {
  max_width_ = 0;
  item_height_ = 0;
  group_depth_ = 0;
  for (ListWidgetItem* item : items_) {
    if (item->IsGroupEnd() && group_depth_ > 0) --group_depth_;
    MeasureItem(item, metrics);
    if (item->IsGroupHeader()) ++group_depth_;
  }
}

int32_t ListModel::RowCount() const {
  int32_t ends = 0;
  for (int32_t j = 0; j < GroupEntryCount(); ++j) {
    if (items_.Get(GroupPosition(j))->IsGroupEnd()) ++ends;
  }
  return ItemCount() - ends;
}

int32_t ListModel::RowOffset(int32_t option_index) const {
  const int32_t item_index = OptionToItemIndex(option_index);
  int32_t ends = 0;
  for (int32_t j = 0; j < GroupEntryCount() && GroupPosition(j) < item_index; ++j) {
    if (items_.Get(GroupPosition(j))->IsGroupEnd()) ++ends;
  }
  return (item_index - ends) * item_height_;
}

int32_t ListModel::OptionAt(int32_t y) const {
  if (item_height_ <= 0 || OptionCount() == 0 || y < 0) return -1;
  const int32_t row = y / item_height_;
  if (GroupEntryCount() == 0) return row;
  int32_t rows = 0, options = 0;
  for (ListWidgetItem* item : items_) {
    if (item->IsGroupEnd()) continue;
    if (rows++ == row) return item->IsGroupHeader() ? -1 : options;
    if (!item->IsGroupEntry()) ++options;
  }
  return OptionCount() - 1;
}

int32_t ListModel::ItemAtRow(int32_t row, int32_t* open_groups) const {
  int32_t ends = 0, depth = 0;
  for (int32_t j = 0; j < GroupEntryCount(); ++j) {
    const int32_t position = GroupPosition(j);
    const int32_t candidate = row + ends;
    if (candidate < position) break;
    if (items_.Get(position)->IsGroupEnd()) {
      ++ends;
      --depth;
      continue;
    }
    if (candidate == position) break;
    ++depth;
  }
  *open_groups = std::max(0, depth);
  return std::min(row + ends, ItemCount());
}

Status ListModel::CopyFrom(ListModel* other, bool take_ownership, bool copy_current) {
  Clear();
  owns_items_ = false;
  if (items_.CopyFrom(other->items_).IsError() || group_positions_.CopyFrom(other->group_positions_).IsError()) {
    Clear();
    return STATUS_NO_MEMORY;
  }
  max_width_ = other->max_width_;
  item_height_ = other->item_height_;
  has_groups_ = other->has_groups_;
  if (take_ownership) {
    owns_items_ = other->owns_items_;
    other->owns_items_ = false;
  }
  if (copy_current) current_ = other->current_;
  return STATUS_OK;
}
