// The binding of a control to its widget as the control's value sees it:
// the widget's text, selection, caret and scroll positions. The form
// control binding implements it; the element's binding is found through
// the lookup the layout installs, as layout objects hang off elements.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class MarkupNode;

class FieldValueBinding {
 public:
  virtual ~FieldValueBinding() = default;
  // Characters plus one; with a null buffer it only measures. For a
  // submission a hard-wrapped text area inserts its line breaks.
  virtual int32_t GetText(uni_char* buffer, bool for_submission) = 0;
  [[nodiscard]] virtual Status SetText(std::u16string_view text) = 0;
  virtual void GetSelection(int32_t* start, int32_t* end) = 0;
  virtual void SetSelection(int32_t start, int32_t end) = 0;
  virtual int32_t GetCaretPosition() = 0;
  virtual void SetCaretPosition(int32_t position) = 0;
  virtual void GetScrollPositions(int32_t* x, int32_t* y) = 0;
  virtual void SetScrollPositions(int32_t x, int32_t y) = 0;
  virtual MarkupNode* GetElement() = 0;
  // The list widget of a select or keygen: its chosen entry (-1 for none),
  // its number of entries, and its size made the preferred one.
  virtual int32_t GetSelectedIndex() = 0;
  virtual void SelectIndex(int32_t index) = 0;
  virtual int32_t GetItemCount() = 0;
  virtual void ResizeToPreferredSize() = 0;
};

class FieldValueBindingLookup {
 public:
  virtual ~FieldValueBindingLookup() = default;
  // Null while the element has no widget.
  virtual FieldValueBinding* FindBinding(MarkupNode* element) = 0;

  static void Install(FieldValueBindingLookup* lookup);
  static FieldValueBinding* Find(MarkupNode* element);
};
