// The value of an output element: its current value is its text content;
// the value object keeps only the default value, taken from the content
// before a script first changes it, so a reset can bring it back.
#pragma once

#include "core/forms/field_value.h"

struct DocumentContext;

class OutputFieldValue : public FieldValue {
 public:
  [[nodiscard]] static Status Create(MarkupNode* element, Own<OutputFieldValue>* out);
  // Empty while the parser has not closed the element.
  [[nodiscard]] Status GetDefaultValue(MarkupNode* element, UniString* out) const;
  [[nodiscard]] Status SetDefaultValue(MarkupNode* element, const uni_char* text);
  // The content becomes text; the content before the first change is kept
  // as the default.
  [[nodiscard]] Status SetValue(MarkupNode* element, const DocumentContext& context, const uni_char* text);
  [[nodiscard]] Status Reset(MarkupNode* element, const DocumentContext& context);
  // Every child leaves; a text node with the text (none for null) comes in.
  [[nodiscard]] static Status ReplaceContent(MarkupNode* element, const DocumentContext& context,
                                            const uni_char* text);

  Own<FieldValue> CloneForElement(MarkupNode* element) const override;
  Status GetText(MarkupNode* element, UniString* out) const override;
  Status SetText(MarkupNode*, const uni_char*) override { return STATUS_OK; }
  // The document resets outputs with Reset.
  Status ResetToDefault(MarkupNode*) override { return STATUS_ERROR; }
  bool PushToWidget(FieldValueBinding*) override { return false; }
  void PullFromWidget(FieldValueBinding*) override {}

  Status GetCurrentText(UniString* out) const noexcept override { return out->Set(default_text_.CStr()); }
  Status SetCurrentText(std::u16string_view) noexcept override { return STATUS_OK; }

 private:
  OutputFieldValue() : FieldValue(KIND_OUTPUT) {}

  UniString default_text_;
};
