// FormCompletionElement: a text field's element as its suggestions ask of
// it: autocomplete switched off, the input type, and the options of the
// datalist or select its list attribute names by id in the element's tree.
//
// Core thread only. It points at the element and lives with the binding
// that owns the field's widget.
#pragma once

#include <cstdint>

#include "core/base/strings/uni_string.h"
#include "core/widgets/completion/completion_sources.h"

class MarkupNode;

class FormCompletionElement : public CompletionElement {
 public:
  explicit FormCompletionElement(MarkupNode* element) : element_(element) {}

  bool IsAutocompleteOff() override;
  int32_t GetInputType() override;
  bool HasListAttribute() override;
  int32_t GetDatalistOptionCount() override;
  // The option's text stays valid until the next call.
  DatalistOption GetDatalistOption(int32_t index) override;

 private:
  // The datalist, or a select with children, that the list attribute names;
  // null when it names none.
  MarkupNode* FindList() const;

  MarkupNode* element_;
  UniString option_text_;
};
