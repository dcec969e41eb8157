// DOM event types: the table of the 64 named types with their flags, the
// look-up of a type by name and of a name by type, and which types a
// window takes in place of the body. The numbers are the markup code's
// too (19 is "load").
#pragma once

#include <cstdint>

#include "core/base/strings/uni_char.h"

// An event known only by its name, which its listener keeps as text.
inline constexpr int32_t DOM_EVENT_NAMED = 65;
// No type of the table has the name; also a fresh event description's.
inline constexpr int32_t DOM_EVENT_UNKNOWN = 66;
inline constexpr int32_t DOM_EVENT_TYPE_COUNT = 64;

// Flags of a type.
inline constexpr uint32_t DOM_EVENT_BUBBLES = 0x1;
inline constexpr uint32_t DOM_EVENT_CANCELABLE = 0x2;
// The handler name is "on" and the name.
inline constexpr uint32_t DOM_EVENT_HAS_ON_NAME = 0x4;
// Read outside the table's operations (added, removed, moved and
// DOMControlValueChanged carry it).
inline constexpr uint32_t DOM_EVENT_FLAG_8 = 0x8;
inline constexpr uint32_t DOM_EVENT_DOCUMENT_HANDLER = 0x10;
inline constexpr uint32_t DOM_EVENT_ELEMENT_HANDLER = 0x20;
inline constexpr uint32_t DOM_EVENT_CONTROL_HANDLER = 0x40;

// The type of 4 to 32 ASCII letters matching a row's name without regard
// to case; DOM_EVENT_UNKNOWN for anything else. The namespace (may be null)
// does not change the answer.
int32_t DomEventTypeFromName(const uni_char* namespace_uri, const uni_char* name) noexcept;
// The row's name for 0 to 63 (empty for 14 and 15), else null.
const char* DomEventTypeName(int32_t type) noexcept;
// The row's flags for 0 to 63, else 0.
uint32_t DomEventTypeFlags(int32_t type) noexcept;
// resize, scroll, load, unload, focus, blur and DOMContentLoaded.
bool DomIsWindowEventType(int32_t type) noexcept;
