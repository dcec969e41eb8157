// The value of a one-line text input (text, password, url, email, image
// and file): its text without line breaks, its selection and caret. A file
// input's text is only ever what the user chose in its widget: markup,
// scripts, copies and type changes never name a file.
#pragma once

#include <cstdint>

#include "core/forms/field_value.h"

class TextFieldValue : public FieldValue {
 public:
  [[nodiscard]] static Status Create(MarkupNode* element, const MarkupDocState* state, Own<TextFieldValue>* out);
  // Removes every CR and LF, the rest keeping its order.
  static void StripLineBreaks(UniString* text);
  // A copy of the stored text; null when memory runs out.
  Own<uni_char[]> CopyText() const;

  Own<FieldValue> CloneForElement(MarkupNode* element) const override;
  Status GetText(MarkupNode* element, UniString* out) const override;
  Status SetText(MarkupNode* element, const uni_char* text) override;
  Status ResetToDefault(MarkupNode* element) override;
  bool PushToWidget(FieldValueBinding* binding) override;
  void PullFromWidget(FieldValueBinding* binding) override;
  void GetSelection(MarkupNode* element, int32_t* start, int32_t* end) const override;
  void SetSelection(MarkupNode* element, int32_t start, int32_t end) override;
  int32_t GetCaretPosition(MarkupNode* element) const override;
  void SetCaretPosition(MarkupNode* element, int32_t position) override;

  Status GetCurrentText(UniString* out) const noexcept override { return out->Set(text_.CStr()); }
  Status SetCurrentText(std::u16string_view text) noexcept override;

 protected:
  Status TakeTextFrom(const FieldValue& old_value) override;
  bool IsFileInput() const override { return file_; }

 private:
  explicit TextFieldValue(bool file) : FieldValue(KIND_TEXT), file_(file) {}
  // The binding while the value lives in the widget.
  FieldValueBinding* WidgetOf(MarkupNode* element) const;
  Status StoreText(const uni_char* text, int32_t length = -1);

  UniString text_;
  int32_t selection_start_ = 0;
  int32_t selection_end_ = 0;
  int32_t caret_ = 0;
  bool file_;
};
