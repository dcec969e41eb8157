// The kinds input targets answer and the "input.ini" sections that go
// with them.
#pragma once

#include <cstdint>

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
