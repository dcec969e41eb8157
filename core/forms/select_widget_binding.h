// SelectWidgetBinding: the form control object of a select or keygen. It
// shows a list box when more than one row or multiple is asked, else a
// drop-down, sizes it from the element's size and cols, and keeps its
// items (options, and markers around each optgroup) in step with the
// element through the item functions. Every function answers for the
// list box or the drop-down, whichever was made.
//
// Core thread only; no locks.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"
#include "core/forms/form_widget_binding.h"
#include "core/forms/select_binding_maker.h"
#include "core/forms/select_layout_content.h"

class DropdownWidget;
class ListModel;
class ListWidget;
class ListWidgetItem;

class SelectWidgetBinding : public FormWidgetBinding,
                            public SelectItemList,
                            public SelectWidgetItems {
 public:
  // A multiple select without a size arrives with size 4. -2 when out of
  // memory; no binding is left then.
  [[nodiscard]] static Status Create(const ComputedStyle& style, FormControlView* view,
                                     bool multiple, int32_t size, int32_t min_width,
                                     int32_t max_width, MarkupNode* element,
                                     Own<SelectWidgetBinding>* out);

  // The n-th option among the select's children, looking into optgroups;
  // null for a negative n or past the last.
  static MarkupNode* FindOptionByIndex(MarkupNode* select, int32_t n);

  // List box: the selected indexes joined by ",", measured exactly;
  // drop-down: the selected index, measured as 10. 0 when memory runs out.
  int32_t GetText(uni_char* buffer, bool for_submission) override;
  Status SetText(std::u16string_view text) override;
  int32_t GetInputType() const override { return SELECT_TYPE; }
  int32_t ListenerVariant() const override { return FormWidgetListener::VARIANT_SELECT; }
  Status ApplyAttributes(bool first_time) override;

  // Sizes; each answers the widget's preferred width.
  int32_t UpdateSize();
  int32_t SetAutoSize(bool width, bool height);
  void RefreshSize();
  void UpdateItemWidths();

  // Items, in option indexes.
  [[nodiscard]] Status AddItem(std::u16string_view text, bool selected, bool disabled,
                               int32_t index);
  [[nodiscard]] Status SetOptionItem(std::u16string_view text, bool selected, bool disabled,
                                     int32_t index);
  // A group item labelled by the optgroup, in its colours when style may
  // apply.
  [[nodiscard]] Status AddGroup(MarkupNode* optgroup) override;
  void RemoveGroup(int32_t n);
  void DeleteAllItems() override;
  bool IsItemSelected(int32_t index) override;
  void SetItemSelected(int32_t index, bool selected) override;
  // In a list box every other item is deselected (-1 deselects all).
  void SelectOnly(int32_t index);
  bool IsItemEnabled(int32_t index);
  // Item positions, counting the group markers.
  bool IsGroupStart(int32_t position) override;
  bool IsGroupEnd(int32_t position) override;
  void EndItemChanges() override;
  int32_t GetScrollPosition();
  void SetScrollPosition(int32_t value);
  // The option under a document point; the select for a drop-down or
  // where no option is.
  MarkupNode* GetOptionAt(int32_t x, int32_t y);

  // The items as the select's value keeps them in step.
  int32_t GetOptionItemCount() override { return GetItemCount(); }
  int32_t GetTotalItemCount() override;
  void SelectItem(int32_t index) override;

  // The item list the layout fills.
  int32_t GetItemCount() override;
  Status InsertItem(int32_t index, bool selected) override;
  void RemoveItem(int32_t index) override;
  // The option's colours, or where it sets none its optgroup's, colour the
  // row when style may apply; a style the layout has for the option comes
  // after, through SetItemColours.
  Status SetItem(int32_t index, std::u16string_view text, bool selected, bool pass_selected,
                 bool disabled, const MarkupNode* option) override;
  void SetItemColours(int32_t index, int32_t text, int32_t background) override;
  Status BeginGroup(std::u16string_view label) override;
  void EndGroup() override;
  void SetContentSized(bool width, bool height) override;
  bool IsList() override { return ShowsList(); }

  // The field value's side.
  int32_t GetSelectedIndex() override;
  void SelectIndex(int32_t index) override { SelectOnly(index); }
  void ResizeToPreferredSize() override { RefreshSize(); }
  void GetScrollPositions(int32_t* x, int32_t* y) override;
  void SetScrollPositions(int32_t x, int32_t y) override;

  ListWidget* GetList() const;
  DropdownWidget* GetDropdown() const;

 protected:
  void ComputeContentSize(const ComputedStyle& style, FormControlView* view, int32_t size,
                          int32_t* width, int32_t* height) override;
  void PrepareToPaint() override;

 private:
  SelectWidgetBinding(MarkupNode* element, bool multiple, int32_t size, int32_t min_width,
                      int32_t max_width);
  bool ShowsList() const { return size_ > 1 || multiple_; }
  ListModel* Model() const;
  int32_t SideWidth() const;
  // Placed bindings show an item change at once.
  void ShowItemChange();
  // The element's colours, or its fallback's where it sets none, on the
  // item when style may apply.
  void ColourFromTree(ListWidgetItem* item, const MarkupNode* element, const MarkupNode* fallback);

  int32_t size_;
  bool multiple_;
  int32_t min_width_;
  int32_t max_width_;
  bool auto_width_ = true;
  bool auto_height_ = true;
};

// Makes select bindings for the layout's select content.
class SelectWidgetBindingMaker final : public SelectBindingMaker {
 public:
  Status Make(const Request& request, Own<FormWidgetBinding>* out, SelectItemList** items) override;
  SelectItemList* GetItems(FormWidgetBinding* binding) override;

  // The one maker the start-up installs.
  static SelectWidgetBindingMaker* Shared();
};
