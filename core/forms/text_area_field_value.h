// The value of a textarea: its text once set (state 1), else the
// element's content as the default; the selection, caret and both scroll
// positions. Line breaks are CR LF, as a submission sends them.
#pragma once

#include <cstdint>

#include "core/forms/field_value.h"

class TextAreaFieldValue : public FieldValue {
 public:
  [[nodiscard]] static Status Create(MarkupNode* element, Own<TextAreaFieldValue>* out);
  // Every LF without a CR before it gets one; lone CRs stay.
  [[nodiscard]] static Status MakeCrLf(UniString* text);
  // The text of the node's styled subtree; with a buffer also copied and
  // terminated. Answers the length.
  static int32_t CollectText(const MarkupNode* node, uni_char* buffer);
  // The content without its first line break, in CR LF form.
  [[nodiscard]] Status GetDefaultText(MarkupNode* element, UniString* out) const;
  int32_t GetLength(MarkupNode* element) const;
  [[nodiscard]] Status LoadDefault(MarkupNode* element);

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

 private:
  TextAreaFieldValue() : FieldValue(KIND_TEXT_AREA) {}
  FieldValueBinding* WidgetOf(MarkupNode* element) const;

  UniString text_;
  int32_t selection_start_ = 0;
  int32_t selection_end_ = 0;
  int32_t caret_ = 0;
  int32_t scroll_x_ = 0;
  int32_t scroll_y_ = 0;
};
