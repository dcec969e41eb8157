// ImeComposition: the text an input method is composing, with its caret
// and target clause, as the platform's input-method code keeps it; and
// CompositionHighlight, the one record through which the composing widget
// paints it (only one widget composes at a time).
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_string.h"

class ImeComposition {
 public:
  void Init();
  void SetCaret(int32_t caret) { caret_ = caret; }
  void SetTargetClause(int32_t start, int32_t length) {
    clause_start_ = start;
    clause_length_ = length;
  }
  int32_t GetCaret() const { return caret_; }
  int32_t GetTargetClauseStart() const { return clause_start_; }
  int32_t GetTargetClauseLength() const { return clause_length_; }
  const uni_char* GetText() const { return text_.CStr(); }
  int32_t GetTextLength() const { return text_.Length(); }
  // Copies the first count characters; on -2 the old text is gone already.
  [[nodiscard]] Status SetText(const uni_char* text, int32_t count);
  void FreeText() { text_.Free(); }

  bool show_caret = true;
  bool underline = true;
  int32_t last_value = 255;

 private:
  int32_t caret_ = 0;
  int32_t clause_start_ = 0;
  int32_t clause_length_ = 0;
  UniString text_;
};

struct CompositionHighlight {
  // The record all widgets share.
  static CompositionHighlight* Shared();

  // 32-bit, so compositions past index 65535 are kept whole.
  int32_t start = 0;
  int32_t end = 0;
  int32_t clause_start = 0;
  int32_t clause_end = 0;
  ImeComposition* composition = nullptr;
};
