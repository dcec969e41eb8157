/*
 * Keeps a select's chosen options on the option nodes themselves, so questions about the selection
 * are answered by walking the options in document order rather than from a list held here.
 * SelectIndex and SelectNone write to the options, then set state_, then bring the widget's rows
 * in line through SyncWidget. That sync edits the rows in one walk and, when they cannot be
 * matched, empties them and fills them again. In the other direction StoreWidgetSelection copies
 * the rows' selection back to the options; PullFromWidget saves just the scroll position, so it
 * does not replace that call.
 */
#include "core/forms/list_field_value.h"

#include <new>

#include "core/base/strings/text_buffer.h"
#include "core/doctree/attributes/attr_entry.h"
#include "core/doctree/attributes/form_value.h"
#include "core/doctree/names/markup_codes.h"
#include "core/doctree/nodes/markup_node.h"
#include "core/forms/field_value_binding.h"
#include "core/xml/xml_ns_registry.h"

namespace {

bool IsHtml(const MarkupNode* node, int32_t type) {
  return node->Type() == type && node->NamespaceIndex() == XML_NS_INDEX_HTML;
}

bool IsDisabled(const MarkupNode* option) {
  return option->HasAttribute(HTML_ATTRIBUTE_DISABLED, XML_NS_INDEX_HTML, false);
}

// Index 0 becomes a null pointer, so a null item in the list is a real entry: readers must go by
// the count and not stop at null.
void* IndexWord(int32_t index) { return reinterpret_cast<void*>(static_cast<intptr_t>(index)); }

}  // namespace

Status ListFieldValue::Create(MarkupNode*, Own<ListFieldValue>* out) {
  Own<ListFieldValue> value(new (std::nothrow) ListFieldValue());
  if (value == nullptr) return STATUS_NO_MEMORY;
  *out = std::move(value);
  return STATUS_OK;
}

bool ListFieldValue::IsMultiple(const MarkupNode* select) {
  return select->HasAttribute(HTML_ATTRIBUTE_MULTIPLE, XML_NS_INDEX_HTML, false);
}

// The kind is checked before the downcast, so a select that holds another kind of value gives
// null.
ListFieldValue* ListFieldValue::Of(const MarkupNode* select) noexcept {
  FieldValue* value = select && select->IsType(HTML_ELEMENT_SELECT, XML_NS_TYPE_HTML)
                          ? FieldValue::Of(select)
                          : nullptr;
  return value && value->GetKind() == KIND_LIST ? static_cast<ListFieldValue*>(value) : nullptr;
}

// A missing size reads as 0 and counts as single choice. A select with size 4 and no multiple
// attribute answers false, so it gets no first-option fallback, although SelectIndex still keeps
// it to one selected option.
bool ListFieldValue::IsSingleChoice(const MarkupNode* select) {
  if (IsMultiple(select)) return false;
  const auto size = static_cast<intptr_t>(select->GetAttribute(HTML_ATTRIBUTE_SIZE, ATTR_NUMBER, 0, XML_NS_INDEX_HTML, false));
  return size <= 1;
}

// The private value wins as soon as it exists, even when it is 0: an option with a selected
// attribute that was later deselected answers false.
bool ListFieldValue::IsOptionSelected(const MarkupNode* option) {
  if (option->HasAttribute(ATTR_FORM_PRIVATE_OPTION_SELECTED, ATTR_GROUP_FORM_STATE, true)) {
    return option->GetAttribute(ATTR_FORM_PRIVATE_OPTION_SELECTED, ATTR_NUMBER, 0, ATTR_GROUP_FORM_STATE, true) != 0;
  }
  return option->HasAttribute(HTML_ATTRIBUTE_SELECTED, XML_NS_INDEX_HTML, false);
}

// Deselecting stores 0 instead of removing the private value; with the value removed,
// IsOptionSelected would fall back to the selected attribute and the option could come back as
// selected.
Status ListFieldValue::SetOptionSelected(MarkupNode* option, bool selected) {
  if (option->SetAttribute(ATTR_FORM_PRIVATE_OPTION_SELECTED, ATTR_NUMBER, selected ? 1 : 0, false,
                           ATTR_GROUP_FORM_STATE, true, false, false, false, false) < 0) {
    return STATUS_NO_MEMORY;
  }
  return STATUS_OK;
}

MarkupNode* ListFieldValue::NextOption(const MarkupNode* select, const MarkupNode* after) {
  // A walk over the links: options inside optgroups count, nothing recurses.
  const TreeNode* end = select->NextAfterSubtree();
  for (const TreeNode* walk = after != nullptr ? after->Next() : select->Next(); walk != nullptr && walk != end;
       walk = walk->Next()) {
    const auto* node = static_cast<const MarkupNode*>(walk);
    if (IsHtml(node, HTML_ELEMENT_OPTION)) return const_cast<MarkupNode*>(node);
  }
  return nullptr;
}

// An option that is not in the select never stops the walk, so passing one as end counts all the
// options. Passing an option of the select gives its index: 2 for the third.
int32_t ListFieldValue::CountOptions(const MarkupNode* select, const MarkupNode* end) {
  int32_t count = 0;
  for (MarkupNode* option = NextOption(select, nullptr); option != nullptr && option != end;
       option = NextOption(select, option)) {
    ++count;
  }
  return count;
}

// The vector must arrive empty, because its count is also the test for "nothing selected" that
// decides on the fallback to index 0.
Status ListFieldValue::GetSelectedIndexes(const MarkupNode* select, PtrVector<void>* out) const {
  int32_t index = 0;
  for (MarkupNode* option = NextOption(select, nullptr); option != nullptr; option = NextOption(select, option)) {
    if (IsOptionSelected(option)) RETURN_IF_ERROR(out->Add(IndexWord(index)));
    ++index;
  }
  if (out->GetCount() == 0 && index > 0 && IsSingleChoice(select) && !IsSelectionCleared()) {
    return out->Add(IndexWord(0));
  }
  return STATUS_OK;
}

// One walk answers three things: whether the option at index is selected, whether any option is,
// and, from the final i, how many there are. The range check therefore comes after the loop.
bool ListFieldValue::IsIndexSelected(const MarkupNode* select, int32_t index) const {
  int32_t i = 0;
  bool any = false;
  bool answer = false;
  for (MarkupNode* option = NextOption(select, nullptr); option != nullptr; option = NextOption(select, option)) {
    const bool selected = IsOptionSelected(option);
    if (i == index) answer = selected;
    any = any || selected;
    ++i;
  }
  if (index < 0 || index >= i) return false;
  if (answer) return true;
  return index == 0 && !any && IsSingleChoice(select) && !IsSelectionCleared();
}

// The fallback holds just for an enabled first option of a single-choice select. The option itself
// was tested on the first line and nothing precedes it, so checking the later ones is enough.
bool ListFieldValue::IsOptionShownSelected(const MarkupNode* select, const MarkupNode* option) const {
  if (IsOptionSelected(option)) return true;
  if (!IsSingleChoice(select) || IsDisabled(option)) return false;
  if (NextOption(select, nullptr) != option) return false;
  for (MarkupNode* later = NextOption(select, option); later != nullptr; later = NextOption(select, later)) {
    if (IsOptionSelected(later)) return false;
  }
  return true;
}

// With options A, B, C where B and C are both marked, a single-choice select answers C with index
// 2, since the last one wins, while others stop at B with index 1. On -1 the out parameters are
// left untouched, so callers set their own defaults first.
int32_t ListFieldValue::FindSelected(const MarkupNode* select, MarkupNode** option, int32_t* index) const {
  const bool single = IsSingleChoice(select);
  MarkupNode* found = nullptr;
  int32_t found_index = -1;
  int32_t i = 0;
  MarkupNode* first = NextOption(select, nullptr);
  for (MarkupNode* walk = first; walk != nullptr; walk = NextOption(select, walk), ++i) {
    if (!IsOptionSelected(walk)) continue;
    found = walk;
    found_index = i;
    if (!single) break;
  }
  if (found == nullptr) {
    if (IsSelectionCleared() || !single || first == nullptr) return -1;
    found = first;
    found_index = 0;
  }
  if (option != nullptr) *option = found;
  if (index != nullptr) *index = found_index;
  return 0;
}

MarkupNode* ListFieldValue::GetSelectedOption(const MarkupNode* select) const {
  MarkupNode* option = nullptr;
  return FindSelected(select, &option, nullptr) == 0 ? option : nullptr;
}

int32_t ListFieldValue::GetSelectedIndex(const MarkupNode* select) const {
  int32_t index = -1;
  return FindSelected(select, nullptr, &index) == 0 ? index : -1;
}

Status ListFieldValue::SelectIndex(MarkupNode* select, int32_t index, bool selected) {
  if (index < 0 || index >= CountOptions(select)) return STATUS_ERROR;
  // This asks IsMultiple and not IsSingleChoice, so a list box of size 4 without multiple also
  // loses its earlier selection. Deselecting touches the one option at index and leaves the others
  // alone.
  const bool only_one = selected && !IsMultiple(select);
  int32_t i = 0;
  for (MarkupNode* option = NextOption(select, nullptr); option != nullptr; option = NextOption(select, option), ++i) {
    if (only_one) {
      RETURN_IF_ERROR(SetOptionSelected(option, i == index));
    } else if (i == index) {
      RETURN_IF_ERROR(SetOptionSelected(option, selected));
    }
  }
  // Cleared before the sync, because SyncWidgetItems reads state_ through IsSelectionCleared and
  // would otherwise deselect the widget's rows again.
  state_ = 0;
  if (IsInWidget()) SyncWidget(select, false);
  return STATUS_OK;
}

Status ListFieldValue::SelectNone(MarkupNode* select) {
  for (MarkupNode* option = NextOption(select, nullptr); option != nullptr; option = NextOption(select, option)) {
    RETURN_IF_ERROR(SetOptionSelected(option, false));
  }
  // Remembers that the empty selection is deliberate. Without it a single-choice select would go
  // on answering index 0. It has to be set before the sync, which then selects row -1.
  state_ = 1;
  if (IsInWidget()) SyncWidget(select, false);
  return STATUS_OK;
}

// With from_attributes the markup decides and current choices are overwritten; without it the
// current selection is kept and only tidied. Either way each option ends with a private value, so
// IsOptionSelected no longer consults its selected attribute afterwards.
Status ListFieldValue::ResetSelection(MarkupNode* select, bool from_attributes) {
  const bool single = IsSingleChoice(select);
  MarkupNode* kept = nullptr;
  MarkupNode* first_enabled = nullptr;
  int32_t selected_count = 0;
  for (MarkupNode* option = NextOption(select, nullptr); option != nullptr; option = NextOption(select, option)) {
    const bool selected = from_attributes ? option->HasAttribute(HTML_ATTRIBUTE_SELECTED, XML_NS_INDEX_HTML, false)
                                          : IsOptionSelected(option);
    RETURN_IF_ERROR(SetOptionSelected(option, selected));
    if (selected) {
      // One choice: the last selected option stays.
      if (single && kept != nullptr) RETURN_IF_ERROR(SetOptionSelected(kept, false));
      kept = option;
      ++selected_count;
    }
    if (first_enabled == nullptr && !IsDisabled(option)) first_enabled = option;
  }
  // A single-choice select left with nothing selected gets its first enabled option marked for
  // real. If all options are disabled, or the select is not single choice, none is marked.
  if (selected_count == 0 && single && first_enabled != nullptr) {
    RETURN_IF_ERROR(SetOptionSelected(first_enabled, true));
  }
  if (IsInWidget() && SyncWidget(select, false)) {
    if (SelectLayoutContent* content = SelectContentFinder::Find(select)) content->MarkLayoutDirty();
  }
  return STATUS_OK;
}

// An empty value attribute is not the same as a missing one: only a null value makes the option's
// text stand in.
Status ListFieldValue::AddOptionValue(OwningPtrVector<UniString>* values, const MarkupNode* option) {
  Own<UniString> text = MakeOwn<UniString>();
  if (text == nullptr) return STATUS_NO_MEMORY;
  const uni_char* value = option->GetValueText();
  if (value != nullptr) {
    RETURN_IF_ERROR(text->Set(value));
  } else {
    TextBuffer buffer;
    RETURN_IF_ERROR(option->GetNormalizedText(&buffer));
    RETURN_IF_ERROR(text->Set(buffer.CStr()));
  }
  return values->Add(std::move(text));
}

Status ListFieldValue::CollectSubmitValues(const MarkupNode* select, OwningPtrVector<UniString>* values,
                                           bool all) const {
  // The caller's vector may already hold values, so both the "nothing added" test and the clean-up
  // on failure count from here. With 2 values on entry and a failure after 3 more, the last 3 are
  // deleted and the first 2 stay.
  const int32_t before = values->GetCount();
  Status status = STATUS_OK;
  MarkupNode* first = NextOption(select, nullptr);
  for (MarkupNode* option = first; option != nullptr && status.IsOk(); option = NextOption(select, option)) {
    if (all || (IsOptionSelected(option) && !IsDisabled(option))) status = AddOptionValue(values, option);
  }
  if (status.IsOk() && values->GetCount() == before && !all && first != nullptr && IsSingleChoice(select) &&
      !IsSelectionCleared()) {
    status = AddOptionValue(values, first);
  }
  // Nothing half-collected.
  if (status.IsError()) DeleteOwnedRange(values, before, values->GetCount() - before);
  return status;
}

namespace {

SelectContentFinder* g_content_finder = nullptr;

}  // namespace

void SelectContentFinder::Install(SelectContentFinder* finder) { g_content_finder = finder; }

// Without an installed finder each select looks as if it had no layout content, and the sync
// functions then do nothing.
SelectLayoutContent* SelectContentFinder::Find(MarkupNode* select) {
  return g_content_finder != nullptr ? g_content_finder->FindSelectContent(select) : nullptr;
}

// Rows are matched by order, not by identity: the k-th option row takes the selectedness of the
// k-th option. Missing rows are added at the end and surplus ones removed. When *rebuild comes
// back true the rows are only partly updated and the closing steps were skipped, so the caller
// must empty them and run this again.
bool ListFieldValue::SyncWidgetItems(MarkupNode* select, SelectLayoutContent* content, bool* rebuild) {
  *rebuild = false;
  SelectWidgetItems* items = content->GetWidgetItems();
  if (items == nullptr) return false;
  int32_t option_items = items->GetOptionItemCount();
  int32_t total = items->GetTotalItemCount();
  // position counts all rows, group markers included, while k counts options alone. A group with
  // two options followed by a loose option gives the rows start, option, option, end, option:
  // position ends at 5 and k at 3.
  int32_t position = 0, k = 0, first = -1;
  bool changed = false, any_selected = false, group_mismatch = false;
  // Open optgroups; a select nests them one deep in practice, the walk
  // allows more.
  PtrVector<MarkupNode> open_groups;
  // Answers false when the end item could not be added; the group is
  // closed either way, so every loop over the open groups ends.
  auto close_group = [&]() -> bool {
    MarkupNode* group = open_groups.Remove(open_groups.GetCount() - 1);
    bool added = true;
    if (position >= total) {
      added = content->AddGroupEnd(group).IsOk();
      if (added) {
        changed = true;
        ++total;
      }
    } else if (!items->IsGroupEnd(position)) {
      // Only noted here, so the walk carries on; the rebuild is asked for once all groups are
      // closed. A wrong start marker stops the walk at once.
      group_mismatch = true;
    }
    ++position;
    return added;
  };
  const TreeNode* end = select->NextAfterSubtree();
  for (TreeNode* walk = select->Next(); walk != nullptr && walk != end && !*rebuild; walk = walk->Next()) {
    auto* node = static_cast<MarkupNode*>(walk);
    // Document order has no event for leaving a group, so each node first closes the groups it is
    // not inside. Several may close before one node when groups are nested.
    while (open_groups.GetCount() > 0 && !open_groups.Get(open_groups.GetCount() - 1)->IsAncestorOf(node)) {
      if (!close_group()) *rebuild = true;
    }
    if (*rebuild) break;
    if (IsHtml(node, HTML_ELEMENT_OPTGROUP)) {
      if (open_groups.Add(node).IsError()) {
        *rebuild = true;
        break;
      }
      if (position >= total) {
        if (content->AddGroupStart(node).IsError()) {
          *rebuild = true;
          break;
        }
        changed = true;
        ++total;
      } else if (!items->IsGroupStart(position)) {
        *rebuild = true;
        break;
      }
      ++position;
    } else if (IsHtml(node, HTML_ELEMENT_OPTION)) {
      const bool selected = IsOptionSelected(node);
      any_selected = any_selected || selected;
      if (k < option_items) {
        if (items->IsItemSelected(k) != selected) items->SetItemSelected(k, selected);
      } else {
        if (content->AddOptionItem(node).IsError()) {
          *rebuild = true;
          break;
        }
        changed = true;
        ++option_items;
        ++total;
        // The new row has to be the last option row, at index k. If the count did not grow by
        // exactly one, k would name another row, so the rows are rebuilt.
        if (items->GetOptionItemCount() != option_items) {
          *rebuild = true;
          break;
        }
        // A new item shows the option's selectedness whatever its maker did.
        if (items->IsItemSelected(k) != selected) items->SetItemSelected(k, selected);
      }
      if (first == -1 && !IsDisabled(node)) first = k;
      ++k;
      ++position;
    }
  }
  // Groups still open when the select ends close there.
  while (!*rebuild && open_groups.GetCount() > 0) {
    if (!close_group()) *rebuild = true;
  }
  if (group_mismatch) *rebuild = true;
  if (*rebuild) return changed;
  // Removal runs from the last row down, so the remaining indexes stay valid: with 5 option rows
  // and k at 3, row 4 goes first and then row 3.
  for (int32_t extra = items->GetOptionItemCount() - 1; extra >= k; --extra) {
    items->RemoveItem(extra);
    changed = true;
  }
  // Rows the walk met nothing for are the markers of a group that went.
  if (items->GetTotalItemCount() != position) {
    *rebuild = true;
    return changed;
  }
  if (IsSelectionCleared()) {
    items->SelectItem(-1);
  } else if (!any_selected && k > 0 && IsSingleChoice(select) && first != -1) {
    // Once IsClosed answers true the choice is also stored on the option; before that only the
    // widget's row is selected. SelectIndex may sync the widget again from inside this walk, but
    // the nested run finds a selected option and does not reach this branch.
    if (select->IsClosed()) (void)SelectIndex(select, first, true);
    items->SelectItem(first);
  }
  items->EndItemChanges();
  return changed;
}

void ListFieldValue::RebuildItems(SelectLayoutContent* content) {
  content->ForgetItems();
  if (SelectWidgetItems* items = content->GetWidgetItems()) items->DeleteAllItems();
}

bool ListFieldValue::SyncWidget(MarkupNode* select, bool no_dirty) {
  SelectLayoutContent* content = SelectContentFinder::Find(select);
  if (content == nullptr) return false;
  bool rebuild = false;
  const bool changed = SyncWidgetItems(select, content, &rebuild);
  if (!rebuild) return changed;
  // A rebuild is tried once. The second pass starts from emptied rows and its own *rebuild answer
  // is not acted on, so this cannot loop.
  RebuildItems(content);
  (void)SyncWidgetItems(select, content, &rebuild);
  if (!no_dirty) content->MarkStructureDirty();
  return true;
}

// An option with any sibling before it, or directly in the select, needs no new layout. The first
// child of an optgroup does, as does any node that is not an option, such as the optgroup itself.
void ListFieldValue::OnChildChanged(MarkupNode* select, MarkupNode* node, bool structure) {
  if (!IsInWidget() || !structure) return;
  if (IsHtml(node, HTML_ELEMENT_OPTION)) {
    // Only a group's first option moves its start marker.
    const auto* parent = static_cast<const MarkupNode*>(node->Parent());
    if (node->PrevSibling() != nullptr || parent == nullptr || !IsHtml(parent, HTML_ELEMENT_OPTGROUP)) return;
  }
  SelectLayoutContent* content = SelectContentFinder::Find(select);
  if (content == nullptr) return;
  content->DiscardLayout();
  content->MarkStructureDirty();
}

// Relies on rows and options being in the same order. Options beyond the last row are stored as
// unselected: with 4 options and 3 rows the fourth gets 0. Without widget items nothing is written
// and the answer is still STATUS_OK.
Status ListFieldValue::StoreWidgetSelection(MarkupNode* select) {
  SelectLayoutContent* content = SelectContentFinder::Find(select);
  SelectWidgetItems* items = content != nullptr ? content->GetWidgetItems() : nullptr;
  if (items == nullptr) return STATUS_OK;
  const int32_t count = items->GetOptionItemCount();
  int32_t i = 0;
  for (MarkupNode* option = NextOption(select, nullptr); option != nullptr; option = NextOption(select, option), ++i) {
    RETURN_IF_ERROR(SetOptionSelected(option, i < count && items->IsItemSelected(i)));
  }
  return STATUS_OK;
}

// Selectedness is held by the option nodes, so the clone carries just the scroll position.
Own<FieldValue> ListFieldValue::CloneForElement(MarkupNode*) const {
  Own<ListFieldValue> copy(new (std::nothrow) ListFieldValue());
  if (copy == nullptr) return nullptr;
  copy->scroll_position_ = scroll_position_;
  return copy;
}

Status ListFieldValue::ResetToDefault(MarkupNode* element) {
  SetFlags(FLAG_CHANGED | FLAG_CHANGED_BY_USER, false);
  if (element == nullptr) return STATUS_OK;
  return ResetSelection(element, true);
}

bool ListFieldValue::PushToWidget(FieldValueBinding* binding) {
  if (!SetInWidget()) return false;
  binding->SetScrollPositions(0, scroll_position_);
  // The scroll position is handed over before the rows are synced. Passing true keeps a rebuild
  // from marking the structure dirty here.
  if (MarkupNode* select = binding->GetElement()) SyncWidget(select, true);
  return true;
}

void ListFieldValue::PullFromWidget(FieldValueBinding* binding) {
  if (!IsInWidget()) return;
  int32_t x = 0;
  // The horizontal position is read only because the call returns both; it is dropped, and
  // PushToWidget passes 0 for it.
  binding->GetScrollPositions(&x, &scroll_position_);
  ClearInWidget();
}
