// The native text input's two sides in the core: CompositionText, the
// editable record the host's editor fills (text, caret, selection), and
// TextInputProxy, the widgets module's bridge to the focused field, which
// a platform child view calls while the host edits the field for it.
//
// Core thread only.
#pragma once

#include <cstdint>
#include <utility>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"
#include "core/base/strings/uni_string.h"
#include "core/port/pixel_rect.h"

struct CompositionText {
  UniString text;
  int32_t caret = 0;
  int32_t selectionStart = 0;
  int32_t selectionLength = 0;

  // A copy; STATUS_NO_MEMORY leaves the old text.
  [[nodiscard]] Status SetText(const uni_char* value) {
    UniString copy;
    RETURN_IF_ERROR(copy.Set(value != nullptr ? value : u""));
    text = std::move(copy);
    return STATUS_OK;
  }
  const uni_char* GetText() const { return text.CStr(); }
  void SetCaret(int32_t position) { caret = position; }
  void SetSelection(int32_t start, int32_t length) {
    selectionStart = start;
    selectionLength = length;
  }
  // 0 when equal.
  int32_t CompareText(const uni_char* other) const {
    return text.Compare(other != nullptr ? other : u"");
  }
};

// What the focused field tells the host's editor: where the field lies and
// how to edit it (the mode value travels to the host as it stands; a
// password field is marked there).
struct TextInputDescription {
  static constexpr int32_t MODE_PASSWORD = 1;
  // The widget kind whose own maximum length limits the host's editor.
  static constexpr int32_t KIND_WITH_MAX_LENGTH = 19;
  PixelRect rect;  // root coordinates of the field
  int32_t mode = 0;
  int32_t style = 0;
  const void* widget = nullptr;  // the focused widget
  int32_t widgetKind = 0;
  int32_t maxLength = -1;
};

class TextInputProxy {
 public:
  virtual ~TextInputProxy() = default;
  // Fills text with the field's current text and describes the field.
  virtual void Start(CompositionText* text, TextInputDescription* description) = 0;
  // The host changed the text (or its caret or selection).
  virtual void Update(CompositionText* text) = 0;
  virtual void Commit(CompositionText* text) = 0;
  // flag 1: the host ended the edit without a text (reason as it gave it);
  // flag 0: the core ended it.
  virtual void Cancel(int32_t flag, int32_t reason) = 0;
  virtual void OnWindowChanged(bool /*shown*/, int32_t /*extra*/) {}
  virtual void GetCaretRect(PixelRect* rect) { *rect = PixelRect{}; }
};
