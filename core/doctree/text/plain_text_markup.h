// Plain text made safe to stand in generated markup, with no link
// detection: the form XML writers and the tree's text serializer use.
#pragma once

#include "core/base/strings/uni_char.h"

// A new zero-terminated text (CoreFree it) in which the quotation mark,
// "&", "<" and ">" are references, characters of 128 and above, printable
// ones, TAB, LF and CR stay, and any other character is a backslash and
// the two upper-case hexadecimal digits of its low byte. Null for a null
// text or when memory runs out.
uni_char* EscapeTextForXml(const uni_char* text) noexcept;
