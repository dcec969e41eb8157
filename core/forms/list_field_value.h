// The value of a select element: the selectedness of its options (kept on
// each option once anything set it, else its selected attribute), whether
// a script or the user selected nothing on purpose, and the list box's
// scroll position while no widget shows it. A single-choice select with
// nothing selected still answers and submits its first option.
#pragma once

#include <cstdint>

#include "core/base/containers/ptr_vector.h"
#include "core/forms/field_value.h"
#include "core/forms/select_layout_content.h"

// The option's own selectedness: private 9 of the forms' group.
inline constexpr int32_t ATTR_FORM_PRIVATE_OPTION_SELECTED = 9;

class ListFieldValue : public FieldValue {
 public:
  [[nodiscard]] static Status Create(MarkupNode* element, Own<ListFieldValue>* out);
  // The list value of an HTML select; null for any other node or none.
  static ListFieldValue* Of(const MarkupNode* select) noexcept;

  // No multiple attribute and a size of 1 or less.
  static bool IsSingleChoice(const MarkupNode* select);
  static bool IsMultiple(const MarkupNode* select);
  static bool IsOptionSelected(const MarkupNode* option);
  [[nodiscard]] static Status SetOptionSelected(MarkupNode* option, bool selected);
  // Options before end (all without one).
  static int32_t CountOptions(const MarkupNode* select, const MarkupNode* end = nullptr);
  // The option after the given one in the select (the first for null).
  static MarkupNode* NextOption(const MarkupNode* select, const MarkupNode* after);

  // Indexes as words: reinterpret_cast<intptr_t>(item).
  [[nodiscard]] Status GetSelectedIndexes(const MarkupNode* select, PtrVector<void>* out) const;
  bool IsIndexSelected(const MarkupNode* select, int32_t index) const;
  bool IsOptionShownSelected(const MarkupNode* select, const MarkupNode* option) const;
  // 0 with the option and its index, or -1.
  int32_t FindSelected(const MarkupNode* select, MarkupNode** option, int32_t* index) const;
  MarkupNode* GetSelectedOption(const MarkupNode* select) const;
  // -1 when none.
  int32_t GetSelectedIndex(const MarkupNode* select) const;
  // -1, changing nothing, for an index beyond the options.
  [[nodiscard]] Status SelectIndex(MarkupNode* select, int32_t index, bool selected);
  [[nodiscard]] Status SelectNone(MarkupNode* select);
  [[nodiscard]] Status ResetSelection(MarkupNode* select, bool from_attributes);
  // The values a submission sends: every selected enabled option's (or
  // every option's with all).
  [[nodiscard]] Status CollectSubmitValues(const MarkupNode* select, OwningPtrVector<UniString>* values,
                                           bool all) const;
  // The value attribute, else the text with white-space runs as one space.
  [[nodiscard]] static Status AddOptionValue(OwningPtrVector<UniString>* values, const MarkupNode* option);
  bool IsSelectionCleared() const { return state_ != 0; }

  // Brings the widget's items in line with the options in one walk;
  // *rebuild when they cannot be matched. Answers whether items changed.
  bool SyncWidgetItems(MarkupNode* select, SelectLayoutContent* content, bool* rebuild);
  // SyncWidgetItems, rebuilding from scratch when it must; without
  // no_dirty a rebuild marks the select's structure dirty.
  bool SyncWidget(MarkupNode* select, bool no_dirty);
  void RebuildItems(SelectLayoutContent* content);
  // A node inside the select was inserted or removed (structure: the
  // change may move group markers). Only a shown select cares.
  void OnChildChanged(MarkupNode* select, MarkupNode* node, bool structure);
  // The user's selection in the widget written back into the options.
  [[nodiscard]] Status StoreWidgetSelection(MarkupNode* select);

  Own<FieldValue> CloneForElement(MarkupNode* element) const override;
  Status GetText(MarkupNode*, UniString*) const override { return STATUS_NO_STEP; }
  Status SetText(MarkupNode*, const uni_char*) override { return STATUS_NO_STEP; }
  Status ResetToDefault(MarkupNode* element) override;
  bool PushToWidget(FieldValueBinding* binding) override;
  void PullFromWidget(FieldValueBinding* binding) override;

  Status GetCurrentText(UniString*) const noexcept override { return STATUS_NO_STEP; }
  Status SetCurrentText(std::u16string_view) noexcept override { return STATUS_NO_STEP; }

 private:
  ListFieldValue() : FieldValue(KIND_LIST) {}

  int32_t scroll_position_ = 0;
};
