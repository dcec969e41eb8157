// The core's text unit: UTF-16 in char16_t. wchar_t is 32-bit on this host and
// is never a UTF-16 unit.
#pragma once

using uni_char = char16_t;
