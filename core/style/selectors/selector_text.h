// Small writers the selector serializers share.
#pragma once

#include <cstdint>

#include "core/base/status/status.h"
#include "core/base/strings/uni_char.h"

class TextBuffer;

// The value between double quotes, so that it reads back as the same
// string: quotes, backslashes and control units escaped.
[[nodiscard]] Status AppendQuotedSelectorValue(const uni_char* value, TextBuffer* buffer) noexcept;
// "\" and the unit's lower-case hex digits, ended by a blank.
[[nodiscard]] Status AppendCssHexEscape(uint32_t unit, TextBuffer* buffer) noexcept;
// An 8-bit name in lower case.
[[nodiscard]] Status AppendLowerName(const char* name, TextBuffer* buffer) noexcept;
// The registry prefix of a namespace index and "|" when the index names one
// with a prefix; "*|" for any namespace when asked; "|" for no namespace
// unless for_attribute (where no namespace is what a bare name means).
[[nodiscard]] Status AppendNamespacePrefix(int32_t namespace_index, bool write_any,
                                           bool for_attribute, TextBuffer* buffer) noexcept;
// The element name of a type code in a namespace (HTML for indexes below
// 0), or null.
const uni_char* ElementNameOfType(int32_t type, int32_t namespace_index) noexcept;
