// The widget side of a select or keygen: a list box or a drop-down, made
// by the area that builds those widgets and installed at start-up. Until
// one is installed a select is laid out without a widget.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/memory/own.h"
#include "core/base/status/status.h"

class ComputedStyle;
class FormControlView;
class FormWidgetBinding;
class MarkupNode;

// The items a select's widget shows, in widget order.
class SelectItemList {
 public:
  virtual ~SelectItemList() = default;
  virtual int32_t GetItemCount() = 0;
  // An empty item at index (appended at the count).
  [[nodiscard]] virtual Status InsertItem(int32_t index, bool selected) = 0;
  virtual void RemoveItem(int32_t index) = 0;
  // The option's row; option, when given, is the element it shows.
  [[nodiscard]] virtual Status SetItem(int32_t index, std::u16string_view text, bool selected,
                                       bool pass_selected, bool disabled,
                                       const MarkupNode* option) = 0;
  // The item's own text and background colours, style words with -1 for
  // none; a list that shows no colours of its own ignores them.
  virtual void SetItemColours(int32_t /*index*/, int32_t /*text*/, int32_t /*background*/) {}
  [[nodiscard]] virtual Status BeginGroup(std::u16string_view label) = 0;
  // The start of an optgroup's rows; by default a group with its label.
  [[nodiscard]] virtual Status AddGroup(MarkupNode* group);
  virtual void EndGroup() = 0;
  // The widget's width and height follow its items.
  virtual void SetContentSized(bool width, bool height) = 0;
  // A list box: more than one row or multiple.
  virtual bool IsList() = 0;
};

class SelectBindingMaker {
 public:
  struct Request {
    MarkupNode* element = nullptr;
    const ComputedStyle* style = nullptr;
    FormControlView* view = nullptr;
    bool multiple = false;
    // Rows shown: above 1 (or multiple) a list box, else a drop-down.
    int32_t rows = 1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t min_width = 0;
    int32_t max_width = -1;
  };
  virtual ~SelectBindingMaker() = default;
  // The binding and its item list (owned by the binding).
  [[nodiscard]] virtual Status Make(const Request& request, Own<FormWidgetBinding>* out, SelectItemList** items) = 0;
  // The item list of a binding this maker made.
  virtual SelectItemList* GetItems(FormWidgetBinding* binding) = 0;

  static void Install(SelectBindingMaker* maker);
  static SelectBindingMaker* Current();
};
