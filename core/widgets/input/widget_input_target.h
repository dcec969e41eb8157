// WidgetInputTarget: the input target of widgets and of the other targets
// the input method can edit. It adds to InputTarget the composition slots
// through which TextInputProxy reaches the focused target; the widget
// kinds and their "input.ini" sections live here too.
//
// Core thread only.
#pragma once

#include <cstdint>

#include "core/port/pixel_rect.h"
#include "core/port/text_input_proxy.h"
#include "core/prefs/input/input_target.h"

// Answers of InputTarget::GetKind. 12 to 77 are widgets.
inline constexpr int32_t WIDGET_KIND_HOST = 0;
inline constexpr int32_t WIDGET_KIND_DOCUMENT_VIEW = 11;
inline constexpr int32_t WIDGET_KIND_GENERIC = 12;
inline constexpr int32_t WIDGET_KIND_PUSH_BUTTON = 13;
inline constexpr int32_t WIDGET_KIND_RADIO_BUTTON = 14;
inline constexpr int32_t WIDGET_KIND_CHECK_BOX = 15;
inline constexpr int32_t WIDGET_KIND_LIST = 16;
inline constexpr int32_t WIDGET_KIND_DROPDOWN = 18;
inline constexpr int32_t WIDGET_KIND_EDIT = 19;
inline constexpr int32_t WIDGET_KIND_MULTILINE_EDIT = 20;
inline constexpr int32_t WIDGET_KIND_FILE_UPLOAD = 24;
inline constexpr int32_t WIDGET_KIND_SCROLLBAR = 42;
inline constexpr int32_t WIDGET_KIND_NUMBER = 61;
inline constexpr int32_t WIDGET_KIND_FIRST = 12;
inline constexpr int32_t WIDGET_KIND_LAST = 77;

// The "input.ini" section of a kind, or null.
const char* GetWidgetShortcutSection(int32_t kind) noexcept;

class WidgetInputTarget : public InputTarget {
 public:
  // The input-method bridge lets go first.
  ~WidgetInputTarget() override;

  // The host's editor starts: the target fills the text and describes
  // itself. A target that edits no text leaves both zero apart from the
  // caret rectangle.
  virtual void StartComposition(CompositionText* text, TextInputDescription* description);
  // The host changed the text; targets that edit none ignore it.
  virtual void UpdateComposition(CompositionText* /*text*/) {}
  virtual void CommitComposition(CompositionText* /*text*/) {}
  // flag 1: the host ended the edit; 0: the core did.
  virtual void CancelComposition(int32_t /*flag*/, int32_t /*reason*/) {}
  virtual void OnImeWindowChanged(bool /*shown*/, int32_t /*extra*/) {}
  virtual void GetCaretRectForIme(PixelRect* rect) { *rect = PixelRect{}; }
};
